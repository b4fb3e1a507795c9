#pragma once
// The application's message box: the one place where the program shows a message. The window
// installs the real box; until then (and in tools without a window) the text goes to stderr.
#include <string>

// Message box types and results, with the values the program's platform gives them.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr int IDOK = 1;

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
