#include "Scenario.h"

namespace sim {

Bench DefaultScenario()
{
    // The loopback device sorts first, so the window picks it by default.
    Bench bench;
    bench.Ft232h("Pinvane Sim FT232H loopback", "PVSIM01").Loopback();
    bench.Ft2232h("Pinvane Sim Two-port FT2232H", "PVSIM02");
    bench.Ft232r("Pinvane Sim FT232R without MPSSE", "PVSIM03");
    return bench;
}

} // namespace sim
