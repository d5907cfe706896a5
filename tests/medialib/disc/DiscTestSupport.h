// What the disc-source and preview tests share: a program folder of the
// program's modules without the ones a test stands in for with doubles, a
// library graph over it, and the readings of what a graph holds.
#pragma once

#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibGraph.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StockClasses.h"
#include "platform/win/WideText.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline std::string BuildDir()
{
    const char* dir = std::getenv("MELODARA_BUILD_DIR");
    return dir ? dir : com::ProgramFolder() + "..";
}

class DiscGraphTest : public ::testing::Test {
protected:
    // The modules left out of the program folder (their classes come from the class registry).
    virtual std::set<std::string> LeftOut() const { return {}; }

    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_FALSE(DiscFile("disc.cue").empty()) << "the disc fixtures could not be made";
        namespace fs = std::filesystem;
        std::set<std::string> leftOut = LeftOut();
        for (const auto& entry : fs::directory_iterator(BuildDir() + "/app")) {
            std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".ax" && !leftOut.count(name))
                fs::create_symlink(entry.path(), m_modules.file(name));
        }
        CDSLibFiltersManager::SetProgramFolder(m_modules.path());
        dshow::RegisterStockClasses();
        dshow::SetConnectCandidates(dshow::StockConnectCandidates());
        m_graph = std::make_unique<CDSLibGraph>();
        ASSERT_EQ(S_OK, m_graph->GetConstructionResult());
    }
    void TearDown() override
    {
        m_graph.reset();
        CDSLibFiltersManager::SetProgramFolder(BuildDir() + "/app");
        CoUninitialize();
    }

    static std::u16string Wide(const std::string& path) { return ToWideText(path); }

    ComPtr<IBaseFilter> Filter(const WCHAR* name)
    {
        ComPtr<IBaseFilter> filter;
        m_graph->GetFilterGraph()->FindFilterByName(name, filter.Put());
        return filter;
    }
    // The name of the filter the pin is connected to; empty when it is not.
    static std::string PeerFilterName(IPin* pin)
    {
        ComPtr<IPin> peer;
        if (!pin || FAILED(pin->ConnectedTo(peer.Put())))
            return {};
        FILTER_INFO info{};
        dshow::FilterOfPin(peer.Get())->QueryFilterInfo(&info);
        if (info.pGraph)
            info.pGraph->Release();
        return ToNarrowText(info.achName);
    }

    TempDir m_modules;
    std::unique_ptr<CDSLibGraph> m_graph;
};

// The mean frequency of the first channel of 16-bit PCM, from its rising zero crossings.
inline double ToneFrequency(const std::string& pcm, int channels, int rate)
{
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
    std::size_t frames = pcm.size() / (2 * channels);
    int crossings = 0;
    for (std::size_t i = 1; i < frames; ++i)
        if (samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0)
            ++crossings;
    return frames ? crossings * double(rate) / double(frames) : 0.0;
}

// An output pin of a filter double that offers fixed types and streams nothing.
class CTypedOutputPin : public CBaseOutputPin {
public:
    CTypedOutputPin(CBaseFilter* filter, const WideString& name, std::vector<CMediaType> types)
        : CBaseOutputPin(filter, name), m_types(std::move(types))
    {
    }
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        for (const CMediaType& type : m_types)
            if (type == *mt)
                return S_OK;
        return S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position < 0 || position >= int(m_types.size()))
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_types[position];
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = std::max<LONG>(request->cBuffers, 1);
        request->cbBuffer = std::max<LONG>(request->cbBuffer, 4096);
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(request, &actual);
    }

private:
    std::vector<CMediaType> m_types;
};

// An input pin of a filter double that takes every type and drops what it receives.
class CAnyInputPin : public CBaseInputPin {
public:
    explicit CAnyInputPin(CBaseFilter* filter) : CBaseInputPin(filter, u"In") {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
};
