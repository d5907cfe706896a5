// A renderer that takes decoded video (YV12, YUY2, RGB32 or RGB24 in a
// VIDEOINFOHEADER, or only the one subtype it is given) and counts the
// frames it receives with the picture size of its connection; it keeps a
// copy of one frame when asked to.
#pragma once

#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/DShowGuids.h"

#include <atomic>
#include <cstdlib>
#include <vector>

namespace synthetic {

// {8B0E55C2-3D5F-4C1B-9A57-6E2F0D9B4A31}
constexpr CLSID CLSID_FrameCounter = {0x8b0e55c2, 0x3d5f, 0x4c1b, {0x9a, 0x57, 0x6e, 0x2f, 0x0d, 0x9b, 0x4a, 0x31}};

class CFrameCounter : public CBaseRenderer {
public:
    explicit CFrameCounter(const GUID& only = GUID_NULL) : CBaseRenderer(CLSID_FrameCounter), m_only(only) {}
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        bool video = mt->majortype == MEDIATYPE_Video && mt->formattype == FORMAT_VideoInfo && mt->pbFormat &&
                     mt->cbFormat >= sizeof(VIDEOINFOHEADER);
        bool subtype = m_only == GUID_NULL ? mt->subtype == MEDIASUBTYPE_YV12 || mt->subtype == MEDIASUBTYPE_YUY2 ||
                                                 mt->subtype == MEDIASUBTYPE_RGB32 || mt->subtype == MEDIASUBTYPE_RGB24
                                           : mt->subtype == m_only;
        return video && subtype ? S_OK : S_FALSE;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override
    {
        const auto& header = reinterpret_cast<const VIDEOINFOHEADER*>(GetPin(0)->CurrentMediaType().pbFormat)->bmiHeader;
        m_width = header.biWidth;
        m_height = std::abs(header.biHeight);
        m_bottomUp = header.biHeight > 0;
        if (m_frames == m_keep) {
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            m_kept.assign(data, data + sample->GetActualDataLength());
        }
        m_bytes += sample->GetActualDataLength();
        ++m_frames;
        return S_OK;
    }
    // The frame of that index (0-based) is kept; set before the graph runs.
    void KeepFrame(long index) { m_keep = index; }
    const std::vector<BYTE>& Kept() const { return m_kept; }
    // Whether the rows come from the picture's bottom up (a positive height).
    bool BottomUp() const { return m_bottomUp; }
    long Frames() const { return m_frames; }
    long Width() const { return m_width; }
    long Height() const { return m_height; }
    long long Bytes() const { return m_bytes; }

private:
    GUID m_only;
    std::atomic<long> m_frames{0};
    std::atomic<long> m_width{0};
    std::atomic<long> m_height{0};
    std::atomic<long long> m_bytes{0};
    std::atomic<bool> m_bottomUp{false};
    long m_keep = -1;
    std::vector<BYTE> m_kept;
};

} // namespace synthetic
