#pragma once
// The application's message box: the one place where the program shows a message. The window
// installs the real box; until then (and in tools without a window) the text goes to stderr.
#include <string>

// Message box type and result, with the values Windows gives MB_OK and IDOK (names of our own,
// so that they never meet the platform's macros). Type 0 is one OK button and the warning icon.
constexpr unsigned kMessageBoxOk = 0x0;
constexpr int kMessageBoxResultOk = 1;
// A question with Yes and No buttons, No the default (MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
// a box that cannot ask answers No.
constexpr unsigned kMessageBoxYesNo = 0x124;
constexpr int kMessageBoxResultYes = 6;
constexpr int kMessageBoxResultNo = 7;

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // Shows the text modally; returns the button that closed the box.
    virtual int Show(const std::string& text, unsigned type) = 0;
};

// Shows the text in the current message box and returns its result.
int AppMessageBox(const std::string& text, unsigned type);

// Installs a message box (not owned; null goes back to stderr) and returns the previous one.
IMessageBox* SetMessageBox(IMessageBox* box);

class CScopedMessageBox {
public:
    explicit CScopedMessageBox(IMessageBox& box) : m_previous(SetMessageBox(&box)) {}
    ~CScopedMessageBox() { SetMessageBox(m_previous); }
    CScopedMessageBox(const CScopedMessageBox&) = delete;
    CScopedMessageBox& operator=(const CScopedMessageBox&) = delete;

private:
    IMessageBox* m_previous;
};
