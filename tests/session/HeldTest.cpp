// The held session with pinvane-cli as separate programs on the simulated chip: the holder
// keeps the pins between commands, competitors and dead holders are told apart, and the
// socket survives what a stuck or hostile client sends.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Ran {
    int status;
    std::string out;
    std::string err;
};

// A private XDG_RUNTIME_DIR for each test, so that runs beside each other never meet.
class HeldSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pinvane-held-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_runtime = pattern;
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    void TearDown() override
    {
        m_holder.reset();
        fs::remove_all(m_runtime);
    }

    // Starts the holder and waits for its ready line.
    std::string StartHolder(std::vector<std::string> extra = {}, const std::string& device = "0")
    {
        std::vector<std::string> argv = {PINVANE_CLI, "--simulate", "-d", device};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("hold");
        m_holder = std::make_unique<CChildProcess>(argv);
        const auto ready = m_holder->ReadLine();
        return ready.value_or("");
    }

    static Ran Cli(std::vector<std::string> args, const std::string& input = "", const std::string& device = "0")
    {
        std::vector<std::string> argv = {PINVANE_CLI, "--simulate", "-d", device};
        argv.insert(argv.end(), args.begin(), args.end());
        CChildProcess child(argv);
        child.Send(input);
        child.CloseInput();
        std::string out;
        while (const auto line = child.ReadLine())
            out += *line + "\n";
        const std::string err = child.ReadErrors();
        return {child.Wait(), out, err};
    }

    std::string Socket() const { return m_runtime + "/pinvane/PVSIM01.sock"; }
    std::string Lock() const { return m_runtime + "/pinvane/PVSIM01.lock"; }

    std::string m_runtime;
    std::unique_ptr<CChildProcess> m_holder;
};

TEST_F(HeldSession, PinsStayWhereTheLastCommandPutThemUntilRelease)
{
    const std::string ready = StartHolder();
    EXPECT_EQ(ready,
              "holding \"Sim 1 FT232H loop\" serial=PVSIM01 pid=" + std::to_string(m_holder->Pid()) + " socket=" + Socket());
    struct stat st {};
    ASSERT_EQ(stat(Socket().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((m_runtime + "/pinvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A boot strap from shell commands: each returns at once, and the next keeps what it set.
    EXPECT_EQ(Cli({"set", "L0=1", "L1=1"}).status, 0);
    EXPECT_EQ(Cli({"set", "L1=0"}).status, 0);
    Ran get = Cli({"get", "--numeric", "L0", "L1", "H0", "H1"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "1 0 1 0\n");
    // By serial number a command lists nothing: the holder's hello says what the device is.
    get = Cli({"-d", "serial:PVSIM01", "get", "--numeric", "L0", "L1", "H0", "H1"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "1 0 1 0\n");
    EXPECT_EQ(Cli({"run", "-"}, "expect H0=1 H1=0\ntoggle L0\nexpect H0=0\n").status, 0);

    const Ran interactive = Cli({"--json", "run", "-i"}, "get H0\n");
    const json hello = json::parse(interactive.out.substr(0, interactive.out.find('\n')));
    EXPECT_EQ(hello["mode"], "held");
    EXPECT_EQ(hello["pid"], m_holder->Pid());
    EXPECT_EQ(hello["direction"], 0x0003);
    EXPECT_EQ(hello["driven"], 0x0000);

    // Two holders of one device: the second names the first.
    const Ran second = Cli({"hold"});
    EXPECT_EQ(second.status, 7);
    EXPECT_EQ(second.err, "pinvane-cli: PVSIM01 is already held by pinvane-cli hold (pid " + std::to_string(m_holder->Pid()) +
                              "); pinvane-cli release -d serial:PVSIM01 ends it\n");

    // The EEPROM is read by the program that opens the device: not past its holder.
    const Ran eeprom = Cli({"info", "--eeprom"});
    EXPECT_EQ(eeprom.status, 7);
    EXPECT_EQ(eeprom.out, "");
    EXPECT_EQ(eeprom.err, "pinvane-cli: PVSIM01 is held by pinvane-cli hold (pid " + std::to_string(m_holder->Pid()) +
                              "): release it to read its EEPROM\n");

    const Ran release = Cli({"release"});
    EXPECT_EQ(release.status, 0) << release.err;
    EXPECT_EQ(m_holder->Wait(), 0);
    EXPECT_FALSE(fs::exists(Socket()));
    EXPECT_FALSE(fs::exists(Lock()));
    const Ran none = Cli({"--session", "get"});
    EXPECT_EQ(none.status, 4);
    EXPECT_EQ(none.err, "pinvane-cli: no session holds PVSIM01 (pinvane-cli hold starts one)\n");
    EXPECT_EQ(Cli({"release"}).status, 4);
}

// Through a session a command gets what it gets from the device itself: the same refusals with
// the same status, and never another port's pins than those it names.
TEST_F(HeldSession, ACommandMeansThePortItsHolderHasOpenAndIsRefusedAsDirectly)
{
    // The default bench's FT232R (device 3): its EEPROM sets up CBUS0 and CBUS1 as I/O.
    const std::string uart = "3";
    const std::string refusal = "CBUS2 cannot be driven: only the pins the EEPROM sets up as I/O drive in CBUS bit-bang, "
                                "and its function there is TXLED# - an LED output, not a GPIO (I/O: CBUS0, CBUS1)";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;  // its first line, where it matters
        std::string err;  // a part of it
    };
    const Case direct[] = {
        {{"--cbus", "set", "CBUS2=1"}, "", 2, "", "pinvane-cli: " + refusal + "\n"},
        {{"--cbus", "run", "-"}, "set CBUS2=1\n", 2, "", "-:1: " + refusal},
        // The session goes on after the refusal, with nothing driven.
        {{"--cbus", "run", "-i"}, "set CBUS2=1\nget CBUS2\n", 2, "error: -:1: " + refusal, "1 request not understood"},
        {{"--cbus", "probe"}, "", 0, "pin  chip    result     with", "probe leaves out CBUS2, CBUS3"},
        {{"--cbus", "set", "--hold-period=0", "CBUS0=0"}, "", 0, "", ""},
    };
    const auto check = [&](const Case& c, const char* where) {
        const Ran r = Cli(c.args, c.input, uart);
        EXPECT_EQ(r.status, c.status) << where << " " << c.args.back() << ": " << r.err;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.out) << where;
        }
        EXPECT_NE(r.err.find(c.err), std::string::npos) << where << ": " << r.err;
    };
    for (const Case& c : direct)
        check(c, "direct");
    ASSERT_NE(StartHolder({"--cbus"}, uart), "");
    for (const Case& c : direct)
        check(c, "held");
    const Ran levels = Cli({"--cbus", "get", "--numeric"}, "", uart);
    EXPECT_EQ(levels.out, "0 1 1 1\n");  // CBUS0 as the last set left it, CBUS2 never driven

    // The data pins are another port: a command for them is refused, not served the CBUS nibble.
    const std::string other = "pinvane-cli: the session holding PVSIM03 (pid " + std::to_string(m_holder->Pid()) +
                              ") has its cbus4 port open, not the bitbang8 port this command uses; pinvane-cli release "
                              "-d serial:PVSIM03 ends it\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"get"}, {"set", "--hold-period=0", "D0=0"}, {"-d", "serial:PVSIM03", "get"}}) {
        const Ran r = Cli(args, "", uart);
        EXPECT_EQ(r.status, 7) << args.front();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, other);
    }
    EXPECT_EQ(Cli({"release"}, "", uart).status, 0);
    EXPECT_EQ(m_holder->Wait(), 0);

    // And the other way round: --cbus never drives the data pin that has the CBUS pin's bit.
    ASSERT_NE(StartHolder({}, uart), "");
    const Ran cbus = Cli({"--cbus", "set", "--hold-period=0", "CBUS0=0"}, "", uart);
    EXPECT_EQ(cbus.status, 7);
    EXPECT_NE(cbus.err.find("has its bitbang8 port open, not the cbus4 port (--cbus) this command uses"), std::string::npos)
        << cbus.err;
    EXPECT_EQ(Cli({"get", "--numeric", "D0"}, "", uart).out, "1\n");
    EXPECT_EQ(Cli({"release"}, "", uart).status, 0);

    // A capture talks to the MPSSE itself: refused while a session holds the device, no file made.
    ASSERT_NE(StartHolder(), "");
    const std::string file = m_runtime + "/held.vcd";
    const Ran capture = Cli({"capture", "--duration", "1ms", "-o", file});
    EXPECT_EQ(capture.status, 7);
    EXPECT_EQ(capture.err, "pinvane-cli: PVSIM01 is held by pinvane-cli hold (pid " + std::to_string(m_holder->Pid()) +
                               "): release it to capture\n");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(HeldSession, EachStopSignalEndsTheHolderAndCleansUp)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_NE(StartHolder(), "");
        m_holder->Signal(signal);
        EXPECT_EQ(m_holder->Wait(), 0);
        EXPECT_FALSE(fs::exists(Socket()));
        EXPECT_FALSE(fs::exists(Lock()));
    }
}

TEST_F(HeldSession, AClientOfADeadHolderSaysItOpensDirectlyAndCleansUp)
{
    ASSERT_NE(StartHolder(), "");
    const pid_t pid = m_holder->Pid();
    EXPECT_EQ(Cli({"set", "L0=0"}).status, 0);
    m_holder->Signal(SIGKILL);
    m_holder->Wait();
    ASSERT_TRUE(fs::exists(Socket())) << "a killed holder leaves its socket";

    const Ran get = Cli({"get", "--numeric", "L0"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "1\n") << "opened directly: reset, an input again";
    EXPECT_EQ(get.err, "pinvane-cli: the session that held PVSIM01 (pid " + std::to_string(pid) +
                           ") has ended; opening the device directly, which resets its pins\n");
    EXPECT_FALSE(fs::exists(Socket()));
    EXPECT_FALSE(fs::exists(Lock()));
    EXPECT_EQ(Cli({"get", "L0"}).err, "") << "said once";

    // With --session a dead holder is an error, never a silent reset.
    ASSERT_NE(StartHolder(), "");
    m_holder->Signal(SIGKILL);
    m_holder->Wait();
    const Ran required = Cli({"--session", "set", "L0=1"});
    EXPECT_EQ(required.status, 4);
    EXPECT_EQ(required.err, "pinvane-cli: no session holds PVSIM01 (pinvane-cli hold starts one)\n");
}

TEST_F(HeldSession, TheFolderIsPrivateOrRefused)
{
    // No runtime folder: one of this user's own in TMPDIR.
    const std::string tmp = m_runtime + "/tmp";
    fs::create_directory(tmp);
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string own = tmp + "/pinvane-" + std::to_string(geteuid());
    ASSERT_NE(StartHolder(), "");
    struct stat st {};
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(own + "/PVSIM01.sock"));
    m_holder->Signal(SIGTERM);
    EXPECT_EQ(m_holder->Wait(), 0);

    // A folder of that name that others may write to, or a link, is not used.
    fs::remove_all(own);
    fs::create_directory(own);
    chmod(own.c_str(), 0777);
    Ran refused = Cli({"hold"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "pinvane-cli: cannot hold PVSIM01: " + own + " is open to other users (mode 777)\n");
    EXPECT_EQ(Cli({"get", "L0"}).status, 0) << "a verb without a session opens directly";
    fs::remove_all(own);
    fs::create_directory_symlink(tmp, own);
    refused = Cli({"hold"});
    EXPECT_EQ(refused.err, "pinvane-cli: cannot hold PVSIM01: " + own + " is not a directory\n");
    fs::remove(own);
    unsetenv("TMPDIR");
}

// A raw client of the socket, as socat or a program of the user's would be.
class CRawClient {
public:
    explicit CRawClient(const std::string& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_connected = connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~CRawClient() { close(m_fd); }
    bool Connected() const { return m_connected; }
    void Send(const std::string& text) { (void)!send(m_fd, text.data(), text.size(), MSG_NOSIGNAL); }
    // The next answer line; nothing at the end or when none came within the limit.
    std::optional<std::string> Line() { return ReadLineFrom(m_fd, m_pending, std::chrono::seconds(60)); }
    json Record()
    {
        while (const auto line = Line()) {
            const json object = json::parse(*line);
            if (object.contains("ok"))
                return object;
        }
        return json();
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::string m_pending;
};

TEST_F(HeldSession, TheProtocolAnswersBadInputAndOneClientCannotHoldUpAnother)
{
    ASSERT_NE(StartHolder(), "");
    CRawClient a(Socket());
    ASSERT_TRUE(a.Connected());
    const json hello = json::parse(a.Line().value_or("null"));
    EXPECT_EQ(hello["hello"], "pinvane-cli");
    EXPECT_EQ(hello["protocol"], 1);
    EXPECT_EQ(hello["mode"], "holder");
    EXPECT_EQ(hello["pid"], m_holder->Pid());

    struct Case {
        std::string request;
        std::string error;  // empty: answered ok
    };
    const Case cases[] = {
        {"set L0=1 H7=in", ""},
        {"set L0=1\r", ""},
        {"get\t L0", ""},
        {"frobnicate", "-:4: unknown command 'frobnicate' (set, get, expect, wait, sleep, wait-for, toggle, mark)"},
        {std::string("set L\0=1", 8), "-:5: unknown pin 'L?' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7)"},
        {"set L0=\xff\xfe", "-:6: invalid value '\xEF\xBF\xBD\xEF\xBF\xBD' (1/0, high/low, on/off, active/inactive, in)"},
        {"expect", "-:7: expect needs PIN=VALUE"},
        {"toggle H3", "-:8: H3 is not an output"},
        {std::string(100'000, 'x'), "-:9: longer than 4095 bytes"},
        {"wait 99999999999999999999s", "-:10: wait needs one period (a number of ms, or with us, ms, s or m)"},
        {"get L0", ""},
    };
    for (const Case& c : cases) {
        a.Send(c.request + "\n");
        const json record = a.Record();
        SCOPED_TRACE(c.request.substr(0, 40));
        EXPECT_EQ(record["ok"], c.error.empty()) << record;
        if (!c.error.empty()) {
            EXPECT_EQ(record["error"], c.error);
        }
    }

    // A client with half a line, one that waits, one that floods and never reads: another
    // client is still answered at once.
    CRawClient stuck(Socket());
    stuck.Send("set L1=");
    CRawClient waiting(Socket());
    waiting.Send("wait 10m\nget\n");
    CRawClient flooding(Socket());
    std::string flood;
    for (int i = 0; i < 2000; ++i)
        flood += "get\n";
    flooding.Send(flood);
    CRawClient b(Socket());
    ASSERT_TRUE(b.Line());  // hello
    b.Send("get L0\n");
    const json record = b.Record();
    EXPECT_EQ(record["ok"], true);
    EXPECT_EQ(record["direction"], 0x0001) << "the state the other client left";

    // More clients than the holder takes are told so.
    std::vector<std::unique_ptr<CRawClient>> many;
    std::optional<std::string> refusal;
    for (int i = 0; i < 40 && !refusal; ++i) {
        many.push_back(std::make_unique<CRawClient>(Socket()));
        const json first = json::parse(many.back()->Line().value_or("null"));
        if (first.contains("error"))
            refusal = first["error"];
    }
    EXPECT_EQ(refusal, "the session has too many clients");
    many.clear();

    b.Send("release\n");
    EXPECT_EQ(b.Record()["released"], true);
    EXPECT_EQ(m_holder->Wait(), 0);
}

// A client whose wait-for or expect ... within reads for a long time: the other clients are
// answered meanwhile, and one of them may bring about what it waits for. Its own next lines
// wait behind it, longer than a half line may stand, and are answered after it.
TEST_F(HeldSession, AClientThatWaitsForPinsHoldsUpNoOther)
{
    ASSERT_NE(StartHolder(), "");
    CRawClient a(Socket());
    CRawClient b(Socket());
    ASSERT_TRUE(a.Line());  // hello
    ASSERT_TRUE(b.Line());
    // The loopback board: H0 and H1 follow L0 and L1, inputs that read high.
    a.Send("wait-for H0=0 timeout 60s\nexpect H1=0 within 60s\nget H0 H1\n");
    b.Send("get H0\n");
    json record = b.Record();
    EXPECT_EQ(record["ok"], true) << record;
    EXPECT_EQ(record["read"], json::parse(R"({"H0":1})"));

    std::this_thread::sleep_for(std::chrono::milliseconds(10'500));
    b.Send("set L0=0\n");
    EXPECT_EQ(b.Record()["ok"], true);
    record = a.Record();
    EXPECT_EQ(record["command"], "wait-for");
    EXPECT_EQ(record["ok"], true) << record;
    EXPECT_GE(record["after"], 10.0);

    b.Send("set L1=0\n");
    EXPECT_EQ(b.Record()["ok"], true);
    record = a.Record();
    EXPECT_EQ(record["command"], "expect");
    EXPECT_EQ(record["ok"], true) << record;
    record = a.Record();
    EXPECT_EQ(record["read"], json::parse(R"({"H0":0,"H1":0})")) << record;

    b.Send("release\n");
    EXPECT_EQ(b.Record()["released"], true);
    EXPECT_EQ(m_holder->Wait(), 0);
}

}  // namespace
