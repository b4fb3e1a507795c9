/*
 * Looks for the optional details interface on the current driver and asks it about one listed
 * device.
 */
#include "ListedDetails.h"

#include "FtDriver.h"

FtListedDetails ListedDetailsOf(std::int32_t index)
{
    FtListedDetails details;
    auto* teller = dynamic_cast<IFtListedDetails*>(&FtDriver());
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    if (teller == nullptr || index < 0 || !teller->ListedDetails(static_cast<std::uint32_t>(index), details))
        return {};
    return details;
}
