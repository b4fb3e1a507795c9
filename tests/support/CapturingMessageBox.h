#pragma once
// Captures what the program would show in its message box.
#include "driver/MessageBox.h"

#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    unsigned type;
};

class CCapturingMessageBox final : public IMessageBox {
public:
    int Show(const std::string& text, unsigned type) override
    {
        shown.push_back({text, type});
        return result;
    }

    std::vector<ShownMessage> shown;
    int result = kMessageBoxResultOk;
};
