// A filter graph on an initialised thread, with the synthetic filters.
#pragma once

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StockClasses.h"
#include "support/SyntheticFilters.h"

#include <gtest/gtest.h>

class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        dshow::RegisterStockClasses();
        synthetic::RegisterClasses();
        // The list outlives a single test, so it is emptied here. Until a test sets its own,
        // Connect has no filters to insert.
        dshow::SetConnectCandidates({});
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                         graph.PutVoid()));
        graph.As(IID_IMediaControl, control);
        graph.As(IID_IMediaEventEx, events);
        graph.As(IID_IMediaSeeking, seeking);
    }

    void TearDown() override
    {
        // Streaming ends before the interfaces go. The pointer is null if SetUp stopped early.
        if (control)
            control->Stop();
        // Every interface must be released before CoUninitialize.
        seeking.Reset();
        events.Reset();
        control.Reset();
        graph.Reset();
        CoUninitialize();
    }

    // Adds a filter the test made; the graph takes a reference.
    template <class T>
    T* Add(T* filter, const char16_t* name)
    {
        // This temporary reference keeps the filter alive during AddFilter. Afterwards the graph's
        // reference is what keeps the returned pointer valid.
        filter->NonDelegatingAddRef();
        EXPECT_TRUE(SUCCEEDED(graph->AddFilter(filter, name)));
        filter->NonDelegatingRelease();
        return filter;
    }

    // Gives the first pin of that direction, or null. The caller gets no reference.
    IPin* Pin(IBaseFilter* filter, PIN_DIRECTION dir)
    {
        auto pins = dshow::PinsOf(filter, dir);
        return pins.empty() ? nullptr : pins[0].Get();
    }

    // Bytes of 44.1 kHz 16-bit stereo, in whole frames: a quarter second is 2500000 * 44100 /
    // 10000000 = 11025 frames, or 44100 bytes.
    static LONGLONG BytesOf(REFERENCE_TIME duration) { return duration * 44100 / kUnitsPerSecond * 4; }

    ComPtr<IFilterGraph2> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    ComPtr<IMediaSeeking> seeking;
};
