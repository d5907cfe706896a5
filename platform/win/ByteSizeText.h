// The system's short byte-size text (StrFormatByteSize64): "532 bytes",
// then three significant digits, cut rather than rounded, in the largest
// unit of 1,024 that keeps the number below 1,000: "1.30 KB", "22.9 KB",
// "2.28 MB", "0.99 MB". The decimal separator is the user's locale's.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

std::string StrFormatByteSize64(LONGLONG size);
