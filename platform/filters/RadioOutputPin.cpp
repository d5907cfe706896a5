/*
 * Turns units of audio into timed media samples and builds up a reserve at the start of each run.
 * DeliverUnit first gathers units through Hold; once a second is held, DeliverHeld sends them in
 * one go and later units go straight to Send. The offered type has a mutex of its own, apart from
 * the one for the run state, the sample clock and the held data, so type queries do not wait for a
 * delivery. Active resets the run and Inactive ends it; a unit that arrives outside a run is
 * dropped.
 */
#include "platform/filters/RadioOutputPin.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/StreamSubtype.h"

#include <cstring>
#include <limits>

namespace {

#pragma pack(push, 1)
struct MpegLayer3WaveFormat {
    WAVEFORMATEX wfx;
    WORD id;
    DWORD flags;
    WORD blockSize;
    WORD framesPerBlock;
    WORD codecDelay;
};
#pragma pack(pop)
static_assert(sizeof(MpegLayer3WaveFormat) == 30);

// Both the size asked of the allocator and the least that DecideBufferSize accepts.
constexpr long kBufferSize = 64 * 1024;
// Stream held back at the start of a run.
constexpr double kPrerollSeconds = 1.0;

} // namespace

CMediaType MakeMp3MediaType(int sampleRate, int channels, int bitrateKbps)
{
    MpegLayer3WaveFormat format{};
    format.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    format.wfx.nChannels = WORD(channels);
    format.wfx.nSamplesPerSec = DWORD(sampleRate);
    // One kbit/s is 125 bytes a second, so 128 kbit/s gives 16,000.
    format.wfx.nAvgBytesPerSec = DWORD(bitrateKbps * 125);
    format.wfx.nBlockAlign = 1;
    // Counts only the bytes after WAVEFORMATEX: 30 - 18 = 12. The packing above keeps padding out
    // of that count.
    format.wfx.cbSize = sizeof(MpegLayer3WaveFormat) - sizeof(WAVEFORMATEX);
    format.id = 1;
    format.flags = 2;
    // At 128 kbit/s and 44,100 Hz this is 18,432,000 / 44,100, cut to 417 bytes. A sample rate of
    // 0 gives 0 instead of a division by zero.
    format.blockSize = WORD(sampleRate ? 144 * bitrateKbps * 1000 / sampleRate : 0);
    format.framesPerBlock = 1;
    format.codecDelay = 1393;
    CMediaType mt;
    mt.SetType(MEDIATYPE_Audio);
    mt.SetSubtype(dshow::SubtypeFromTag(WAVE_FORMAT_MPEGLAYER3));
    mt.SetFormatType(FORMAT_WaveFormatEx);
    mt.SetFormat(&format, sizeof format);
    return mt;
}

CRadioOutputPin::CRadioOutputPin(CBaseFilter* filter) : CBaseOutputPin(filter, u"Output") {}

void CRadioOutputPin::SetStreamType(const CMediaType& mt)
{
    std::lock_guard<std::mutex> lock(m_typeMutex);
    m_offered = mt;
}

void CRadioOutputPin::ClearStreamType()
{
    std::lock_guard<std::mutex> lock(m_typeMutex);
    m_offered.Clear();
}

HRESULT CRadioOutputPin::CheckMediaType(const CMediaType* mt)
{
    std::lock_guard<std::mutex> lock(m_typeMutex);
    // Only the exact type on offer is accepted, so no connection can be made before SetStreamType
    // has run or after ClearStreamType.
    return m_offered.IsValid() && *mt == m_offered ? S_OK : S_FALSE;
}

HRESULT CRadioOutputPin::GetMediaType(int position, CMediaType* mt)
{
    std::lock_guard<std::mutex> lock(m_typeMutex);
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0 || !m_offered.IsValid())
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_offered;
    return S_OK;
}

HRESULT CRadioOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // The downstream pin's wishes are raised to these minimums, never lowered.
    request->cBuffers = std::max<long>(request->cBuffers, 8);
    request->cbBuffer = std::max<long>(request->cbBuffer, kBufferSize);
    if (request->cbAlign <= 0)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked, so the actual size is checked.
    return actual.cbBuffer < kBufferSize ? E_FAIL : S_OK;
}

HRESULT CRadioOutputPin::Active()
{
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> lock(m_deliverMutex);
    m_active = true;
    m_newSegment = true;
    m_time = 0;
    m_holding = true;
    return S_OK;
}

HRESULT CRadioOutputPin::Inactive()
{
    // This must come before the lock: DeliverUnit keeps m_deliverMutex while it waits for a
    // buffer, so locking first would wait for a delivery that nothing wakes.
    HRESULT hr = CBaseOutputPin::Inactive(); // wakes a delivery waiting for a buffer
    std::lock_guard<std::mutex> lock(m_deliverMutex);
    m_active = false;
    m_heldBytes.clear();
    m_heldUnits.clear();
    m_heldSeconds = 0;
    return hr;
}

void CRadioOutputPin::DeliverUnit(const std::uint8_t* data, std::size_t length, double seconds)
{
    std::lock_guard<std::mutex> lock(m_deliverMutex);
    if (!m_active || !IsConnected())
        return;
    if (m_newSegment) {
        DeliverNewSegment(0, std::numeric_limits<REFERENCE_TIME>::max(), 1.0);
        m_newSegment = false;
    }
    if (!m_holding) {
        Send(data, length, seconds);
        return;
    }
    Hold(data, length, seconds);
    // If the held units cannot all be sent, holding goes on. With units of 1,152 samples at 44,100
    // Hz, about 0.026 s each, the 39th brings the sum past one second.
    if (m_heldSeconds >= kPrerollSeconds)
        m_holding = !DeliverHeld();
}

void CRadioOutputPin::Hold(const std::uint8_t* data, std::size_t length, double seconds)
{
    // The bytes of all held units lie end to end, and each HeldUnit keeps only its length, so both
    // vectors must grow and be cleared together.
    m_heldBytes.insert(m_heldBytes.end(), data, data + length);
    m_heldUnits.push_back({length, seconds});
    m_heldSeconds += seconds;
}

bool CRadioOutputPin::DeliverHeld()
{
    std::size_t at = 0;
    bool sent = true;
    for (const HeldUnit& unit : m_heldUnits) {
        if (!(sent = Send(m_heldBytes.data() + at, unit.length, unit.seconds)))
            break;
        at += unit.length;
    }
    m_heldBytes.clear();
    m_heldUnits.clear();
    m_heldSeconds = 0;
    return sent;
}

bool CRadioOutputPin::Send(const std::uint8_t* data, std::size_t length, double seconds)
{
    // Time per byte in REFERENCE_TIME units of 100 ns. An empty unit sends nothing and leaves the
    // clock where it is.
    const double perByte = length ? seconds * 1e7 / double(length) : 0;
    while (length) {
        IMediaSample* sample = nullptr;
        if (FAILED(GetDeliveryBuffer(&sample)))
            return false;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        // A unit larger than a buffer is split and its time shared out by bytes: one second of
        // 176,400 bytes in 65,536-byte buffers becomes samples of 65,536, 65,536 and 45,328 bytes,
        // the first ending at 3,715,192.
        std::size_t n = std::min<std::size_t>(length, std::size_t(sample->GetSize()));
        std::memcpy(buffer, data, n);
        sample->SetActualDataLength(LONG(n));
        REFERENCE_TIME start = m_time;
        m_time += REFERENCE_TIME(perByte * double(n));
        REFERENCE_TIME end = m_time;
        sample->SetTime(&start, &end);
        sample->SetSyncPoint(TRUE);
        Deliver(sample);
        sample->Release();
        data += n;
        length -= n;
    }
    return true;
}
