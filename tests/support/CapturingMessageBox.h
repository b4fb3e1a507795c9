#pragma once
// Captures what the program would show in its message box.
#include "driver/MessageBox.h"

#include <functional>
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
        if (whileShown)
            whileShown(text);
        return result;
    }

    std::vector<ShownMessage> shown;
    int result = kMessageBoxResultOk;
    // Runs while the box is up, as the program's state stands then; may throw, as a box can.
    std::function<void(const std::string&)> whileShown;
};
