/*
 * Turns library error numbers into text and media types into the data rate of single speed.
 */
#include "vrx/discdevice/DravixWrap.h"

namespace Dravix {

std::string ErrorNumberText(int en) {
    const char* name = Dravix_ErrorName(en);
    if (!name) return std::to_string(en) + ": <unknown EN>";
    return std::string(name) + ": " + Dravix_ErrorText(en);
}

double GetSpeedFactor(int mediaType) {
    switch (mediaType) {
    case 4: case 5: case 6: case 7: case 8: case 9: case 13: case 14: case 20: case 21:
        return 1385.0;
    // An unlisted type, such as 3 or 10, counts as CD.
    default:
        return 176.4;
    }
}

}  // namespace Dravix
