// pinvane-cli's verbs on the simulated chip, run in-process on a virtual clock.
#include "CliFixture.h"
#include "PinvaneVersion.h"
#include "cli/Commands.h"
#include "cli/Duration.h"
#include "cli/Options.h"
#include "cli/Stop.h"
#include "record/CaptureFile.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/ScratchPath.h"
#include "tests/support/VcdReader.h"

#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace {

// An FT2232H takes two entries, one per interface, with A or B appended to both its description
// and its serial number. That is why S2 fills indexes 1 and 2 and the FT232R after it moves to 3.
TEST_F(Cli, DetectListsEveryDeviceAsTextAndJson)
{
    Use(sim::Bench().Ft232h("Board", "S1").Ft2232h("Dual", "S2").Ft232r("Uart", "S3"));
    const Result text = Run({"detect"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(Lines(text.out), (std::vector<std::string>{
                                   "0\t\"Board\"\tserial=S1\tchip=FT232H\tport=mpsse16\tpins=16",
                                   "1\t\"Dual A\"\tserial=S2A\tchip=FT2232H\tport=mpsse16\tpins=16",
                                   "2\t\"Dual B\"\tserial=S2B\tchip=FT2232H\tport=mpsse16\tpins=16",
                                   "3\t\"Uart\"\tserial=S3\tchip=FT232R\tport=bitbang8\tpins=8",
                               }));
    const std::vector<json> objects = Objects(Run({"detect", "--json"}).out);
    // ASSERT rather than EXPECT, because objects[1] below would read past the end of a shorter
    // vector.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[1], json::parse(R"({"index":1,"description":"Dual A","serial":"S2A","chip":"FT2232H",
                                          "port":"mpsse16","pins":16,"usb":null,"openable":null})"));
}

TEST_F(Cli, TheDeviceIsChosenByIndexDescriptionOrSerialAndNeverGuessed)
{
    // Two boards with the same description: by index or serial, never by the shared text.
    Use(sim::Bench().Ft232h("Twin", "T1").Hold("GPIOL0", sim::Low).Ft232h("Twin", "T2").Ft232h("Solo", "S1"));
    // The level doubles as the proof of which board was opened: L0 is held low on T1 alone, so
    // "inactive" means T1, and "active" means T2 or Solo, where an undriven input reads high.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // what get L0 prints
    };
    // The entries are 0 = T1, 1 = T2 and 2 = Solo. The refusals with status 4 cover a description
    // that fits two boards, no choice at all with three boards listed, an index past the end, and
    // serial, location and description texts that match nothing.
    const Case cases[] = {
        {{"get", "L0", "-d", "0"}, 0, "\"L0\"=inactive\n"},
        {{"get", "L0", "--device=1"}, 0, "\"L0\"=active\n"},
        {{"get", "L0", "-d", "serial:T1"}, 0, "\"L0\"=inactive\n"},
        {{"get", "L0", "-dserial:T2"}, 0, "\"L0\"=active\n"},
        {{"get", "L0", "-d", "Solo"}, 0, "\"L0\"=active\n"},
        {{"get", "L0", "-d", "Twin"}, 4, ""},
        {{"get", "L0"}, 4, ""},
        {{"get", "L0", "-d", "7"}, 4, ""},
        {{"get", "L0", "-d", "serial:none"}, 4, ""},
        {{"get", "L0", "-d", "usb:1-2"}, 4, ""},  // the simulated chip has no USB location
        {{"get", "L0", "-d", "Nothing"}, 4, ""},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        SCOPED_TRACE(c.args.back() + ": " + r.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // Standard error must be empty exactly when the status is 0, so a success with a stray
        // warning fails here just as a silent refusal does.
        EXPECT_EQ(r.err.empty(), c.status == 0);
    }
    // The candidates are listed with their indexes and serial numbers, so the message itself holds
    // what the next command line needs. Solo is left out because its description does not match.
    const Result ambiguous = Run({"get", "-d", "Twin"});
    EXPECT_EQ(ambiguous.err, "pinvane-cli: 2 devices described as \"Twin\"; choose one by index or serial:TEXT:\n"
                             "  0\t\"Twin\"\tserial T1\n"
                             "  1\t\"Twin\"\tserial T2\n");
}

TEST_F(Cli, TwinsWithOneSerialNumberEachOpenTheirOwnBoardOrNone)
{
    // Blank EEPROMs: the same description and serial number. The simulated driver names each
    // by its entry, so an index opens exactly that board.
    Use(sim::Bench().Ft232h("Twin", "SAME").Hold("GPIOL0", sim::Low).Ft232h("Twin", "SAME"));
    // The held-low pin belongs to the first twin, so the two different answers show that index 0
    // and index 1 reached different boards although both texts are equal.
    EXPECT_EQ(Run({"get", "L0", "-d", "0"}).out, "\"L0\"=inactive\n");
    EXPECT_EQ(Run({"get", "L0", "-d", "1"}).out, "\"L0\"=active\n");
    EXPECT_FALSE(sim->Device(0).IsOpen());
    // The serial number names both, and the advice names only what tells them apart.
    const Result bySerial = Run({"get", "-d", "serial:SAME"});
    EXPECT_EQ(bySerial.status, 4);
    EXPECT_EQ(bySerial.err, "pinvane-cli: 2 devices with serial \"SAME\"; choose one by index:\n"
                            "  0\t\"Twin\"\tserial SAME\n"
                            "  1\t\"Twin\"\tserial SAME\n");
}

TEST_F(Cli, EveryInterfaceIsListedAndCanBeChosenBeyondTheWindowsSixteen)
{
    sim::Bench bench;
    // Ten two-interface chips make 20 entries. Chip D9 fills indexes 18 and 19, so its second
    // interface is index 19 with serial D9B.
    for (int i = 0; i < 10; ++i)
        bench.Ft2232h("Dual", "D" + std::to_string(i));
    // Interface(1) counts from 0 and points the following Hold at the second interface of the chip
    // added last, here D9B. That pin reads 0 while the undriven ones read 1, so the "0" printed
    // below can't come from a neighbouring entry.
    bench.Interface(1).Hold("GPIOL0", sim::Low);  // the 20th interface
    Use(bench);
    const std::vector<std::string> listed = Lines(Run({"detect"}).out);
    ASSERT_EQ(listed.size(), 20u);
    EXPECT_EQ(listed[19], "19\t\"Dual B\"\tserial=D9B\tchip=FT2232H\tport=mpsse16\tpins=16");
    for (const char* device : {"serial:D9B", "19"}) {
        const Result last = Run({"get", "-d", device, "--numeric", "L0"});
        EXPECT_EQ(last.status, 0) << last.err;
        EXPECT_EQ(last.out, "0\n") << device;
    }
}

TEST(CliWithoutLocations, TwinsTheDriverCannotTellApartAreRefusedNamingBoth)
{
    // This test bypasses the fixture and hands RunCli a recording driver. Entries 0 and 2 agree in
    // both description and serial number, so neither text can single one out when the device is
    // opened.
    CRecordingDriver driver;
    driver.devices = {{"Twin", "SAME"}, {"Other", "O1"}, {"Twin", "SAME"}};
    driver.AnswerLikeMpsse();
    // Gives each call fresh streams and returns the status with the text of standard error.
    // Standard output is dropped, since the refusals are told apart by their message.
    const auto run = [&](std::vector<std::string> args) {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::RunCli(args, in, out, err, &driver);
        return std::pair{status, err.str()};
    };
    const std::string refusal = "pinvane-cli: device 2 has the description and serial number of another, and the driver "
                                "cannot tell them apart (it opens neither); unplug all but one:\n"
                                "  0\t\"Twin\"\tserial SAME\n"
                                "  2\t\"Twin\"\tserial SAME\n";
    EXPECT_EQ(run({"get", "-d", "2"}), std::pair(4, refusal));
    // Status 4 alone would not show whether a twin was opened first and then rejected, so the
    // recorded calls are counted: the refusal has to come before FT_OpenEx.
    EXPECT_EQ(driver.Count("FT_OpenEx"), 0) << "nothing is opened in its place";
    EXPECT_EQ(run({"get", "-d", "Twin"}).second,
              "pinvane-cli: 2 devices described as \"Twin\"; the driver cannot tell them apart; unplug all but one:\n"
              "  0\t\"Twin\"\tserial SAME\n"
              "  2\t\"Twin\"\tserial SAME\n");
    // The twins don't block the rest of the list: entry 1 has texts of its own and still opens.
    EXPECT_EQ(run({"get", "-d", "1", "L0"}).first, 0);
}

TEST_F(Cli, GetReadsThePinsInGpiogetsShapes)
{
    Use(sim::Bench().Ft232h("Board").Hold("GPIOL1", sim::Low).Hold("ACBUS7", sim::Low));
    // Each answer repeats the name as it was typed, in the order asked, so "adbus0" stays in lower
    // case and is not turned into L0.
    EXPECT_EQ(Run({"get", "L1", "adbus0", "H7"}).out, "\"L1\"=inactive \"adbus0\"=active \"H7\"=inactive\n");
    EXPECT_EQ(Run({"get", "--numeric", "L1", "L0"}).out, "0 1\n");
    // With no pin named, all 16 are printed from L0 to H7. The zeros are the second value, L1, and
    // the last, H7, which is ACBUS7.
    EXPECT_EQ(Run({"get", "--numeric"}).out, "1 0 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n");
    const std::vector<json> objects = Objects(Run({"get", "--json", "L1", "H7"}).out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["pins"], json::parse(R"({"L1":0,"H7":0})"));
    // "levels" covers the whole port even though two pins were named: 0xFFFF without bit 1 (L1)
    // and bit 15 (H7) is 0x7FFD.
    EXPECT_EQ(objects[0]["levels"], 0x7FFD);
    const Result unknown = Run({"get", "L8"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "pinvane-cli: unknown pin 'L8' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7, BDBUS0-7, BCBUS0-7, 0-15; other ports: CDBUS0-7, DDBUS0-7, D0-D7, CBUS0-3)\n");
}

// Send Immediate after each sync byte, so that each answer takes one round trip; then the pins
// in one batched write.
TEST_F(Cli, TheWireOfAGetIsTheFastSyncAndOneBatchedExchange)
{
    CRecordingDriver chip;
    chip.devices = {{"Board", "S1"}};
    // The arguments are the levels that the low and high port bytes answer with: bit 0 of 0x01 is
    // L0 and bit 7 of 0x80 is H7, hence "1 1" below.
    chip.AnswerLikeMpsse(0x01, 0x80);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::RunCli({"get", "--numeric", "L0", "H7"}, in, out, err, &chip), 0) << err.str();
    EXPECT_EQ(out.str(), "1 1\n");
    // Keeps the bytes of each FT_Write as a separate vector, so the comparison checks how the
    // commands are split into writes as well as their content. One more round trip would show as
    // one more element.
    std::vector<std::vector<std::uint8_t>> writes;
    for (const RecordedCall& call : chip.calls)
        if (call.function == "FT_Write")
            writes.push_back(call.bytes);
    // 0xAA and 0xAB are not MPSSE commands, and the chip's complaint about them proves that it is
    // in step. The third write sets both port bytes to value 0 and direction 0 (0x80, 0x82), which
    // makes the pins inputs, then reads both (0x81, 0x83) and flushes the answer with 0x87.
    EXPECT_EQ(writes, (std::vector<std::vector<std::uint8_t>>{
                          {0xAA, 0x87}, {0xAB, 0x87}, {0x80, 0x00, 0x00, 0x82, 0x00, 0x00, 0x81, 0x83, 0x87}}));
}

TEST_F(Cli, TheChipsOwnNamesFollowTheInterface)
{
    // The device opened is the second interface, whose pins carry BDBUS and BCBUS names. L3 works
    // on either interface, while ADBUS2 belongs to the other one and has to be refused rather than
    // mapped to bit 2 here.
    Use(sim::Bench().Ft2232h("Dual").Interface(1).Hold("BDBUS2", sim::Low));
    EXPECT_EQ(Run({"get", "-d", "Dual B", "BDBUS2", "L3"}).out, "\"BDBUS2\"=inactive \"L3\"=active\n");
    const Result other = Run({"get", "-d", "Dual B", "ADBUS2"});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err, "pinvane-cli: unknown pin 'ADBUS2' (L0-L7, H0-H7, BDBUS0-7, BCBUS0-7)\n");
    // A script's names are checked against the interface that was chosen, so the same refusal
    // comes back with the line number in front.
    EXPECT_EQ(Run({"run", "-d", "Dual B", "-"}, "get L0\nexpect ADBUS2=0\n").err,
              "pinvane-cli: -:2: unknown pin 'ADBUS2' (L0-L7, H0-H7, BDBUS0-7, BCBUS0-7)\n");
    const std::vector<std::string> info = Lines(Run({"info", "-d", "Dual B"}).out);
    // 19 lines are one title, one line for each of the two port bytes, and 16 pins. Pin 0 is
    // therefore at index 3 and pin 15 at index 18.
    ASSERT_EQ(info.size(), 19u);
    EXPECT_EQ(info[0], "\"Dual B\" FT2232H - mpsse16 port, 16 pins:");
    EXPECT_EQ(info[1], "\tGPIOL (BDBUS0-7): 8 pins, each an input or an output");
    EXPECT_EQ(info[3], "\tpin  0:\tL0\tBDBUS0\tinput/output");
    EXPECT_EQ(info[18], "\tpin 15:\tH7\tBCBUS7\tinput/output");
}

TEST_F(Cli, SetDrivesTheNamedPinsReportsWhatReadsOtherwiseAndLeavesThemDriven)
{
    Use(sim::Bench().Ft232h("Board").Loopback().Hold("GPIOL2", sim::Low));
    // The values mix the accepted spellings of a level. L4=in names a direction instead, so it
    // must not appear among the outputs checked below. The short hold period lets the run end by
    // itself.
    const Result r = Run({"set", "--hold-period", "20ms", "L0=1", "L1=off", "L2=high", "H3=active", "L4=in"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "pinvane-cli: L2 is driven high but reads low\n");
    // After the program the chip still drives what it was told: closing resets nothing.
    const auto& processor = sim->Device(0).Port().Processor();
    // One bit per driven pin: L0, L1 and L2 give 0x0007 and H3, bit 11, gives 0x0800. L1 is driven
    // low but still counts as an output, and bit 4 stays clear because L4 was set to an input.
    EXPECT_EQ(processor.Outputs(), 0x0807u);
    EXPECT_FALSE(sim->Device(0).IsOpen());

    // L2 is still held low on this bench, but it is not named in this call, so it does not spoil
    // the status.
    EXPECT_EQ(Run({"set", "--hold-period=0", "L0=1"}).status, 0);
    const std::vector<json> objects = Objects(Run({"set", "--json", "--hold-period=0", "L2=1"}).out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], json::parse(R"({"mismatch":"L2","driven":1,"read":0})"));
}

TEST_F(Cli, SetHoldsUntilAStopAndTogglesByPeriods)
{
    Use(sim::Bench().Ft232h("Board").Loopback());
    cli::RequestStop();  // as SIGTERM before the hold: the hold ends at once, the device is closed
    EXPECT_EQ(Run({"set", "L0=1"}).status, 0);
    EXPECT_FALSE(sim->Device(0).IsOpen());
    // The stop request has to be withdrawn before the timed runs below, which need their whole
    // hold to toggle as often as their lists say.
    cli::ClearStop();

    // 10 ms, toggle, 10 ms, toggle, then the closing 0: two toggles, back where it started.
    const std::uint64_t start = clock.NowMicros();
    EXPECT_EQ(Run({"set", "-t", "10ms,10ms,0", "L0=1", "L1=0"}).status, 0);
    EXPECT_GE(clock.NowMicros() - start, 20'000u);
    EXPECT_EQ(sim->Device(0).Port().Processor().Data() & 0x3u, 0x1u);
    // One period before the closing 0 means one toggle, so both pins end inverted: L0=1, L1=0
    // (0x1) becomes L0=0, L1=1 (0x2). The mask 0x3 keeps just these two pins.
    EXPECT_EQ(Run({"set", "--toggle=5,0", "L0=1", "L1=0"}).status, 0);
    EXPECT_EQ(sim->Device(0).Port().Processor().Data() & 0x3u, 0x2u);
}

TEST_F(Cli, MonPrintsEveryEdgeOfASquareWave)
{
    // The wave has a period of 20 ms, so an edge comes every 10 ms. H0 is watched as well but does
    // not move, so each of the four lines has to name L4.
    Use(sim::Bench().Ft232h("Board").SquareWave("GPIOL4", 20));
    const Result r = Run({"mon", "L4", "H0", "-n", "4"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find("\t\"L4\""), std::string::npos) << lines[i];
        if (i > 0) {
            // find gives a position on a rising line and npos on a falling one. Two neighbouring
            // lines with equal results are therefore two edges of the same direction, which means
            // that the one between them was missed.
            EXPECT_NE(lines[i].find("rising"), lines[i - 1].find("rising")) << "edges alternate";
        }
    }

    // -I prints the level at the start before any edge and is not counted by -n, so two events
    // make three lines. With -e falling, rising edges are neither printed nor counted. In the
    // format, %e is 2 for a falling edge, %o the offset, %l the pin, %c the device and %E the edge
    // as a word.
    const Result formatted = Run({"mon", "L4", "-n", "2", "-I", "-e", "falling", "-F", "%e %o %l %c %E %%"});
    const std::vector<std::string> f = Lines(formatted.out);
    ASSERT_EQ(f.size(), 3u);
    // Either level is right here, since it depends on where in its period the wave is when the
    // device is opened.
    EXPECT_TRUE(f[0] == "\"L4\"=active" || f[0] == "\"L4\"=inactive") << f[0];
    EXPECT_EQ(f[1], "2 4 L4 Board falling %");
    EXPECT_EQ(f[2], "2 4 L4 Board falling %");

    const std::vector<json> edges = Objects(Run({"mon", "--json", "L4", "-n", "2"}).out);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0]["pin"], "L4");
    EXPECT_EQ(edges[0]["offset"], 4);
    EXPECT_NE(edges[0]["edge"], edges[1]["edge"]);
    EXPECT_GT(edges[1]["time"].get<double>(), edges[0]["time"].get<double>());
}

// Without --period: pins that do not move are read once a millisecond, not as fast as the
// exchange goes (--period=0 asks for that); a wave is read as fast as it goes, so no edge of it
// is lost.
TEST_F(Cli, MonPacesItselfOnQuietPinsAndKeepsEveryEdgeOfAWave)
{
    // Each call costs 0.1 ms of clock: 5000 exchanges a second unpaced.
    for (const auto& [period, least, most] : {std::tuple{"", 950, 1050}, std::tuple{"--period=0", 4900, 5100}}) {
        SCOPED_TRACE(period);
        CRecordingDriver quiet;
        quiet.devices = {{"Board", "S1"}};
        quiet.AnswerLikeMpsse();
        std::vector<std::string> args = {"mon", "--idle-timeout=1s"};
        // The empty string stands for the default case. It is left out of the arguments, because
        // an empty argument would otherwise reach the command line as an operand of its own.
        if (*period != '\0')
            args.push_back(period);
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::RunCli(args, in, out, err, &quiet), 0) << err.str();
        EXPECT_GE(quiet.Exchanges(), least);
        EXPECT_LE(quiet.Exchanges(), most);
    }

    // A period of 1 ms puts the edges 0.5 ms apart, closer together than the pace of one reading a
    // millisecond on quiet pins. Staying at that pace once the pin moves would lose edges.
    Use(sim::Bench().Ft232h("Board").SquareWave("GPIOL0", 1));
    const Result wave = Run({"mon", "L0", "-n", "400"});
    ASSERT_EQ(wave.status, 0) << wave.err;
    const std::vector<std::string> lines = Lines(wave.out);
    ASSERT_EQ(lines.size(), 400u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Each line begins with its time in seconds, and stod stops at the first character that is
        // not part of the number.
        const double gap = std::stod(lines[i]) - std::stod(lines[i - 1]);
        // The limit of 0.75 ms lies between the 0.5 ms from one edge to the next and the 1 ms that
        // one lost edge would leave. The gap also catches two edges lost in a row, where rising
        // and falling would still alternate.
        EXPECT_LT(gap, 0.00075) << "an edge was lost before " << lines[i];
        EXPECT_NE(lines[i].find("rising"), lines[i - 1].find("rising")) << lines[i];
    }
}

TEST_F(Cli, MonEndsAfterTheIdleTimeOutAndOnAnUnplug)
{
    // UnplugAfterMs applies to the device added last, so Leaving goes and Still stays for the idle
    // run.
    Use(sim::Bench().Ft232h("Still").Ft232h("Leaving").UnplugAfterMs(50));
    const std::uint64_t start = clock.NowMicros();
    const Result idle = Run({"mon", "-d", "Still", "--idle-timeout", "100ms", "--period", "5ms"});
    EXPECT_EQ(idle.status, 0);
    EXPECT_EQ(idle.out, "");
    // The clock is virtual, so this measures simulated time: mon may not give up before the full
    // 100 ms have passed without an edge.
    EXPECT_GE(clock.NowMicros() - start, 100'000u);

    const Result unplugged = Run({"mon", "-d", "Leaving"});
    EXPECT_EQ(unplugged.status, 1);
    // Two lines are expected: the driver call that failed, and then the explanation, which depends
    // on looking the device up in the list again.
    EXPECT_EQ(unplugged.err, "pinvane-cli: FT_Write : FT_IO_ERROR (Sta=4)\n"
                             "pinvane-cli: the device is no longer listed: it was probably unplugged\n");
}

TEST_F(Cli, MonVcdRecordsEveryReadingAndFinishesTheFileHoweverMonEnds)
{
    // The 20 ms wave is on Board and the unplugging after 50 ms on Leaving, so one bench serves
    // both the orderly end and the failure.
    Use(sim::Bench().Ft232h("Board", "B1").SquareWave("GPIOL4", 20).Ft232h("Leaving", "G1").UnplugAfterMs(50));
    const std::string path = ScratchPath("pinvane-cli-mon.vcd").string();
    const Result r = Run({"mon", "-d", "Board", "--vcd", path, "-n", "6", "L4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 6u);  // the edges are printed as before
    VcdFile file = ReadVcd(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.comments.at(0), "device \"Board\" serial \"B1\"");
    EXPECT_EQ(file.comments.at(1), "driver in-process");
    // The wave's edges 10 ms apart, each within one reading of where the clock put it.
    std::vector<std::uint64_t> edges;
    const auto& level = file.changes.at("GPIOL4");
    // The level is 'x' wherever it is unknown, and going into or out of 'x' is no edge of the
    // wave. Skipping those pairs keeps the start and the end of the recording out of the spacing
    // check.
    for (std::size_t k = 1; k < level.size(); ++k)
        if (level[k - 1].second != 'x' && level[k].second != 'x')
            edges.push_back(level[k].first);
    ASSERT_GE(edges.size(), 6u);
    for (std::size_t k = 1; k < edges.size(); ++k) {
        // The times here are microseconds: 10,000 between two edges, with 1,000 either way for the
        // reading that noticed the edge.
        EXPECT_GE(edges[k] - edges[k - 1], 9'000u) << k;
        EXPECT_LE(edges[k] - edges[k - 1], 11'000u) << k;
    }
    // "open" falling to 0 is the last thing recorded about the device, so finding it shows that
    // the file was finished and not just cut off.
    EXPECT_EQ(file.changes.at("open").back().second, '0');

    // A device that leaves the bus: the failure is reported and the recording is still whole.
    const Result unplugged = Run({"mon", "-d", "Leaving", "--vcd", path});
    EXPECT_EQ(unplugged.status, 1);
    file = ReadVcd(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.comments.at(0), "device \"Leaving\" serial \"G1\"");
    EXPECT_EQ(file.changes.at("open").back().second, '0');
    // The device leaves at 50 ms, so a last time beyond 40 ms shows that the readings up to
    // shortly before the failure reached the file.
    EXPECT_GT(file.times.back(), 40'000u);

    // A file that cannot be made ends mon before it opens the device, with status 2 as the window.
    const Result refused = Run({"mon", "-d", "Board", "--vcd", path + ".d/no/such.vcd"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "pinvane-cli: cannot create " + path + ".d/no/such.vcd: No such file or directory\n");
    std::filesystem::remove(path);
}

TEST_F(Cli, RunExecutesAScriptAndNamesEachPinThatDiffers)
{
    Use(sim::Bench().Ft232h("Board").Loopback().Hold("GPIOH5", sim::Low));
    const std::string script = "# loopback check\n"
                               "set L0=1 L5=1\n"
                               "expect H0=1   # wired to L0\n"
                               "wait 5ms\n"
                               "expect H5=high L0=0\n"
                               "toggle L0\n"
                               "get H0\n";
    const Result r = Run({"run", "-"}, script);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(StepText(r.out), "line 5: H5 reads low, expected high (an input)\n"
                               "line 5: L0 reads high, expected low (driven high)\n"
                               "\"H0\"=inactive\n");
    // Each set and toggle reads back, and says again what still differs.
    EXPECT_EQ(r.err, "pinvane-cli: L5 is driven high but reads low\n"
                     "pinvane-cli: L5 is driven high but reads low\n"
                     "pinvane-cli: 3 steps failed\n");

    const std::vector<json> steps = Objects(Run({"run", "--json", "-"}, "set L0=1\nexpect H0=1\n").out);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[2]["line"], 2);
    EXPECT_EQ(steps[2]["command"], "expect");
    EXPECT_EQ(steps[2]["ok"], true);
    EXPECT_EQ(steps[3]["result"], "pass");
    EXPECT_EQ(steps[3]["failed"], 0);
}

TEST_F(Cli, AScriptFaultNamesItsLineAndNothingRuns)
{
    Use(sim::Bench().Ft232h("Board").Loopback());
    struct Case {
        std::string script;
        std::string err;
    };
    const Case cases[] = {
        {"set L0=1\nsett L1=1\n",
         "pinvane-cli: -:2: unknown command 'sett' (set, get, expect, wait, sleep, wait-for, toggle, mark)\n"},
        {"\n\nexpect L9=1\n",
         "pinvane-cli: -:3: unknown pin 'L9' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7, BDBUS0-7, BCBUS0-7, 0-15; other ports: CDBUS0-7, DDBUS0-7, D0-D7, CBUS0-3)\n"},
        {"expect L0=in\n", "pinvane-cli: -:1: expect takes a level, not 'in'\n"},
        {"wait soon\n", "pinvane-cli: -:1: wait needs one period (a number of ms, or with us, ms, s or m)\n"},
        {"set L0=maybe\n", "pinvane-cli: -:1: invalid value 'maybe' (1/0, high/low, on/off, active/inactive, in)\n"},
        // Directions are followed through the script before anything runs.
        {"toggle L0\n", "pinvane-cli: -:1: L0 is not an output\n"},
        {"set L0=1 L1=1\nget\nset L1=in\ntoggle L0 L1\n", "pinvane-cli: -:4: L1 is not an output\n"},
        {"set L0=1 adbus0=0\n", "pinvane-cli: -:1: 'L0' and 'adbus0' are the same pin\n"},
        {"get H1 9\n", "pinvane-cli: -:1: 'H1' and '9' are the same pin\n"},
        {"sleep\n", "pinvane-cli: -:1: sleep needs one period (a number of ms, or with us, ms, s or m)\n"},
        {"# only a comment\n\n   \n", "pinvane-cli: -: no steps\n"},
        {"", "pinvane-cli: -: no steps\n"},
    };
    for (const Case& c : cases) {
        const Result r = Run({"run", "-"}, c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(sim->Device(0).Port().Processor().Outputs(), 0u) << "the faulty scripts drove nothing";
    // A script that can't be read gets the same status as one with a fault in it.
    EXPECT_EQ(Run({"run", "/nonexistent/script"}).status, 2);
}

TEST_F(Cli, ADriverFailureInAScriptNamesItsLine)
{
    Use(sim::Bench().Ft232h("Board").Loopback().UnplugAfterMs(100));
    const Result r = Run({"run", "-"}, "set L0=1\nwait 200ms\nexpect H0=1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pinvane-cli: -:3: FT_Write : FT_IO_ERROR (Sta=4)\n"
                     "pinvane-cli: the device is no longer listed: it was probably unplugged\n");
}

TEST_F(Cli, InteractiveRunAnswersEveryRequestAndGoesOnAfterAFault)
{
    Use(sim::Bench().Ft232h("Board").Loopback());
    const std::string requests = "set L0=1 L1=1\n"
                                 "\n"
                                 "# a comment is no request\n"
                                 "expect H0=1\n"
                                 "sett L1=0\n"
                                 "toggle L2\n"
                                 "expect H1=0\n"
                                 "get H0 H1\n" +
                                 std::string(5000, 'x') + "\n" + "toggle L1\n";
    const Result text = Run({"run", "-i"}, requests);
    // The session had both requests that were not understood and an expect that failed. The failed
    // expect decides the status: 3, not 2.
    EXPECT_EQ(text.status, 3);
    EXPECT_EQ(Lines(text.out), (std::vector<std::string>{
                                   "ok",
                                   "ok",
                                   "error: -:5: unknown command 'sett' (set, get, expect, wait, sleep, wait-for, toggle, mark)",
                                   "error: -:6: L2 is not an output",
                                   "line 7: H1 reads high, expected low (an input)",
                                   "fail",
                                   "\"H0\"=active \"H1\"=active",
                                   "ok",
                                   "error: -:9: longer than 4095 bytes",
                                   "ok",
                               }));
    EXPECT_EQ(sim->Device(0).Port().Processor().Outputs(), 0x0003u) << "the session went on after each fault";

    // In JSON: the hello first, then one record per request, each with its "ok", then the result.
    const std::vector<json> objects = Objects(Run({"run", "-i", "--json", "-"}, "set L0=0\nexpect H0=0\nwait x\n").out);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0]["hello"], "pinvane-cli");
    EXPECT_EQ(objects[0]["protocol"], 1);
    EXPECT_EQ(objects[0]["device"]["serial"], "PVS00001");
    EXPECT_EQ(objects[1]["ok"], true);
    // L0 is driven low and the loopback takes H0 down with it, so bits 0 and 8 are clear: 0xFFFF
    // becomes 0xFEFE.
    EXPECT_EQ(objects[1]["levels"], 0xFEFE);
    EXPECT_EQ(objects[2]["command"], "expect");
    EXPECT_EQ(objects[3], json::parse(R"j({"line":3,"text":"wait x","ok":false,
        "error":"-:3: wait needs one period (a number of ms, or with us, ms, s or m)"})j"));
    // The request that was not understood counts under "errors" and not under "steps", and it is
    // enough on its own to turn the result into "fail" with no step failed.
    EXPECT_EQ(objects[4], json::parse(R"({"result":"fail","steps":2,"failed":0,"errors":1})"));
}

TEST_F(Cli, InteractiveRunEndsWithTheStatusOfWhatHappened)
{
    Use(sim::Bench().Ft232h("Board").Loopback().UnplugAfterMs(100));
    struct Case {
        std::string requests;
        int status;
        std::string err;
    };
    // When several things went wrong, the worse one gives the status and the message: the case
    // with two failed expects and a bogus line reports just the expects. The expects fail because
    // nothing drives H0 and an undriven pin reads high. probe L1 passes despite the loopback,
    // since its partner H1 is not among the pins probed.
    const Case cases[] = {
        {"", 0, ""},
        {"set L0=1\nexpect H0=1\n", 0, ""},
        {"set L0=1", 0, ""},  // the last line needs no end
        {"expect H0=0\nexpect H0=0\nbogus\n", 3, "pinvane-cli: 2 expects failed\n"},
        {"bogus\n", 2, "pinvane-cli: 1 request not understood\n"},
        {"probe L0 H0 L1\n", 3, "pinvane-cli: 1 probe found faults\n"},  // the loopback ties L0 to H0
        {"probe L1\nprobe L9\n", 2, "pinvane-cli: 1 request not understood\n"},
        {"wait 200ms\nget\n", 1,
         "pinvane-cli: -:2: FT_Write : FT_IO_ERROR (Sta=4)\n"
         "pinvane-cli: the device is no longer listed: it was probably unplugged\n"},
    };
    for (const Case& c : cases) {
        // Each case needs a new bench: the unplugging is timed from its start, and outputs left
        // driven by one case would change what the next one reads.
        Use(sim::Bench().Ft232h("Board").Loopback().UnplugAfterMs(100));
        const Result r = Run({"run", "-i"}, c.requests);
        EXPECT_EQ(r.status, c.status) << c.requests;
        EXPECT_EQ(r.err, c.err) << c.requests;
    }
    EXPECT_EQ(Run({"run", "-i", "script.txt"}).err,
              "pinvane-cli: run -i reads its lines from standard input; it takes no script file\n"
              "Try 'pinvane-cli --help' for more information.\n");
    // -i belongs to run, so another verb refuses it as a usage error.
    EXPECT_EQ(Run({"get", "-i"}).status, 2);
}

TEST_F(Cli, ProbeFindsStuckAndTiedPins)
{
    // L0 and L1 are wired together, L2 is held low and L3 held high, which gives one row for each
    // kind of fault, and L4 is left free as the good one.
    Use(sim::Bench().Ft232h("Board").Wire("GPIOL0", "GPIOL1").Hold("GPIOL2", sim::Low).Hold("GPIOL3", sim::High).Ft232h("Clean"));
    const Result r = Run({"probe", "-d", "Board", "L0", "L1", "L2", "L3", "L4"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"pin  chip    result     with", "L0   ADBUS0  tied       L1",
                                                      "L1   ADBUS1  tied       L0", "L2   ADBUS2  stuck-low",
                                                      "L3   ADBUS3  stuck-high", "L4   ADBUS4  ok"}));
    EXPECT_EQ(sim->Device(0).Port().Processor().Outputs(), 0u) << "every pin an input again";

    const std::vector<json> rows = Objects(Run({"probe", "-d", "Board", "--json", "L0", "L1"}).out);
    // Two pins and the totals. A single wire between L0 and L1 counts as two faults, because the
    // count is of pins that failed and not of connections.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], json::parse(R"({"pin":"L0","chip_name":"ADBUS0","result":"tied","tied":["L1"]})"));
    EXPECT_EQ(rows[2], json::parse(R"({"result":"fail","pins":2,"faults":2})"));

    EXPECT_EQ(Run({"probe", "-d", "Clean"}).status, 0);
}

TEST_F(Cli, DriverFailuresAndSyncFaultsHaveTheirOwnStatus)
{
    // Mute opens but never answers the sync bytes, so it fails later than Broken, whose FT_OpenEx
    // already returns an error. The two get different statuses, 6 and 1.
    Use(sim::Bench().Ft232h("Mute").Mute().Ft232r("Uart").Ft232h("Broken").Fail("FT_OpenEx", FT_DEVICE_NOT_OPENED));
    const Result mute = Run({"get", "-d", "Mute"});
    EXPECT_EQ(mute.status, 6);
    EXPECT_EQ(mute.err, "pinvane-cli: MPSSE sync fault.\n");
    EXPECT_EQ(Run({"probe", "-d", "Uart"}).status, 0);  // its bit-bang port needs no MPSSE
    const Result broken = Run({"set", "-d", "Broken", "L0=1"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "pinvane-cli: FT_OpenEx : FT_DEVICE_NOT_OPENED (Sta=3)\n");
    // Device 0 is Mute: it had been opened when the sync failed, so this checks that the failing
    // path closes it again.
    EXPECT_FALSE(sim->Device(0).IsOpen());
}

TEST_F(Cli, UsageErrorsAreStatusTwo)
{
    Use(sim::Bench().Ft232h("Board"));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no verb given (detect, info, get, set, mon, run, probe, hold, release or capture)"},
        {{"blink"}, "unknown verb 'blink' (detect, info, get, set, mon, run, probe, hold, release or capture)"},
        {{"get", "--bogus"}, "unknown option '--bogus'"},
        {{"get", "--numeric", "-d"}, "--device needs a value"},
        {{"get", "-n", "3"}, "--num-events is an option of 'mon', not of 'get'"},
        {{"set"}, "set needs at least one PIN=VALUE"},
        {{"set", "L0"}, "'L0' is not PIN=VALUE"},
        {{"set", "--hold-period", "5x", "L0=1"},
         "invalid period '5x' for --hold-period (a number of ms, or with us, ms, s or m)"},
        {{"mon", "-n", "0"}, "invalid number of events '0'"},
        {{"mon", "-e", "up"}, "invalid edges 'up' (rising, falling or both)"},
        {{"detect", "-d", "0"}, "detect lists every device; it takes no --device"},
        {{"run"}, "run needs one script file, or - for standard input"},
        // An argument is quoted back without its control bytes: it goes to a terminal.
        {{"bl\x1b]2;owned\aink"},
         "unknown verb 'bl?]2;owned?ink' (detect, info, get, set, mon, run, probe, hold, release or capture)"},
        {{"get", "--\x1b[2J"}, "unknown option '--?[2J'"},
    };
    for (const auto& [args, error] : cases) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << error;
        // The first line alone is compared, because a usage error is followed by a hint to try
        // --help.
        EXPECT_EQ(Lines(r.err).front(), "pinvane-cli: " + error);
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({"--version"}).out, "pinvane-cli " PINVANE_VERSION_TEXT "\n");
}

// getopt_long's conventions, as libgpiod's tools have them, for every option of the table.
TEST(CliCommandLine, FollowsGetoptConventions)
{
    // "given" is keyed by the long name whichever form was typed. A flag has one empty string as
    // its value, and an option given twice keeps both values in order, as the last case shows.
    const struct {
        std::vector<std::string> args;
        std::string verb;
        std::vector<std::string> operands;
        std::map<std::string, std::vector<std::string>, std::less<>> given;
    } cases[] = {
        {{"mon", "--num-events=2", "L0"}, "mon", {"L0"}, {{"num-events", {"2"}}}},
        {{"mon", "--num-events", "2", "L0"}, "mon", {"L0"}, {{"num-events", {"2"}}}},
        {{"mon", "-n2"}, "mon", {}, {{"num-events", {"2"}}}},
        // Bundled flags, the last of them taking its value attached or from the next argument.
        {{"mon", "-In", "2"}, "mon", {}, {{"initial-state", {""}}, {"num-events", {"2"}}}},
        {{"mon", "-Ierising"}, "mon", {}, {{"initial-state", {""}}, {"edges", {"rising"}}}},
        // Options anywhere, before the verb too; "--" ends them; "-" is an operand.
        {{"-d", "0", "get", "L0", "--numeric"}, "get", {"L0"}, {{"device", {"0"}}, {"numeric", {""}}}},
        {{"get", "--", "--numeric", "-d"}, "get", {"--numeric", "-d"}, {}},
        {{"run", "-"}, "run", {"-"}, {}},
        // A value that looks like an option is the value.
        {{"-d", "--json", "info"}, "info", {}, {{"device", {"--json"}}}},
        {{"set", "-t", "10,0", "-t10ms", "L0=1"}, "set", {"L0=1"}, {{"toggle", {"10,0", "10ms"}}}},
    };
    for (const auto& c : cases) {
        const cli::Options o = cli::ParseOptions(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.verb, c.verb);
        EXPECT_EQ(o.operands, c.operands);
        EXPECT_EQ(o.given, c.given);
    }
    const cli::Options toggled = cli::ParseOptions({"set", "-t", "10,0", "-t", "5ms,1s", "L0=1"});
    EXPECT_EQ(toggled.MicrosList("toggle"), (std::vector<std::uint64_t>{5'000, 1'000'000}));  // the last counts
    // Asking for an option that the table does not have throws instead of answering "not given",
    // so a misspelt name in a verb can't pass unnoticed as an option left out.
    EXPECT_THROW(toggled.Has("tooggle"), std::logic_error);
    const cli::Options simulated = cli::ParseOptions({"--driver=sim", "get", "--simulate=bench.toml"});
    EXPECT_EQ(simulated.driver.name, "sim");
    EXPECT_EQ(simulated.driver.scenarioPath, "bench.toml");

    // In a bundle, the first letter that takes a value swallows the rest: in -Ien the value of -e
    // is "n" and "rising" is left as an operand. An unknown letter is reported by itself, as '-x'.
    // In a list of periods, just the faulty item is quoted.
    const std::pair<std::vector<std::string>, std::string> faults[] = {
        {{"get", "--json=yes"}, "--json takes no value"},
        {{"mon", "-Ix"}, "unknown option '-x'"},
        {{"mon", "-Ien", "rising"}, "invalid edges 'n' (rising, falling or both)"},  // the rest of -e... is its value
        {{"mon", "-I", "-n"}, "--num-events needs a value"},
        {{"set", "-t", "10,x", "L0=1"}, "invalid period 'x' for --toggle (a number of ms, or with us, ms, s or m)"},
        {{"--num-ev=2", "mon"}, "unknown option '--num-ev=2'"},  // no abbreviations: a new option breaks none
    };
    for (const auto& [args, error] : faults)
        EXPECT_EQ(cli::ParseOptions(args).error, error);
}

// -h and -v on every verb; the help of a verb is its own options, and every option the table gives it.
TEST_F(Cli, EveryVerbHasItsHelpAndTheVersion)
{
    // Walking the program's own tables means that a new verb or option is checked here without
    // touching the test.
    for (const cli::Verb& verb : cli::Verbs()) {
        SCOPED_TRACE(verb.name);
        const Result version = Run({verb.name, "-v"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "pinvane-cli " PINVANE_VERSION_TEXT "\n");
        const Result help = Run({verb.name, "-h"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(std::string("Usage: pinvane-cli ") + verb.name + " ")) << help.out;
        // Works in both directions: an option the verb takes has to be in its help, and one it
        // does not take must be absent. The two spaces mark where the names end, so an option is
        // not found merely as the beginning of a longer one.
        for (const cli::CliOption& option : cli::CliOptions())
            EXPECT_EQ(help.out.find(option.decl.Names() + "  ") != std::string::npos, option.TakenBy(verb.name))
                << option.decl.longName;
    }
    EXPECT_EQ(Run({"--help"}).out, cli::UsageText());
}

// Each name means one thing whatever the verb, so that options may stand before the verb.
TEST(CliDeclarations, NamesAreUniqueAndEveryVerbNamedExists)
{
    std::set<std::string> longNames;
    std::set<char> shortNames;
    for (const cli::CliOption& option : cli::CliOptions()) {
        // insert reports false in .second when the value is already there, so the second
        // declaration of a name fails and is printed.
        EXPECT_TRUE(longNames.insert(option.decl.longName).second) << option.decl.longName;
        // '\0' means that the option has no short name. Several options may share it, so it must
        // stay out of the uniqueness check.
        if (option.decl.shortName != '\0') {
            EXPECT_TRUE(shortNames.insert(option.decl.shortName).second) << option.decl.shortName;
        }
        EXPECT_FALSE(option.decl.help.empty()) << option.decl.longName;
        // The list of verbs is separated by spaces and may begin with '-', which is not part of
        // the first name and would make FindVerb miss it.
        std::istringstream verbs(option.verbs.starts_with('-') ? option.verbs.substr(1) : option.verbs);
        for (std::string verb; verbs >> verb;)
            EXPECT_NE(cli::FindVerb(verb), nullptr) << option.decl.longName << " names " << verb;
    }
    std::set<std::string> verbs;
    for (const cli::Verb& verb : cli::Verbs()) {
        EXPECT_TRUE(verbs.insert(verb.name).second) << verb.name;
        EXPECT_NE(verb.run, nullptr) << verb.name;
    }
}

TEST(CliDuration, ParsesLibgpiodPeriods)
{
    // A bare number is milliseconds, so "10" is 10,000 us. The last two overflow at different
    // places: twenty nines do not fit in 64 bits at all, while 18446744073709551615 does and
    // overflows when the seconds are multiplied by 1,000,000. Both must give no value rather than
    // a wrapped one.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"10", 10'000},
        {"10ms", 10'000},
        {"250us", 250},
        {"2s", 2'000'000},
        {"1m", 60'000'000},
        {"0", 0},
        {"", std::nullopt},
        {"ms", std::nullopt},
        {"5 ms", std::nullopt},
        {"-1", std::nullopt},
        {"3h", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"18446744073709551615s", std::nullopt},
    };
    for (const auto& [text, micros] : cases)
        EXPECT_EQ(cli::ParseDuration(text), micros) << text;
}

}  // namespace

namespace {

#ifndef _WIN32
// sigrok-cli's --show for a written file, and its samples of one channel as 0s and 1s.
std::string SigrokShow(const std::string& path)
{
    std::string out;
    // Standard error is merged into the output, so when the tool is missing or rejects the file,
    // its complaint appears in the message of the failing check. If the pipe can't be opened, the
    // result is empty.
    if (std::FILE* pipe = ::popen(("sigrok-cli -i '" + path + "' --show 2>&1").c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}
// Unlike SigrokShow, this picks the answer apart: it takes the lines that start with the channel's
// name and a colon, joins them, and keeps just the 0s and 1s, so separators between groups don't
// count as samples. An unknown channel gives an empty string.
std::string SigrokBits(const std::string& path, const std::string& channel)
{
    std::string out, bits;
    if (std::FILE* pipe = ::popen(("sigrok-cli -i '" + path + "' -O bits:width=0 -C " + channel + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    for (const std::string& line : Lines(out))
        if (line.starts_with(channel + ":"))
            for (const char ch : line.substr(channel.size() + 1))
                if (ch == '0' || ch == '1')
                    bits += ch;
    return bits;
}
#endif

}  // namespace

TEST_F(Cli, CaptureWritesWhatSigrokReadsWithTheNamesAskedAndSaysSo)
{
    Use(sim::Bench().Ft232h("Cap", "C1").TimedMpsse().SquareWaveNanos("GPIOL1", 20'000));
    // The ending is appended because capture chooses its file format by it.
    const std::string path = ScratchPath("pinvane-cli-capture").string() + ".sr";
    // Without libzip the build can't write .sr files, so the refusal is checked instead.
    // GTEST_SKIP returns from the test, and nothing below runs.
    if (!CCaptureFile::WritesSigrokSessions()) {
        const Result refused = Run({"capture", "-d", "Cap", "--samples", "10", "-o", path});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(": this build writes no .sr files (it was built without libzip); name it FILE.vcd"),
                  std::string::npos)
            << refused.err;
        GTEST_SKIP() << "built without libzip";
    }
    const Result r =
        Run({"capture", "-d", "Cap", "--rate", "100k", "--samples", "2000", "--names", "L1=clk", "L1", "H0", "-o", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The beginning and the end are compared separately because the time the host took stands
    // between them and differs from run to run. 2000 samples at 100,000 a second are 0.02 s on the
    // chip.
    EXPECT_TRUE(
        r.out.starts_with("captured 2000 samples of 2 pins at 100000 samples/s (0.02 s on the chip's clock; the host took "))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("), 0 gaps -> " + path + "\n")) << r.out;
    const Result j = Run({"capture", "-d", "Cap", "--period", "10us", "--duration", "5ms", "--json", "-o", path});
    ASSERT_EQ(j.status, 0) << j.err;
    const std::vector<json> summary = Objects(j.out);
    ASSERT_EQ(summary.size(), 1u);
    // A period of 10 us is the same rate as 100k, and 5 ms divided by 10 us gives 500 samples.
    EXPECT_EQ(summary[0]["samples"], 500);
    EXPECT_EQ(summary[0]["gaps"], 0);
    EXPECT_EQ(summary[0]["rate"], 100000.0);
#ifndef _WIN32
    // The JSON run wrote its 500 samples to the same path, so the named capture is made again
    // before the file is examined.
    Run({"capture", "-d", "Cap", "--rate", "100k", "--samples", "2000", "--names", "L1=clk", "L1", "H0", "-o", path});
    const std::string show = SigrokShow(path);
    EXPECT_NE(show.find("Samplerate: 100000"), std::string::npos) << show;
    // L1 appears under the name it was given, H0 keeps its own, and a further channel "gap"
    // follows the pins.
    EXPECT_NE(show.find("- clk: logic\n- GPIOH0: logic\n- gap: logic\n"), std::string::npos) << show;
    EXPECT_NE(show.find("Logic sample count: 2000"), std::string::npos) << show;
    // A 20 us square sampled every 10 us: 1010... or 0101..., not one slip in 2000.
    const std::string clk = SigrokBits(path, "clk");
    ASSERT_EQ(clk.size(), 2000u);
    for (std::size_t k = 1; k < clk.size(); ++k)
        ASSERT_NE(clk[k], clk[k - 1]) << k;
    // A sample after a gap would be marked with a 1. All zeros agree with the "0 gaps" that the
    // program reported.
    EXPECT_EQ(SigrokBits(path, "gap"), std::string(2000, '0'));
#endif
    std::filesystem::remove(path);
}

TEST_F(Cli, CaptureStartsAtTheTrigger)
{
    Use(sim::Bench().Ft232h("Cap", "C1").TimedMpsse().SquareWaveNanos("GPIOL1", 1'000'000));  // 0.5 ms high, 0.5 ms low
    const std::string path = ScratchPath("pinvane-cli-trigger").string() + ".vcd";
    const Result r = Run({"capture", "-d", "Cap", "--trigger", "L1=falling", "--samples", "100", "L1", "-o", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const VcdFile file = ReadVcd(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.timescale, "100 ns");  // a tenth of 1 us
    // The first sample is the first low after a high; 100 samples of 1 us stay low.
    ASSERT_EQ(file.changes.at("GPIOL1").size(), 1u);
    EXPECT_EQ(file.changes.at("GPIOL1")[0], (std::pair<std::uint64_t, char>{0, '0'}));
    std::filesystem::remove(path);
}

TEST_F(Cli, CaptureRefusesWhatItCannotDoBeforeOpening)
{
    Use(sim::Bench().Ft232h("Cap", "C1").TimedMpsse());
    const std::string path = ScratchPath("pinvane-cli-refused").string() + ".sr";
    // Each case has one fault and otherwise usable arguments. For 2M the period would be 0.5 us,
    // under the shortest possible 1 us, so the message names the highest rate, 1e+06.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"capture"}, "capture needs -o FILE (FILE.sr or FILE.vcd)"},
        {{"capture", "--rate", "1k", "--period", "1ms", "-o", path}, "capture takes --rate or --period, not both"},
        {{"capture", "--samples", "5", "--duration", "1s", "-o", path}, "capture takes --duration or --samples, not both"},
        {{"capture", "--rate", "fast", "-o", path}, "invalid rate 'fast' for --rate (samples a second: 100000, 100k, 1M)"},
        {{"capture", "--rate", "2M", "-o", path},
         "the shortest sample period is 1 us (two pin reads of 0.5 us), so at most 1e+06 samples/s"},
        {{"capture", "--trigger", "L1=up", "-o", path}, "--trigger takes PIN=rising, PIN=falling or PIN=both, not 'L1=up'"},
        {{"capture", "--names", "L1=s c l", "L1", "-o", path},
         "invalid name 's c l' for L1 (letters, digits, _ and -, at most 64)"},
        {{"capture", "--names", "L2=sda", "L1", "-o", path}, "--names names L2, which is not captured"},
        {{"capture", "-o", path + ".txt"}, path + ".txt: name it FILE.sr (a sigrok session, for PulseView) or FILE.vcd"},
        {{"capture", "--timescale", "3us", "-o", path},
         "--timescale takes 1, 10 or 100 of s, ms, us, ns or ps, such as 1us, not '3us'"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        // The line break is part of the comparison, so the message has to end there, while further
        // lines such as a usage hint are allowed.
        EXPECT_TRUE(r.err.starts_with("pinvane-cli: " + c.err + "\n")) << r.err;
        EXPECT_FALSE(sim->Device(0).IsOpen());
    }
    // No file is expected at this path. remove simply returns false when there is none, so it does
    // no harm after a passing run.
    std::filesystem::remove(path);
}
