/*
 * Produces, passes on and measures a predictable tone for graph tests. The source's stream copies
 * a precomputed table into each sample and stamps it with times derived from a frame counter; the
 * transform counts samples and can inject a failure, and its subclass turns the raw label into
 * PCM. The sink totals bytes and samples and notes breaks in the time stamps. Counters and the
 * gate may be used from a thread other than the streaming one, hence the atomics and mutexes.
 */
#include "support/SyntheticFilters.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>

namespace synthetic {

class CToneSource::Stream : public CSourceStream {
public:
    Stream(CToneSource* filter, const ToneSettings& settings) : CSourceStream(filter, u"Out"), m_settings(settings)
    {
        m_blockAlign = static_cast<LONG>(settings.channels) * 2;
        const std::size_t second = static_cast<std::size_t>(settings.samplesPerSec) * settings.channels;
        m_table.resize(second * static_cast<std::size_t>(std::max(1, settings.tableSeconds)));
        for (std::size_t i = 0; i < second; ++i) {
            // The integer division gives all channels of a frame the same value. A second holds
            // exactly 1000 cycles, so the table can repeat without a jump.
            double t = static_cast<double>(i / settings.channels) / settings.samplesPerSec;
            m_table[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1000 * t));
        }
        for (std::size_t at = second; at < m_table.size(); at += second)
            std::memcpy(m_table.data() + at, m_table.data(), second * sizeof(std::int16_t));
        // A duration of kUnitsPerSecond at 44100 Hz gives 44100 frames.
        m_totalFrames = settings.duration * settings.samplesPerSec / kUnitsPerSecond;
    }

    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        CMediaType mine;
        GetMediaType(0, &mine);
        return *mt == mine ? S_OK : S_FALSE;
    }

    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = MakePcmMediaType(m_settings.channels, m_settings.samplesPerSec, 16);
        // Only the label differs; the samples stay 16-bit PCM.
        if (m_settings.raw)
            mt->SetSubtype(MEDIASUBTYPE_RawTone);
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        // The other side's wishes are ignored; the settings alone decide count and size, with
        // 16-byte alignment and no prefix.
        ALLOCATOR_PROPERTIES wanted{m_settings.bufferCount, m_settings.bufferBytes, 16, 0}, actual;
        return allocator->SetProperties(&wanted, &actual);
    }

    void OnRestart(REFERENCE_TIME start) override
    {
        m_frame = start * m_settings.samplesPerSec / kUnitsPerSecond;
        // Kept so that time stamps count from the restart point, beginning at 0 again after each
        // restart.
        m_firstFrame = m_frame;
        m_stopFrame = std::min<LONGLONG>(m_totalFrames, StreamStop() * m_settings.samplesPerSec / kUnitsPerSecond);
    }

    REFERENCE_TIME Duration() override { return m_settings.duration; }

    HRESULT FillBuffer(IMediaSample* sample) override
    {
        // An open gate costs one atomic read and no lock.
        if (!m_gateOpen) {
            std::unique_lock<std::mutex> lock(m_gateMutex);
            m_gateChanged.wait(lock, [this] { return m_gateOpen.load(); });
        }
        if (m_frame >= m_stopFrame)
            return S_FALSE;
        // The last sample may be short. By default a buffer holds 17640 / 4 = 4410 frames, so one
        // second takes ten samples.
        LONGLONG frames = std::min<LONGLONG>(sample->GetSize() / m_blockAlign, m_stopFrame - m_frame);
        BYTE* data;
        sample->GetPointer(&data);
        CopyTone(data, frames);
        // Both times come from the frame count instead of adding up durations, so rounding does
        // not accumulate and each end equals the next start, which CCountingSink compares exactly.
        REFERENCE_TIME start = (m_frame - m_firstFrame) * kUnitsPerSecond / m_settings.samplesPerSec;
        m_frame += frames;
        REFERENCE_TIME end = (m_frame - m_firstFrame) * kUnitsPerSecond / m_settings.samplesPerSec;
        sample->SetTime(&start, &end);
        sample->SetActualDataLength(static_cast<LONG>(frames * m_blockAlign));
        sample->SetSyncPoint(TRUE);
        return S_OK;
    }

    void SetGateOpen(bool open)
    {
        {
            // Changing the flag under the mutex keeps a waiter from missing the notification
            // between its check and its sleep.
            std::lock_guard<std::mutex> lock(m_gateMutex);
            m_gateOpen = open;
        }
        m_gateChanged.notify_all();
    }

private:
    void CopyTone(BYTE* data, LONGLONG frames)
    {
        std::size_t channels = m_settings.channels;
        const auto tableFrames = static_cast<LONGLONG>(m_table.size() / channels);
        std::size_t at = static_cast<std::size_t>(m_frame % tableFrames) * channels;
        std::size_t wanted = static_cast<std::size_t>(frames) * channels;
        auto* out = reinterpret_cast<std::int16_t*>(data);
        while (wanted) {
            // Copies up to the table's end, then goes on from its start. In a one-second stereo
            // table at 44100 Hz, 4410 frames from frame 42000 are copied as 4200 values and then
            // 4620.
            std::size_t n = std::min(wanted, m_table.size() - at);
            std::memcpy(out, m_table.data() + at, n * sizeof(std::int16_t));
            out += n;
            wanted -= n;
            at = 0;
        }
    }

    ToneSettings m_settings;
    LONG m_blockAlign;
    std::vector<std::int16_t> m_table;
    LONGLONG m_totalFrames;
    LONGLONG m_frame = 0, m_firstFrame = 0, m_stopFrame = 0;
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    std::atomic<bool> m_gateOpen{true}; // written under the mutex, read without it while open
};

CToneSource::CToneSource(const ToneSettings& settings)
    : CBaseFilter(CLSID_ToneSource), m_stream(std::make_unique<Stream>(this, settings))
{
}

CToneSource::~CToneSource() = default;

CBasePin* CToneSource::GetPin(int index)
{
    return index == 0 ? m_stream.get() : nullptr;
}

void CToneSource::SetGateOpen(bool open)
{
    m_stream->SetGateOpen(open);
}

HRESULT CToneSource::Create(IUnknown*, REFIID iid, void** out)
{
    return CreateInstanceOf(new CToneSource(), iid, out);
}

HRESULT CPassThrough::Transform(IMediaSample*)
{
    // Counted before the result is chosen, so samples refused with a failure code count too.
    ++m_samples;
    return m_failure.load();
}

HRESULT CPassThrough::Create(IUnknown*, REFIID iid, void** out)
{
    return CreateInstanceOf(new CPassThrough(), iid, out);
}

HRESULT CRawToPcm::CheckInputType(const CMediaType* mt)
{
    return mt->subtype == MEDIASUBTYPE_RawTone ? S_OK : S_FALSE;
}

HRESULT CRawToPcm::OutputTypeFor(const CMediaType& input, CMediaType* output)
{
    *output = input;
    // The rest of the type is kept from the input, and the inherited Transform leaves the data as
    // it is.
    output->SetSubtype(MEDIASUBTYPE_PCM);
    return S_OK;
}

HRESULT CRawToPcm::Create(IUnknown*, REFIID iid, void** out)
{
    return CreateInstanceOf(new CRawToPcm(), iid, out);
}

HRESULT CCountingSink::CheckMediaType(const CMediaType* mt)
{
    return mt->majortype == MEDIATYPE_Audio && mt->subtype == MEDIASUBTYPE_PCM ? S_OK : S_FALSE;
}

HRESULT CCountingSink::DoRenderSample(IMediaSample* sample)
{
    LONG length = sample->GetActualDataLength();
    if (m_keepChecksum) {
        BYTE* data;
        sample->GetPointer(&data);
        std::uint64_t sum = 0;
        // Only whole 8-byte words enter the sum: of 20 bytes, the last 4 are left out.
        for (LONG i = 0; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            sum ^= word;
        }
        // Summing locally first needs just one atomic update per sample.
        m_checksum ^= sum;
    }
    REFERENCE_TIME start, end;
    if (SUCCEEDED(sample->GetTime(&start, &end))) {
        // A start that follows on from the last end is not stored: times 0-10, 10-20 and 50-60
        // leave 0 and 50. The initial -1 makes the first start count as a break.
        if (start != m_lastEnd) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_starts.push_back(start);
        }
        m_lastEnd = end;
    }
    m_bytes += length;
    ++m_samples;
    return S_OK;
}

std::vector<REFERENCE_TIME> CCountingSink::Starts()
{
    // The copy is made under the lock, as the rendering thread may be appending.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

HRESULT CCountingSink::Create(IUnknown*, REFIID iid, void** out)
{
    return CreateInstanceOf(new CCountingSink(), iid, out);
}

void RegisterClasses()
{
    com::RegisterClass(CLSID_ToneSource, &CToneSource::Create);
    com::RegisterClass(CLSID_PassThrough, &CPassThrough::Create);
    com::RegisterClass(CLSID_RawToPcm, &CRawToPcm::Create);
    com::RegisterClass(CLSID_CountingSink, &CCountingSink::Create);
}

} // namespace synthetic
