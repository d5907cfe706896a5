// A byte stream of a known length read at any position: a file, an
// upstream reader, a DVD title's cells.
#pragma once

#include "platform/win/WinTypes.h"

class CByteSource {
public:
    virtual ~CByteSource() = default;
    virtual LONGLONG Size() = 0;
    // Reads exactly `length` bytes at the position (within the size).
    virtual HRESULT ReadBytes(LONGLONG position, LONG length, BYTE* buffer) = 0;
};
