#include "Scenario.h"

namespace sim {

Bench DefaultScenario()
{
    // Short, as real chips' descriptions are, so that the closed list shows them whole; the
    // numbers follow the serials, and the loopback device sorts first, so the window picks it.
    Bench bench;
    bench.Ft232h("Sim 1 FT232H loop", "PVSIM01").Loopback();
    bench.Ft2232h("Sim 2 FT2232H", "PVSIM02");
    // Its EEPROM sets CBUS0-1 up as I/O and CBUS2-4 as the LEDs and SLEEP#, as on many adapters.
    bench.Ft232r("Sim 3 FT232R", "PVSIM03").EepromPreset("typical");
    bench.Ft4232h("Sim 4 FT4232H", "PVSIM04");
    return bench;
}

}  // namespace sim
