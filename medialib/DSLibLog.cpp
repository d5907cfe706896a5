/*
 * Formats messages, error codes and DirectShow media types into trace text, and separately keeps a
 * list of lines that the trace path neither reads nor fills. LogError and the dumps send their
 * text through Log. LogPinMediaType fetches a pin's connection type for LogMediaType, which picks
 * the wave or video dump by format type, and both video dumps end in LogBitmapHeader. One lock
 * guards the list and also spans each dump, so dumps from two threads do not mix. Nested dumps
 * take that lock again on the same thread, so it has to stay re-entrant.
 */
#include "medialib/DSLibLog.h"

#include "platform/com/GuidText.h"
#include "platform/dshow/MediaType.h"
#include "platform/win/ErrorText.h"
#include "platform/win/WideText.h"
#include "vrx/VRXTrace.h"

#include <cstdarg>
#include <cstdio>

void DSLibLog::Log(const char* format, ...)
{
    // The buffer holds 511 characters and the terminator. The newline is added only in the trace
    // call, so a cut message still ends its line, and passing the text through "%s" keeps percent
    // signs in it from being read as format directives.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    theTrace.Trace(kTraceCategory, "%s\n", text);
}

void DSLibLog::AddLine(const WCHAR* text)
{
    std::string line = ToNarrowText(text);
    if (line.size() >= kLineBytes) {
        // The byte at cut is the first one dropped. If it is a UTF-8 continuation byte (10xxxxxx),
        // the cut lies inside a character and moves back to its lead byte. With a three-byte
        // character at 258 to 260, cut goes from 259 to 258 and the whole character is left out.
        std::size_t cut = kLineBytes - 1;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut; // never split a character
        line.resize(cut);
    }
    // Conversion and cutting are finished by now, so the lock is held only for the append.
    CAutoLock lock(m_lock);
    m_lines.push_back(std::move(line));
}

void DSLibLog::LogError(HRESULT hr)
{
    // A code the system has no text for still gets a description, built from its hex value.
    std::string text = GetSystemErrorText(hr);
    if (text.empty()) {
        char unknown[32];
        std::snprintf(unknown, sizeof(unknown), "Unknown Error: 0x%2x", static_cast<unsigned>(hr));
        text = unknown;
    }
    Log("Error[0x%x], desc.[%s].", static_cast<unsigned>(hr), text.c_str());
}

// The count can be out of date once the lock is released, so a loop over the lines must still
// handle an empty result from GetLine.
int DSLibLog::GetLineCount()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_lines.size());
}

std::optional<std::string> DSLibLog::GetLine(int index)
{
    CAutoLock lock(m_lock);
    // The negative test comes first, because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= m_lines.size())
        return std::nullopt;
    return m_lines[static_cast<std::size_t>(index)];
}

void DSLibLog::ClearLines()
{
    CAutoLock lock(m_lock);
    m_lines.clear();
}

HRESULT DSLibLog::LogWaveFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    CAutoLock lock(m_lock);
    Log("  wFormatTag: 0x%04x", format->wFormatTag);
    Log("  nChannels: %u", format->nChannels);
    Log("  nSamplesPerSec: %u", format->nSamplesPerSec);
    Log("  wBitsPerSample: %u", format->wBitsPerSample);
    return S_OK;
}

// Values 1 to 3 are the numeric bitmap compressions and get fixed names. Others are read as four
// characters, low byte first, with zero bytes skipped: 0x31564944 gives "DIV1", and 0 (plain RGB)
// gives an empty text.
std::string DSLibLog::CompressionText(DWORD compression)
{
    switch (compression) {
    case 1:
        return "RLE8";
    case 2:
        return "RLE4";
    case 3:
        return "BITF";
    default:
        break;
    }
    std::string text;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((compression >> (8 * i)) & 0xFF);
        if (c)
            text += c;
    }
    return text;
}

HRESULT DSLibLog::LogBitmapHeader(const BITMAPINFOHEADER* h)
{
    if (!h)
        return E_POINTER;
    CAutoLock lock(m_lock);
    Log("  biSize: %u, biWidth: %d, biHeight: %d", h->biSize, h->biWidth, h->biHeight);
    Log("  biPlanes: %u, biBitCount: %u", h->biPlanes, h->biBitCount);
    Log("  biCompression: 0x%08x '%s'", h->biCompression, CompressionText(h->biCompression).c_str());
    Log("  biSizeImage: %u", h->biSizeImage);
    Log("  biXPelsPerMeter: %d, biYPelsPerMeter: %d", h->biXPelsPerMeter, h->biYPelsPerMeter);
    Log("  biClrUsed: %u, biClrImportant: %u", h->biClrUsed, h->biClrImportant);
    return S_OK;
}

// Takes no lock itself; both callers already hold it. The frame time is in 100 ns units, so 400000
// means 25 frames per second.
void DSLibLog::LogRectsAndRates(const RECT& s, const RECT& t, DWORD bitRate, DWORD errorRate,
                                REFERENCE_TIME timePerFrame)
{
    Log("  rcSource: %d,%d,%d,%d", s.left, s.top, s.right, s.bottom);
    Log("  rcTarget: %d,%d,%d,%d", t.left, t.top, t.right, t.bottom);
    Log("  dwBitRate: %u, dwBitErrorRate: %u", bitRate, errorRate);
    Log("  AvgTimePerFrame: %lld", static_cast<long long>(timePerFrame));
}

HRESULT DSLibLog::LogVideoInfo(const VIDEOINFOHEADER* v)
{
    if (!v)
        return E_POINTER;
    CAutoLock lock(m_lock);
    LogRectsAndRates(v->rcSource, v->rcTarget, v->dwBitRate, v->dwBitErrorRate, v->AvgTimePerFrame);
    return LogBitmapHeader(&v->bmiHeader);
}

HRESULT DSLibLog::LogVideoInfo2(const VIDEOINFOHEADER2* v)
{
    if (!v)
        return E_POINTER;
    CAutoLock lock(m_lock);
    LogRectsAndRates(v->rcSource, v->rcTarget, v->dwBitRate, v->dwBitErrorRate, v->AvgTimePerFrame);
    Log("  dwInterlaceFlags: 0x%x, dwCopyProtectFlags: 0x%x", v->dwInterlaceFlags, v->dwCopyProtectFlags);
    Log("  aspect ratio: %u:%u", v->dwPictAspectRatioX, v->dwPictAspectRatioY);
    return LogBitmapHeader(&v->bmiHeader);
}

HRESULT DSLibLog::LogMediaType(const AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return E_POINTER;
    CAutoLock lock(m_lock);
    Log("majortype: %s", GuidToText(mt->majortype).c_str());
    Log("subtype: %s", GuidToText(mt->subtype).c_str());
    Log("bFixedSizeSamples: %d, bTemporalCompression: %d", mt->bFixedSizeSamples, mt->bTemporalCompression);
    Log("lSampleSize: %u", mt->lSampleSize);
    Log("formattype: %s", GuidToText(mt->formattype).c_str());
    // The two bytes subtracted are the trailing cbSize field, which a 16-byte PCM format lacks and
    // LogWaveFormat does not read. Each size test must precede its cast, or a short format block
    // would be read past its end. A format that matches no branch still counts as logged.
    if (mt->formattype == FORMAT_WaveFormatEx && mt->cbFormat >= sizeof(WAVEFORMATEX) - 2)
        return LogWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat));
    if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
        return LogVideoInfo(reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat));
    if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= sizeof(VIDEOINFOHEADER2))
        return LogVideoInfo2(reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat));
    return S_OK;
}

HRESULT DSLibLog::LogPinMediaType(IPin* pin)
{
    if (!pin)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = pin->ConnectionMediaType(&mt);
    // A pin without a connection fails in the call above, and that code is returned with nothing
    // logged.
    return FAILED(hr) ? hr : LogMediaType(&mt);
}
