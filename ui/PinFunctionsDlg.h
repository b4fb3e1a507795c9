#pragma once
// The Pin functions view: a modal window with the text of PinFunctionsText, to read and copy.
#include "Dialog.h"

#include <string>

class CPinFunctionsDlg : public CDialog {
public:
    explicit CPinFunctionsDlg(std::string text);

    bool OnInitDialog() override;
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};
