// Which MP3 encoders the program has: the two ACM codecs of the Windows
// build never exist here (both flags stay FALSE); "lame_enc.dll found"
// means the LAME library (libmp3lame.so.0) loads.
#pragma once

#include "platform/win/WinTypes.h"

class Mp3CodecProbe {
public:
    Mp3CodecProbe();
    ~Mp3CodecProbe();
    Mp3CodecProbe(const Mp3CodecProbe&) = delete;
    Mp3CodecProbe& operator=(const Mp3CodecProbe&) = delete;

    BOOL HasEncoder() const { return m_bL3CodecpOpened || m_bLameFound; }

    BOOL m_bL3CodecpOpened = FALSE;
    BOOL m_bL3CodecaOpened = FALSE;
    BOOL m_bLameFound = FALSE;

private:
    void* m_hLame = nullptr;
};
