// WAV: a RIFF WAVE file of 16-bit PCM; the header's sizes are written at
// the start as for an empty file and patched when the file is finished.
#include "platform/filters/WaveFileWriter.h"

#include "platform/dshow/DShowGuids.h"

#include <cstring>

namespace {

void PutLe32(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = BYTE(value >> (8 * i));
}

} // namespace

bool WaveFileWriter::Accepts(const AM_MEDIA_TYPE& mt) const
{
    const WAVEFORMATEX* wf = WaveFormatOf(mt);
    return wf && wf->wFormatTag == WAVE_FORMAT_PCM && wf->wBitsPerSample == 16 && wf->nChannels > 0 &&
           wf->nSamplesPerSec > 0;
}

HRESULT WaveFileWriter::Begin(const AM_MEDIA_TYPE& mt, const MediaTags&)
{
    std::memcpy(&m_format, mt.pbFormat, sizeof(WAVEFORMATEX));
    m_format.cbSize = 0;
    return Put(Header(0).data(), kHeaderBytes);
}

HRESULT WaveFileWriter::Write(const BYTE* data, std::size_t size, LONGLONG)
{
    m_dataBytes += size;
    return Put(data, size);
}

HRESULT WaveFileWriter::Complete()
{
    // A RIFF size is 32 bits: data beyond 4 GB keeps the largest whole-frame size.
    std::size_t frame = m_format.nBlockAlign ? m_format.nBlockAlign : 1;
    ULONGLONG limit = (0xFFFFFFFFull - kHeaderBytes) / frame * frame;
    return PutAt(0, Header(DWORD(std::min<ULONGLONG>(m_dataBytes, limit))).data(), kHeaderBytes);
}

std::array<BYTE, WaveFileWriter::kHeaderBytes> WaveFileWriter::Header(DWORD dataBytes) const
{
    std::array<BYTE, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    PutLe32(&h[4], 36 + dataBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe32(&h[16], 16);
    std::memcpy(&h[20], &m_format, 16); // the PCM WAVEFORMAT without its extra size
    std::memcpy(&h[36], "data", 4);
    PutLe32(&h[40], dataBytes);
    return h;
}
