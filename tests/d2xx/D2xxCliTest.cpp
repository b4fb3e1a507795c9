// pinvane-cli over the stand-in library: the ports that need the pin read and the EEPROM read
// work where the library has them, and where it lacks them only what needs them fails, naming
// the missing call; the MPSSE ports work either way.
#include "StandInFixture.h"

#include "cli/Cli.h"
#include "driver/d2xx/D2xxLibrary.h"

#include <sstream>

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunCliOn(IFtDriver& driver, std::vector<std::string> args)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunCli(args, in, out, err, &driver);
    return {status, out.str(), err.str()};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(D2xxStandIn, BitBangPinsAndTheEepromThroughTheLibrary)
{
    const Result get = RunCliOn(*m_loaded, {"get", "--numeric", "-d", "Sim 3 FT232R"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "1 1 1 1 1 1 1 1\n");
    // FT_ReadEE word by word: the default bench's FT232R EEPROM, CBUS0-1 I/O.
    const Result eeprom = RunCliOn(*m_loaded, {"info", "--eeprom", "--cbus", "-d", "Sim 3 FT232R"});
    EXPECT_EQ(eeprom.status, 0) << eeprom.err;
    EXPECT_TRUE(Has(eeprom.out, "EEPROM 128 bytes, checksum good:\n\tCBUS0: IOMODE")) << eeprom.out;
    const Result set = RunCliOn(*m_loaded, {"set", "--cbus", "--hold-period=0", "-d", "Sim 3 FT232R", "CBUS1=0"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(RunCliOn(*m_loaded, {"set", "--cbus", "--hold-period=0", "-d", "Sim 3 FT232R", "CBUS2=0"}).status, 2);
    EXPECT_EQ(StandInForeignHandles(), 0u);
}

TEST_F(D2xxPortless, OnlyWhatNeedsAMissingCallFailsAndItNamesTheCall)
{
    // The MPSSE needs neither.
    const Result get = RunCliOn(*m_loaded, {"get", "--numeric", "-d", "Sim 1 FT232H loop", "L0", "H0"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "1 1\n");
    EXPECT_EQ(RunCliOn(*m_loaded, {"info", "-d", "Sim 3 FT232R"}).status, 0);

    const std::string lib = d2xx::CD2xxLibrary::FileName();
    const Result bitBang = RunCliOn(*m_loaded, {"get", "-d", "Sim 3 FT232R"});
    EXPECT_EQ(bitBang.status, 1);
    EXPECT_EQ(bitBang.out, "");
    EXPECT_EQ(bitBang.err, "pinvane-cli: " + lib +
                               " has no FT_GetBitMode: the ports other than the MPSSE cannot read their pins through it\n"
                               "  (the MPSSE ports work without it)\n"
                               "pinvane-cli: FT_GetBitMode : FT_NOT_SUPPORTED (Sta=17)\n");
    const Result eeprom = RunCliOn(*m_loaded, {"info", "--eeprom", "-d", "Sim 3 FT232R"});
    EXPECT_EQ(eeprom.status, 1);
    EXPECT_EQ(eeprom.out, "");  // no report that could pass for a blank EEPROM
    EXPECT_EQ(eeprom.err, "pinvane-cli: " + lib +
                              " has no FT_ReadEE: the EEPROM cannot be read through it\n"
                              "  (the MPSSE ports work without it)\n"
                              "pinvane-cli: FT_ReadEE : FT_NOT_SUPPORTED (Sta=17)\n");
    // Without the EEPROM no CBUS pin is known to be I/O: none is driven, and the message says why.
    const Result cbus = RunCliOn(*m_loaded, {"set", "--cbus", "--hold-period=0", "-d", "Sim 3 FT232R", "CBUS0=1"});
    EXPECT_EQ(cbus.status, 2);
    EXPECT_TRUE(Has(cbus.err, "CBUS0 cannot be driven: only the pins the EEPROM sets up as I/O drive in CBUS bit-bang, "
                              "and the EEPROM could not be read (FT_ReadEE : FT_NOT_SUPPORTED (Sta=17))\n"))
        << cbus.err;
    EXPECT_EQ(StandInForeignHandles(), 0u);
}
