// The wave parser ({D51BD5A1-...}): reads RIFF WAVE, AU and AIFF files
// through the upstream IAsyncReader and offers their audio on one output
// pin with the file's WAVEFORMATEX (big-endian and signed 8-bit PCM leave as
// little-endian, unsigned 8-bit PCM), its duration and seeking, and the
// RIFF INFO texts of a WAVE file as content texts.
#pragma once

#include "platform/dshow/MediaContent.h"
#include "platform/dshow/PullParser.h"

// Where a file's audio lies and how its samples are turned into the output's.
struct WaveLayout {
    CMediaType type;
    LONGLONG dataStart = 0;
    LONGLONG dataLength = 0; // no more than the file holds
    double bytesPerSecond = 0; // of the data: the sample count of a "fact" chunk outweighs the header's rate
    int swapBytes = 0;       // bytes of each big-endian sample, 0 for none
    bool flipSign = false;   // signed 8-bit samples
    ContentTexts texts;      // of a WAVE file's LIST "INFO" chunk
};

namespace dshow {
// Parses the header of a WAVE, AU or AIFF stream (by its subtype).
// VFW_E_INVALID_FILE_FORMAT for a header that cannot be used.
HRESULT ParseWaveHeader(IAsyncReader* reader, REFGUID subtype, WaveLayout* layout);
} // namespace dshow

class CWaveParser : public CPullParser, public CMediaContentTexts {
public:
    explicit CWaveParser(IUnknown* outer = nullptr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    HRESULT CheckStream(const CMediaType* mt) override;
    HRESULT Open(IAsyncReader* reader, Outputs* outputs) override;
    void Close() override;

private:
    class Stream;
    ComPtr<IAsyncReader> m_reader;
    WaveLayout m_layout;
};
