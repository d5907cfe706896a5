/*
 * Produces moving colour bars as a video source and relabels their raw variant for a renderer. The
 * stream offers one fixed media type and accepts no other, so raw bars reach an RGB32 renderer
 * only through the decoder. OnRestart turns the start and stop times into a range of frame
 * numbers, and FillBuffer walks that range, drawing each picture from its number alone. Install
 * must run before a graph can insert the decoder by itself.
 */
#include "ColourBarsSource.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <cstring>

namespace {

// {5E1C7C10-7A42-4C35-9E0B-0F6A3C2D1020}
constexpr CLSID CLSID_ColourBars = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x20}};

// The eight values are distinct, so counting the colours in a picture tells whether every bar is
// there.
constexpr std::uint32_t kBars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

} // namespace

std::uint32_t CColourBarsSource::BarColour(int i)
{
    // The second modulo brings negative indexes into range: -1 gives -1 + 8 = 7, the last bar.
    return kBars[((i % 8) + 8) % 8];
}

class CColourBarsSource::Stream : public CSourceStream {
public:
    Stream(CColourBarsSource* filter, REFERENCE_TIME duration, bool raw)
        : CSourceStream(filter, u"Video"), m_duration(duration), m_raw(raw)
    {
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
        VIDEOINFOHEADER info{};
        info.AvgTimePerFrame = kFrameTime;
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // 320 * 240 * 4 = 307200 bytes; rows of 32-bit pixels need no padding.
        info.bmiHeader.biSizeImage = kWidth * kHeight * 4;
        mt->SetType(MEDIATYPE_Video);
        mt->SetSubtype(m_raw ? MEDIASUBTYPE_RawBars : MEDIASUBTYPE_RGB32);
        mt->SetFormatType(FORMAT_VideoInfo);
        mt->SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof(info));
        mt->SetSampleSize(info.bmiHeader.biSizeImage);
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        ALLOCATOR_PROPERTIES wanted{3, kWidth * kHeight * 4, 16, 0}, actual;
        return allocator->SetProperties(&wanted, &actual);
    }

    void OnRestart(REFERENCE_TIME start) override
    {
        // A start inside a frame rounds down to that frame. The end is exclusive: a duration of
        // one second gives m_last = 25, so frames 0 to 24 are sent.
        m_frame = start / kFrameTime;
        m_first = m_frame;
        m_last = std::min(m_duration, StreamStop()) / kFrameTime;
    }

    REFERENCE_TIME Duration() override { return m_duration; }

    HRESULT FillBuffer(IMediaSample* sample) override
    {
        if (m_frame >= m_last)
            return S_FALSE;
        BYTE* data;
        sample->GetPointer(&data);
        auto* pixels = reinterpret_cast<std::uint32_t*>(data);
        // The shift follows the absolute frame number, so after a seek the picture still matches
        // its position in the stream.
        int shift = static_cast<int>(m_frame * 4);
        // x - shift is wrapped into 0..319 and scaled to bars 40 pixels wide. In frame 1 the shift
        // is 4: x = 0 wraps to 316, which is bar 7, and x = 4 becomes 0, bar 0, so the bars have
        // moved right.
        for (int x = 0; x < kWidth; ++x)
            pixels[x] = BarColour((((x - shift) % kWidth + kWidth) % kWidth) * 8 / kWidth);
        for (int y = 1; y < kHeight; ++y)
            std::memcpy(pixels + y * kWidth, pixels, kWidth * 4);
        // Times count from the first frame after the restart, so the first sample starts at 0
        // wherever the stream was started.
        REFERENCE_TIME start = (m_frame - m_first) * kFrameTime, end = start + kFrameTime;
        ++m_frame;
        sample->SetTime(&start, &end);
        sample->SetActualDataLength(kWidth * kHeight * 4);
        sample->SetSyncPoint(TRUE);
        return S_OK;
    }

private:
    REFERENCE_TIME m_duration;
    bool m_raw;
    LONGLONG m_frame = 0, m_first = 0, m_last = 0;
};

CColourBarsSource::CColourBarsSource(REFERENCE_TIME duration, bool raw)
    : CBaseFilter(CLSID_ColourBars), m_stream(std::make_unique<Stream>(this, duration, raw))
{
}

// Defined here because unique_ptr needs the complete Stream to delete it, and the header only
// declares that class.
CColourBarsSource::~CColourBarsSource() = default;

CBasePin* CColourBarsSource::GetPin(int index)
{
    return index == 0 ? m_stream.get() : nullptr;
}

HRESULT CRawBarsDecoder::CheckInputType(const CMediaType* mt)
{
    return mt->subtype == MEDIASUBTYPE_RawBars ? S_OK : S_FALSE;
}

// Only the label changes; size and pixel layout stay as they are, which is why Transform has
// nothing to do.
HRESULT CRawBarsDecoder::OutputTypeFor(const CMediaType& input, CMediaType* output)
{
    *output = input;
    output->SetSubtype(MEDIASUBTYPE_RGB32);
    return S_OK;
}

void CRawBarsDecoder::Install()
{
    com::RegisterClass(CLSID_RawBarsDecoder, [](IUnknown*, REFIID iid, void** out) {
        return CreateInstanceOf(new CRawBarsDecoder(), iid, out);
    });
    auto candidates = dshow::GetConnectCandidates();
    // The candidate list outlasts a test, and the fixture calls Install for each one; the check on
    // the first entry keeps repeated calls from adding the decoder again.
    if (candidates.empty() || candidates.front().clsid != CLSID_RawBarsDecoder)
        candidates.insert(candidates.begin(), {CLSID_RawBarsDecoder, "Raw bars decoder"});
    dshow::SetConnectCandidates(candidates);
}
