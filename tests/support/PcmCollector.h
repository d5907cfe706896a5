// A renderer that keeps every byte of 16-bit PCM it receives, and the
// start time of the first sample.
#pragma once

#include "platform/dshow/BaseRenderer.h"

#include <mutex>
#include <string>

namespace synthetic {

// {5E1C7C10-7A42-4C35-9E0B-0F6A3C2D1021}
constexpr CLSID CLSID_PcmCollector = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x21}};

class CPcmCollector : public CBaseRenderer {
public:
    CPcmCollector() : CBaseRenderer(CLSID_PcmCollector) {}
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        return mt->majortype == MEDIATYPE_Audio && mt->subtype == MEDIASUBTYPE_PCM ? S_OK : S_FALSE;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override
    {
        BYTE* data;
        sample->GetPointer(&data);
        std::lock_guard<std::mutex> lock(m_mutex);
        REFERENCE_TIME start, end;
        if (m_data.empty() && SUCCEEDED(sample->GetTime(&start, &end)))
            m_firstStart = start;
        m_data.append(reinterpret_cast<const char*>(data), sample->GetActualDataLength());
        return S_OK;
    }
    std::string Data()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }
    REFERENCE_TIME FirstStart()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_firstStart;
    }

private:
    std::mutex m_mutex;
    std::string m_data;
    REFERENCE_TIME m_firstStart = -1;
};

} // namespace synthetic
