// The media library's debug log: message operations format their text and
// write it to the program's trace at category 0x4 (written only when the
// trace settings ask for it); the log also keeps a list of text lines that
// its owner fills, reads and clears.
#pragma once

#include "platform/dshow/DShowInterfaces.h"
#include "platform/win/Sync.h"

#include <deque>
#include <optional>
#include <string>

class DSLibLog {
public:
    static constexpr DWORD kTraceCategory = 0x4;
    static constexpr std::size_t kLineBytes = 260;

    DSLibLog() = default;
    virtual ~DSLibLog() = default;
    DSLibLog(const DSLibLog&) = delete;
    DSLibLog& operator=(const DSLibLog&) = delete;

    // Formats into 512 bytes (longer text is cut).
    virtual void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends the text as UTF-8, cut to fit kLineBytes with its terminator.
    virtual void AddLine(const WCHAR* text);
    virtual void LogError(HRESULT hr);
    virtual int GetLineCount();
    // A copy of the line (lines go on changing on other threads); none when
    // the index is not below the count.
    virtual std::optional<std::string> GetLine(int index);
    virtual void ClearLines();
    virtual HRESULT LogWaveFormat(const WAVEFORMATEX* format);
    virtual HRESULT LogBitmapHeader(const BITMAPINFOHEADER* header);
    virtual HRESULT LogVideoInfo(const VIDEOINFOHEADER* info);
    virtual HRESULT LogVideoInfo2(const VIDEOINFOHEADER2* info);
    virtual HRESULT LogMediaType(const AM_MEDIA_TYPE* mt);
    virtual HRESULT LogPinMediaType(IPin* pin);

    // The text of a bitmap compression value, as the dumps write it.
    static std::string CompressionText(DWORD compression);

private:
    void LogRectsAndRates(const RECT& source, const RECT& target, DWORD bitRate, DWORD errorRate,
                          REFERENCE_TIME timePerFrame);

    CCriticalSection m_lock;
    std::deque<std::string> m_lines;
};
