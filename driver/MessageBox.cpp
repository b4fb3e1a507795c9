/*
 * Sends every message to one current box, never null, with stderr standing in when none is
 * installed.
 */
#include "MessageBox.h"

#include <cstdio>

namespace {

class CStderrMessageBox final : public IMessageBox {
public:
    int Show(const std::string& text, unsigned type) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        // Compares the whole type value, not single flag bits.
        return type == kMessageBoxYesNo ? kMessageBoxResultNo : kMessageBoxResultOk;
    }
};

CStderrMessageBox g_stderrBox;
IMessageBox* g_current = &g_stderrBox;

}  // namespace

int AppMessageBox(const std::string& text, unsigned type) { return g_current->Show(text, type); }

IMessageBox* SetMessageBox(IMessageBox* box)
{
    IMessageBox* previous = g_current;
    g_current = box != nullptr ? box : &g_stderrBox;
    // Null stands for the stderr box, so passing the result back restores it.
    return previous == &g_stderrBox ? nullptr : previous;
}
