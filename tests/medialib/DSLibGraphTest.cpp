/*
 * Checks the graph wrapper and the filter set against a real filter graph populated with synthetic
 * filters. The fixture owns one graph and can build a chain of source, pass-through and sink in
 * it; the tests then remove, clear or replace parts and list the filters that remain. Filters are
 * compared by address, so the fixture's own references keep them alive after they have left the
 * graph. One test breaks the construction on purpose and restores the class registration at its
 * end.
 */
#include "medialib/DSLibFilterSet.h"
#include "medialib/DSLibGraph.h"

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PinList.h"
#include "support/SyntheticFilters.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace synthetic;

namespace {

// Gives each test a constructed graph. The class registration comes before the check in SetUp, and
// a graph that failed to construct stops the test there.
class DSLibGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        synthetic::RegisterClasses();
        ASSERT_EQ(S_OK, graph.GetConstructionResult());
    }

    ComPtr<IBaseFilter> Add(REFCLSID clsid, const WCHAR* name)
    {
        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(S_OK, graph.AddFilterByClsid(filter.Put(), clsid, name));
        return filter;
    }

    // The pointer is borrowed: the list that held a reference is gone on return, so the filter
    // must stay alive while the pin is used. A filter without a pin in that direction makes at()
    // throw.
    IPin* Pin(IBaseFilter* filter, PIN_DIRECTION dir) { return dshow::PinsOf(filter, dir).at(0).Get(); }

    std::vector<IBaseFilter*> Filters()
    {
        std::vector<IBaseFilter*> all;
        ComPtr<IEnumFilters> e;
        graph.GetGraphBuilder()->EnumFilters(e.Put());
        IBaseFilter* f;
        while (e->Next(1, &f, nullptr) == S_OK) {
            all.push_back(f);
            // Next hands out a reference, which is given back at once. The graph still holds the
            // filter, and callers use the pointers only for counting and comparing.
            f->Release();
        }
        return all;
    }

    // Source, pass-through and sink, connected.
    void BuildChain()
    {
        source = Add(CLSID_ToneSource, u"Tone");
        pass = Add(CLSID_PassThrough, u"Pass");
        sink = Add(CLSID_CountingSink, u"Sink");
        IFilterGraph2* g = graph.GetFilterGraph();
        ASSERT_EQ(S_OK, g->ConnectDirect(Pin(source.Get(), PINDIR_OUTPUT), Pin(pass.Get(), PINDIR_INPUT), nullptr));
        ASSERT_EQ(S_OK, g->ConnectDirect(Pin(pass.Get(), PINDIR_OUTPUT), Pin(sink.Get(), PINDIR_INPUT), nullptr));
    }

    // Declared before the filter pointers, so that it is destroyed after they have released their
    // references.
    CDSLibGraph graph;
    ComPtr<IBaseFilter> source, pass, sink;
};

} // namespace

TEST_F(DSLibGraphTest, ConstructionFillsTheControlInterfaces)
{
    EXPECT_NE(nullptr, graph.GetCaptureBuilder());
    EXPECT_NE(nullptr, graph.GetMediaControl());
    EXPECT_NE(nullptr, graph.GetMediaEvent());
    EXPECT_NE(nullptr, graph.GetMediaEventEx());
    EXPECT_NE(nullptr, graph.GetMediaPosition());
    EXPECT_NE(nullptr, graph.GetSeeking());
    EXPECT_NE(nullptr, graph.GetBasicAudio());
    EXPECT_EQ(nullptr, graph.GetVideoWindow()); // no video renderer answers it
    ComPtr<IGraphBuilder> builder;
    ASSERT_EQ(S_OK, graph.GetCaptureBuilder()->GetFiltergraph(builder.Put()));
    EXPECT_EQ(graph.GetGraphBuilder(), builder.Get());
}

TEST(DSLibGraph, FailedConstructionReportsItsCode)
{
    CDSLibFiltersManager warm; // the stock classes are registered once
    com::UnregisterClass(CLSID_FilterGraph);
    CoInitialize(nullptr);
    CDSLibGraph graph;
    // A constructor cannot return a code, so the graph keeps it for this call. The object can
    // still be used: its getters give null and its operations answer E_POINTER.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, graph.GetConstructionResult());
    EXPECT_EQ(nullptr, graph.GetGraphBuilder());
    EXPECT_EQ(E_POINTER, graph.AddFilterByClsid(nullptr, CLSID_NullRenderer, nullptr));
    EXPECT_EQ(E_POINTER, graph.ClearGraph());
    CoUninitialize();
    // The tests after this one in the same process need the class.
    com::RegisterClass(CLSID_FilterGraph, &CFilterGraph::Create);
}

TEST_F(DSLibGraphTest, FilterNamesComeFromCallerTableFilterOrAddress)
{
    ComPtr<IBaseFilter> named = Add(CLSID_NullRenderer, u"Mine");
    ComPtr<IBaseFilter> unnamed;
    ASSERT_EQ(S_OK, graph.AddFilterByClsid(unnamed.Put(), CLSID_CountingSink, nullptr));
    FILTER_INFO info{};
    unnamed->QueryFilterInfo(&info);
    // QueryFilterInfo adds a reference to the graph it reports, which the caller has to release.
    info.pGraph->Release();
    char expected[41];
    std::snprintf(expected, sizeof(expected), "F-%p", static_cast<void*>(unnamed.Get()));
    EXPECT_EQ(expected, ToNarrowText(info.achName));
    // Without an out pointer the filter is still added and the graph alone holds it. That makes
    // three filters: the named one, the unnamed one and this one.
    EXPECT_EQ(S_OK, graph.AddFilterByClsid(nullptr, CLSID_NullRenderer, u"Dropped"));
    EXPECT_EQ(3u, Filters().size());
    // A class that cannot be created must leave the graph as it was, hence the same count again.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, graph.AddFilterByClsid(nullptr, GUID{1, 2, 3, {}}, nullptr));
    EXPECT_EQ(3u, Filters().size());
}

TEST_F(DSLibGraphTest, RemoveUpstreamTakesTheChainUpToTheSource)
{
    BuildChain();
    // Starting from the sink's input pin, the walk takes out the pass-through and then the source.
    // The filter that owns the given pin stays.
    ASSERT_EQ(S_OK, graph.RemoveUpstream(Pin(sink.Get(), PINDIR_INPUT)));
    EXPECT_EQ(std::vector<IBaseFilter*>{sink.Get()}, Filters());
    EXPECT_EQ(E_POINTER, graph.RemoveUpstream(nullptr));
}

TEST_F(DSLibGraphTest, ClearGraphStopsARunningGraphFirst)
{
    BuildChain();
    ASSERT_TRUE(SUCCEEDED(graph.GetMediaControl()->Run()));
    ASSERT_EQ(S_OK, graph.ClearGraph());
    EXPECT_TRUE(Filters().empty());
    FILTER_STATE state;
    // The sink has left the graph but lives on through the fixture's reference, so its state can
    // still be asked.
    EXPECT_EQ(S_OK, sink->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
}

TEST_F(DSLibGraphTest, SeekingCanBeReplaced)
{
    IMediaSeeking* own = graph.GetSeeking();
    BuildChain();
    IMediaSeeking* fromSource = nullptr;
    Pin(source.Get(), PINDIR_OUTPUT)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&fromSource));
    ASSERT_EQ(S_OK, graph.SetSeeking(fromSource)); // takes over the reference
    EXPECT_EQ(fromSource, graph.GetSeeking());
    // Null does not leave the graph without seeking; it brings back the interface found at
    // construction.
    ASSERT_EQ(S_OK, graph.SetSeeking(nullptr));
    EXPECT_EQ(own, graph.GetSeeking());
}

TEST_F(DSLibGraphTest, FilterSetRemovesWhatItAdded)
{
    BuildChain();
    IFilterGraph* g = graph.GetFilterGraph();
    CDSLibFilterSet set;
    EXPECT_EQ(E_POINTER, set.Add(nullptr));
    set.Add(source.Get());
    set.Add(pass.Get());
    EXPECT_EQ(2, set.Count());
    EXPECT_EQ(E_FAIL, set.IsInputConnected(0, 0)); // the source has no input pin
    // The second argument is the index of the input pin. A missing pin gives E_FAIL, while a
    // filter index past the end, here 2 in a set of two, gives E_INVALIDARG.
    EXPECT_EQ(S_OK, set.IsInputConnected(1, 0));
    EXPECT_EQ(E_INVALIDARG, set.IsInputConnected(2, 0));

    // The answer is 0 for a filter in the given graph, 1 for a filter in no graph and 2 for a
    // filter in another graph.
    EXPECT_EQ(0, DSLibFilterGraphMembership(pass.Get(), g));
    g->RemoveFilter(pass.Get()); // gone from the graph behind the set's back
    EXPECT_EQ(1, DSLibFilterGraphMembership(pass.Get(), g));
    // A filter that has already left the graph is still dropped from the set with S_OK. S_FALSE
    // means that the set did not hold it.
    EXPECT_EQ(S_OK, set.Remove(g, pass.Get()));
    EXPECT_EQ(1, set.Count());
    EXPECT_EQ(S_FALSE, set.Remove(g, pass.Get()));
    EXPECT_EQ(E_INVALIDARG, set.RemoveAt(5, g));
    EXPECT_EQ(E_POINTER, set.RemoveAt(0, nullptr));

    CDSLibGraph other;
    EXPECT_EQ(2, DSLibFilterGraphMembership(sink.Get(), other.GetFilterGraph()));
    EXPECT_EQ(E_POINTER, DSLibFilterGraphMembership(nullptr, g));
    // Only the source is left in the set by now. The sink was never added to it and so must remain
    // in the graph.
    EXPECT_EQ(S_OK, set.RemoveAllFrom(g));
    EXPECT_EQ(0, set.Count());
    EXPECT_EQ(std::vector<IBaseFilter*>{sink.Get()}, Filters());
}
