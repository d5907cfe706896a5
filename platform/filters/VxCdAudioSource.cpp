/*
 * Presents a span of CD sectors as one flat WAVE byte stream: a header built in memory, then
 * sectors read on demand. Load opens the disc and creates the output pin, whose reads come back
 * into the filter through CPullBytes. A selection made in the base class becomes the served span
 * only in ApplySelection, which Load, Apply and a successful connection check call. The span, the
 * header and the sector cache share m_readMutex; where m_lock is needed too, it is taken first.
 */
#include "platform/filters/VxCdAudioSource.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/filters/CdAudioDisc.h"
#include "platform/filters/DiscSourceBase.h"
#include "platform/filters/ModuleServer.h"
#include "platform/win/WideText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr LONG kHeaderBytes = 44;
constexpr int kReadSectors = 27; // about 64 KB a read

// Writes the lowest byte first, whatever the host's byte order: 44100 (0xAC44) in four bytes
// becomes 44 AC 00 00.
void PutLe(BYTE* at, DWORD value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = BYTE(value >> (8 * i));
}

// The 44-byte header of a CD-audio WAVE file of the given data size.
void MakeWaveHeader(DWORD dataBytes, BYTE* header)
{
    std::memcpy(header, "RIFF\0\0\0\0WAVEfmt ", 16);
    // The RIFF size leaves out its own eight bytes, hence 44 - 8 = 36 on top of the data. One
    // sector of 2352 bytes gives 2388.
    PutLe(header + 4, dataBytes + 36, 4);
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2);              // PCM
    PutLe(header + 22, 2, 2);              // channels
    PutLe(header + 24, 44100, 4);          // sample rate
    PutLe(header + 28, 44100 * 4, 4);      // bytes a second
    PutLe(header + 32, 4, 2);              // block
    PutLe(header + 34, 16, 2);             // bits
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, dataBytes, 4);
}

REFERENCE_TIME DurationOf(long sectors)
{
    // Widened to 64 bits and multiplied before dividing, so nothing overflows and fractions of a
    // second survive: 75 sectors give 10,000,000 units, one sector 133,333.
    return REFERENCE_TIME(sectors) * kUnitsPerSecond / CCdAudioDisc::kSectorsPerSecond;
}

class CCdOutputPin;

// The byte-source side is a private base, so the filter itself has to hand it out, as Load does
// for the pin.
class CVxCdAudioSource : public CDiscSourceBase, private CPullBytes {
public:
    CVxCdAudioSource();
    ~CVxCdAudioSource() override;

    int GetPinCount() override { return m_pin ? 1 : 0; }
    CBasePin* GetPin(int index) override;

    HRESULT Load(const WCHAR* fileName, const AM_MEDIA_TYPE* mt) override;

    HRESULT Apply() override;

    // The pin connects: the pending selection becomes the served one.
    void ApplySelection();

private:
    LONG TitleCount() override { return 1; }
    LONG ChapterCount(LONG) override { return LONG(m_disc.Tracks().size()); }
    REFERENCE_TIME TitleDuration(LONG) override;
    REFERENCE_TIME ChapterDuration(LONG, LONG chapter) override;
    LONG AudioStreamCount(LONG) override { return 1; }
    void FillAudioRecord(LONG, LONG, DiscAudioRecord* record) override;
    std::pair<int, std::string> ChapterLabel(LONG, LONG chapter) override;

    LONGLONG Size() override;
    const CMediaType& StreamType() override { return m_type; }
    HRESULT ReadBytes(LONGLONG position, LONG length, BYTE* buffer) override;
    HRESULT ReadSectors(long first, long count, LONG skip, LONG length, BYTE* buffer);

    CCdAudioDisc m_disc;
    CMediaType m_type;
    std::unique_ptr<CCdOutputPin> m_pin;
    std::mutex m_readMutex;        // guards what follows, and the disc's reads
    long m_first = 0, m_sectors = 0; // the served span
    BYTE m_header[kHeaderBytes];
    std::vector<BYTE> m_cache; // the sectors read last, from m_cacheFirst
    // -1 means that m_cache holds nothing usable.
    long m_cacheFirst = -1;
};

class CCdOutputPin : public CAsyncOutputPin {
public:
    CCdOutputPin(CVxCdAudioSource* source, CPullBytes* bytes) : CAsyncOutputPin(source, bytes), m_source(source) {}
    HRESULT CheckConnect(IPin* pin) override
    {
        HRESULT hr = CAsyncOutputPin::CheckConnect(pin);
        // Applied before the connection goes on, so the connecting filter reads the header and
        // size of the new span. A refused pin leaves the served span as it was.
        if (SUCCEEDED(hr))
            m_source->ApplySelection();
        return hr;
    }

private:
    CVxCdAudioSource* m_source;
};

CVxCdAudioSource::CVxCdAudioSource() : CDiscSourceBase(CLSID_VxCdAudioSource)
{
    m_type.SetType(MEDIATYPE_Stream);
    m_type.SetSubtype(MEDIASUBTYPE_WAVE);
    m_type.SetFormatType(FORMAT_None);
}

CVxCdAudioSource::~CVxCdAudioSource()
{
    // m_readMutex and the cache are declared after m_pin and would be destroyed before it;
    // dropping the pin here ends it while all that its reads use still exists.
    m_pin.reset();
}

CBasePin* CVxCdAudioSource::GetPin(int index)
{
    return index == 0 ? m_pin.get() : nullptr;
}

HRESULT CVxCdAudioSource::Load(const WCHAR* fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // The pin doubles as the mark of a loaded disc: a second Load is refused, while one whose Open
    // failed may be repeated.
    if (m_pin)
        return E_UNEXPECTED;
    HRESULT hr = m_disc.Open(ToNarrowText(fileName));
    if (FAILED(hr))
        return hr;
    Loaded(fileName);
    m_pin = std::make_unique<CCdOutputPin>(this, static_cast<CPullBytes*>(this));
    ApplySelection();
    return S_OK;
}

REFERENCE_TIME CVxCdAudioSource::TitleDuration(LONG)
{
    // Track ends are inclusive, hence the + 1. Any gaps between tracks count, as they do in the
    // span served for the whole disc.
    return DurationOf(m_disc.Tracks().back().last + 1 - m_disc.Tracks().front().first);
}

REFERENCE_TIME CVxCdAudioSource::ChapterDuration(LONG, LONG chapter)
{
    const CCdAudioDisc::Track& track = m_disc.Tracks()[std::size_t(chapter)];
    return DurationOf(track.last + 1 - track.first);
}

void CVxCdAudioSource::FillAudioRecord(LONG, LONG, DiscAudioRecord* record)
{
    record->sampleRate = 44100;
    record->bitsPerSample = 16;
    discsource::CopyText("CD audio", record->name, sizeof(record->name));
    record->format = kDiscAudioPcm;
    record->channels = 2;
}

std::pair<int, std::string> CVxCdAudioSource::ChapterLabel(LONG, LONG chapter)
{
    const CCdAudioDisc::Track& track = m_disc.Tracks()[std::size_t(chapter)];
    return {track.number, track.title};
}

HRESULT CVxCdAudioSource::Apply()
{
    {
        CAutoLock lock(m_lock);
        if (!m_pin)
            return E_UNEXPECTED;
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        ApplySelection();
    }
    // The new span changes the header and the size, so a connected reader has to connect again to
    // see them. The lock is released first, so the graph doesn't run its reconnection under it.
    return m_pin->IsConnected() ? ReconnectInGraph(m_pin.get()) : S_OK;
}

void CVxCdAudioSource::ApplySelection()
{
    // Load and Apply already hold m_lock here, so it has to be recursive; the connection check
    // comes without it.
    CAutoLock lock(m_lock);
    const auto& tracks = m_disc.Tracks();
    LONG chapter = SelectedChapter();
    long first = chapter == kWholeTitle ? tracks.front().first : tracks[std::size_t(chapter)].first;
    long last = chapter == kWholeTitle ? tracks.back().last : tracks[std::size_t(chapter)].last;
    std::lock_guard<std::mutex> read(m_readMutex);
    m_first = first;
    // A track from sector 0 to 14999 gives 15000 sectors, 35,280,000 data bytes. Even 99 minutes
    // come to about 1.05 billion bytes, which fits the header's 32-bit sizes.
    m_sectors = last + 1 - first;
    MakeWaveHeader(DWORD(m_sectors) * CCdAudioDisc::kSectorBytes, m_header);
}

LONGLONG CVxCdAudioSource::Size()
{
    std::lock_guard<std::mutex> read(m_readMutex);
    return kHeaderBytes + LONGLONG(m_sectors) * CCdAudioDisc::kSectorBytes;
}

// Copies from the header first, then from the cache, refilling it as the read moves on. Nothing is
// clamped here: the caller must keep position + length within Size().
HRESULT CVxCdAudioSource::ReadBytes(LONGLONG position, LONG length, BYTE* buffer)
{
    std::lock_guard<std::mutex> read(m_readMutex);
    if (position < kHeaderBytes) {
        LONG n = std::min<LONG>(length, LONG(kHeaderBytes - position));
        std::memcpy(buffer, m_header + position, std::size_t(n));
        position += n;
        buffer += n;
        length -= n;
    }
    while (length > 0) {
        // Position 5000 is data offset 4956, which lies in the span's third sector (m_first + 2)
        // with 252 bytes to skip.
        LONGLONG offset = position - kHeaderBytes;
        long sector = m_first + long(offset / CCdAudioDisc::kSectorBytes);
        LONG skip = LONG(offset % CCdAudioDisc::kSectorBytes);
        long cached = m_cacheFirst < 0 ? 0 : long(m_cache.size() / CCdAudioDisc::kSectorBytes);
        // The cache is keyed by absolute disc sector, so it stays valid when the selection
        // changes. With m_cacheFirst at -1 and nothing cached, every sector is a miss.
        if (sector < m_cacheFirst || sector >= m_cacheFirst + cached) {
            // Shortened near the end, so no sector past the served span is read.
            long count = std::min<long>(kReadSectors, m_first + m_sectors - sector);
            m_cache.resize(std::size_t(count) * CCdAudioDisc::kSectorBytes);
            // Marked empty before the read, so that a failure can't leave half-filled data looking
            // like cached sectors.
            m_cacheFirst = -1;
            HRESULT hr = m_disc.Read(sector, int(count), m_cache.data());
            if (FAILED(hr))
                return hr;
            m_cacheFirst = sector;
        }
        std::size_t from = std::size_t(sector - m_cacheFirst) * CCdAudioDisc::kSectorBytes + std::size_t(skip);
        // Limited to what the cache holds; a longer request goes round the loop again with the
        // next sector.
        LONG n = LONG(std::min<std::size_t>(std::size_t(length), m_cache.size() - from));
        std::memcpy(buffer, m_cache.data() + from, std::size_t(n));
        position += n;
        buffer += n;
        length -= n;
    }
    return S_OK;
}

} // namespace

HRESULT CreateVxCdAudioSource(REFIID iid, void** out)
{
    return CreateInstanceOf(new module::CModuleObject<CVxCdAudioSource>(), iid, out);
}

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    return clsid == CLSID_VxCdAudioSource ? CreateVxCdAudioSource(iid, out) : CLASS_E_CLASSNOTAVAILABLE;
}

bool MayUnload()
{
    return true;
}

} // namespace module
