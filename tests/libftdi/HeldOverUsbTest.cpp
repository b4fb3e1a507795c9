// The held session through libftdi1 and libusb on an emulated FT232H: the holder keeps the
// interface claimed between commands, the commands move only the pins they name, and release
// gives the interface back with the pins as the last command left them.
#include "LibFtdiFixture.h"
#include "cli/Cli.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <unistd.h>

namespace {

// Standard output of a holder on another thread: the test waits for its ready line.
class CLineBuffer : public std::streambuf {
public:
    // Returns the first line without its newline, once overflow() has stored one or 60 seconds
    // have passed. After a timeout find() gives npos, so substr() returns whatever text has
    // arrived and the caller's comparison fails on it instead of hanging.
    std::string WaitForLine()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, std::chrono::seconds(60), [this] { return m_text.find('\n') != std::string::npos; });
        return m_text.substr(0, m_text.find('\n'));
    }

protected:
    // The buffer has no put area, so what the stream writes arrives here character by character.
    // Waking the waiter on a newline is enough, as its condition cannot become true on another
    // character.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            const std::lock_guard lock(m_mutex);
            m_text += static_cast<char>(c);
            if (c == '\n')
                m_ready.notify_all();
        }
        return c;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::string m_text;
};

class HeldOverUsb : public CLibFtdiFixture {
protected:
    void SetUp() override
    {
        CLibFtdiFixture::SetUp();
        // mkdtemp() replaces the X's in place, so it needs the writable string; afterwards pattern
        // holds the real directory name.
        std::string pattern = (std::filesystem::temp_directory_path() / "pinvane-usb-held-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_runtime = pattern;
        // The holder and the commands run in this one process and so share the variable. The fresh
        // directory keeps the session's socket apart from that of a real session of the user.
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(m_runtime);
        CLibFtdiFixture::TearDown();
    }

    // Runs one command with empty input on the fixture's driver. Error text fails the test even
    // when the status is 0, and args must not be empty because its first element labels that
    // failure.
    int Run(std::vector<std::string> args, std::string* out = nullptr)
    {
        std::istringstream in;
        std::ostringstream text;
        std::ostringstream err;
        const int status = cli::RunCli(args, in, text, err, &m_driver);
        if (out != nullptr)
            *out = text.str();
        EXPECT_EQ(err.str(), "") << args.front();
        return status;
    }

    std::string m_runtime;
};

TEST_F(HeldOverUsb, TheHolderKeepsTheInterfaceAndThePinsBetweenCommands)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});

    CLineBuffer holderOut;
    std::ostream holderStream(&holderOut);
    std::ostringstream holderErr;
    std::istringstream none;
    // The future is declared after the streams the lambda captures by reference. The destructor of
    // a std::async future waits for its thread, so the streams outlive their use.
    auto holder = std::async(std::launch::async, [&] { return cli::RunCli({"hold"}, none, holderStream, holderErr, &m_driver); });
    ASSERT_EQ(holderOut.WaitForLine().rfind("holding \"Single RS232-HS\" serial=FT1 pid=", 0), 0u) << holderErr.str();
    EXPECT_FALSE(chip.KernelDriverBound(0)) << "held open";

    EXPECT_EQ(Run({"set", "L0=1", "L7=1"}), 0);
    EXPECT_EQ(Run({"set", "L1=0", "L7=in"}), 0);
    // The first command drives L0 and L7 (0x81); the second adds L1 and turns L7 back into an
    // input, which leaves 0x03. Of these two pins L0 is high and L1 low, hence the level 0x01.
    EXPECT_EQ(chip.Outputs(0), 0x0003u) << "the second command kept what the first set";
    EXPECT_EQ(chip.DrivenLevels(0) & 0x03u, 0x01u);
    std::string out;
    // The emulated board wires each GPIOL pin to the GPIOH pin of the same number, so H0 and H1
    // read what L0 and L1 drive.
    EXPECT_EQ(Run({"get", "--numeric", "H0", "H1"}, &out), 0);
    EXPECT_EQ(out, "1 0\n");
    {
        std::istringstream script("expect H0=1\n");  // a script, through the session too
        std::ostringstream text;
        std::ostringstream err;
        EXPECT_EQ(cli::RunCli({"run", "-"}, script, text, err, &m_driver), 0) << err.str();
    }
    EXPECT_FALSE(chip.KernelDriverBound(0));

    EXPECT_EQ(Run({"release"}), 0);
    // get() waits for the holder's thread to end, so the checks below see the state after it has
    // closed the device.
    EXPECT_EQ(holder.get(), 0) << holderErr.str();
    EXPECT_TRUE(chip.KernelDriverBound(0)) << "released";
    EXPECT_EQ(chip.Outputs(0), 0x0003u) << "closing resets nothing";
    EXPECT_FALSE(std::filesystem::exists(m_runtime + "/pinvane/FT1.sock"));
}

}  // namespace
