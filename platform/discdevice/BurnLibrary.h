// libburn and libisofs set up once per process, quietly; their messages are
// collected for the error text of the failing call.
#pragma once

#include <libburn/libburn.h>

#include <string>

namespace BurnLibrary {

// Initialises libburn and libisofs on first use; false when libburn fails.
bool Init();
// The queued libburn messages of severity SORRY and above, joined; empty
// when none. osErrno, when given, receives the last system error number a
// message carried (0 when none did).
std::string TakeMessages(int* osErrno = nullptr);
// The text libisofs gives its error code.
std::string IsoErrorText(int code);

}  // namespace BurnLibrary
