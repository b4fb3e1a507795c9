// Open of a device that a pinvane-cli session holds: the dialog says who holds it and how to
// end that, once, and calls no driver for it; a device nobody holds opens as it always did.
#include "DialogFixture.h"
#include "held/Platform.h"
#include "held/SessionPlace.h"
#include "sim/Bench.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/ScratchPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Where the sessions' folder is found on this platform.
#ifdef _WIN32
constexpr const char* kFolderVariable = "LOCALAPPDATA";
void SetVariable(const char* name, const char* value) { _putenv_s(name, value != nullptr ? value : ""); }
#else
constexpr const char* kFolderVariable = "XDG_RUNTIME_DIR";
void SetVariable(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}
#endif

// A folder of the test's own for the sessions, and the lock as a holder takes it.
class HeldDeviceDialog : public CDialogOnFakeWindow {
protected:
    void SetUp() override
    {
        if (const char* before = std::getenv(kFolderVariable))
            m_before = before;
        m_folder = ScratchPath("pinvane-held-dialog") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        SetVariable(kFolderVariable, m_folder.string().c_str());
    }
    void TearDown() override
    {
        Release();
        SetVariable(kFolderVariable, m_before ? m_before->c_str() : nullptr);
        fs::remove_all(m_folder);
    }

    // As pinvane-cli hold does: the lock, then its process id in it.
    void Hold(const std::string& serial, long pid)
    {
        std::string error;
        ASSERT_TRUE(held::PlaceOf(serial, m_place, error)) << error;
        bool busy = false;
        m_lock = held::LockFile(m_place.lock, busy, error);
        ASSERT_NE(m_lock, held::kNoHandle) << error;
        held::WriteLockOwner(m_lock, pid);
    }
    // As a holder that ends: the lock and its file go.
    void Release()
    {
        if (m_lock != held::kNoHandle)
            held::ReleaseLock(m_lock, m_place.lock);
        m_lock = held::kNoHandle;
    }
    // As a holder that was killed: the file stays with its id, and nobody keeps the lock.
    void Die()
    {
        std::ifstream in(m_place.lock, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        Release();
        std::ofstream(m_place.lock, std::ios::binary) << text;
        ASSERT_EQ(held::LockOwner(m_place.lock), 4242);
    }

    fs::path m_folder;
    std::optional<std::string> m_before;
    held::SessionPlace m_place;
    held::Handle m_lock = held::kNoHandle;
};

TEST_F(HeldDeviceDialog, OpenNamesTheHolderAndOpensNothing)
{
    const auto sim = sim::Bench().Ft232h("Sim board", "PV1").Loopback().Build();
    const CScopedFtDriver useSim(*sim);
    Hold("PV1", 4242);
    Show();

    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "Sim board (PV1) is held by pinvane-cli hold (pid 4242), which keeps it open.\n"
                                   "End that session first: pinvane-cli release -d serial:PV1");
    EXPECT_FALSE(sim->Device(0).IsOpen());
    EXPECT_EQ(States(), kClosedState);

    // The session ends: Open opens.
    Release();
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(States(), kRunningState);
    m_window->Click(IDC_CLOSE_BUTTON);

    // A killed holder leaves its file with its id, and no lock: not held.
    Hold("PV1", 4242);
    Die();
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(States(), kRunningState);
}

TEST_F(HeldDeviceDialog, TheLookUpCallsNoDriverAndMakesNothing)
{
    CRecordingDriver driver;
    driver.devices = {{"FT232H A", "FTA"}};
    driver.AnswerLikeMpsse();
    const CScopedFtDriver useDriver(driver);
    Show();
    const std::size_t listed = driver.calls.size();

    // No session folder at all: the Open of before, and nothing is made.
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(States(), kRunningState);
    const std::vector<RecordedCall> plain(driver.calls.begin() + static_cast<std::ptrdiff_t>(listed), driver.calls.end());
    EXPECT_TRUE(fs::is_empty(m_folder));
    m_window->Click(IDC_CLOSE_BUTTON);

    // Held: no call at all.
    Hold("FTA", 4242);
    driver.calls.clear();
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_EQ(States(), kClosedState);
    EXPECT_EQ(driver.calls.size(), 0u);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "FT232H A (FTA) is held by pinvane-cli hold (pid 4242), which keeps it open.\n"
                                   "End that session first: pinvane-cli release -d serial:FTA");

    // A lock file nobody keeps: the same calls as without one.
    Die();
    driver.calls.clear();
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_EQ(States(), kRunningState);
    EXPECT_EQ(driver.calls, plain);
}

}  // namespace
