// The program's layer over the disc-device library: the error-number texts
// and speed factors, with the wrapper's types (each in its own header):
// device addresses, the receiver of the library's events, the abort context
// of a task and the track list of the disc-at-once writers.
#pragma once

#include "platform/discdevice/Dravix.h"
#include "vrx/discdevice/AbortContext.h"
#include "vrx/discdevice/CallbackObject.h"
#include "vrx/discdevice/DeviceAddress.h"
#include "vrx/discdevice/ProtectedObj.h"
#include "vrx/discdevice/TrackList.h"

#include <string>

namespace Dravix {

// "NAME: text" for a listed error number, else "N: <unknown EN>".
std::string ErrorNumberText(int en);

// KB/s of single speed: 1385 for DVD media, 176.4 for CD media.
double GetSpeedFactor(int mediaType);

}  // namespace Dravix
