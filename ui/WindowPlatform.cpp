/*
 * Holds the current toolkit in a pointer that is never null: with none installed it points to
 * g_none, whose calls do nothing or return failure values.
 */
#include "WindowPort.h"

namespace {

// No toolkit: nothing can be shown.
class CNoWindowPlatform final : public IWindowPlatform {
public:
    std::intptr_t RunModal(CDialog&) override { return -1; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    IconHandle LoadAppIcon(int) override { return 0; }
    void ShowHelp(const std::string&, unsigned) override {}
};

CNoWindowPlatform g_none;
IWindowPlatform* g_platform = &g_none;

}  // namespace

IWindowPlatform& WindowPlatform() { return *g_platform; }

IWindowPlatform* SetWindowPlatform(IWindowPlatform* platform)
{
    IWindowPlatform* previous = g_platform;
    g_platform = platform != nullptr ? platform : &g_none;
    // The built-in object is reported as null, which a later call accepts to restore that state.
    return previous == &g_none ? nullptr : previous;
}
