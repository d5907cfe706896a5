/*
 * Checks the transport, position, rate and event calls of the controls object against real filter
 * graphs. Most tests build a tone source connected straight to a counting sink, call the controls,
 * and then read the outcome from the graph's own seeking or event interface or through the
 * controls. One test uses managers that lack a graph or its media control and runs a table of
 * transport operations over each. Tests that play to the end take the clock away first, so they
 * need not last as long as the tone.
 */
#include "medialib/DSLibBaseControls.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/StockClasses.h"
#include "platform/dshow/PinList.h"
#include "support/SyntheticFilters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace synthetic;

namespace {

// Above EC_USER (0x8000), where DirectShow leaves the codes to applications, so it can't be
// mistaken for an event of the graph such as EC_COMPLETE.
constexpr LONG EC_TEST_EVENT = 0x8001;

// A manager whose graph answers everything but the media control.
class ManagerWithoutControl : public CDSLibBaseManager {
public:
    ManagerWithoutControl()
    {
        // Must come before CoCreateInstance, which finds the filter graph's class by its
        // registration.
        dshow::RegisterStockClasses();
        // The interfaces are fetched one by one, and the media control is not among them. The
        // event interface is, so a test can look whether a call that failed has still posted
        // something.
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&m_graphBuilder));
        m_graphBuilder->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&m_filterGraph));
        m_graphBuilder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_mediaEvent));
        SetSeeking(nullptr);
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        synthetic::RegisterClasses();
        ASSERT_EQ(S_OK, graph.GetConstructionResult());
    }

    // A tone source of the given length straight into a counting sink.
    CToneSource* BuildTone(REFERENCE_TIME duration)
    {
        ToneSettings settings;
        settings.duration = duration;
        auto* source = new CToneSource(settings);
        auto* sink = new CCountingSink();
        IFilterGraph2* g = graph.GetFilterGraph();
        EXPECT_EQ(S_OK, g->AddFilter(source, u"Tone"));
        EXPECT_EQ(S_OK, g->AddFilter(sink, u"Sink"));
        // A direct connection puts no other filter in between; the null media type leaves the
        // choice of format to the two pins.
        EXPECT_EQ(S_OK, g->ConnectDirect(dshow::PinsOf(source, PINDIR_OUTPUT).at(0).Get(),
                                         dshow::PinsOf(sink, PINDIR_INPUT).at(0).Get(), nullptr));
        // The graph holds the source; the caller gets a plain pointer that is good while the
        // source stays in the graph.
        return source;
    }

    // Read from the graph's seeking and not through the controls, so a setter is checked by
    // something other than its own object.
    LONGLONG Stop()
    {
        LONGLONG current = 0, stop = 0;
        EXPECT_EQ(S_OK, graph.GetSeeking()->GetPositions(&current, &stop));
        return stop;
    }

    CDSLibGraph graph;
    // Declared after the graph it points to, so it is destroyed first.
    CDSLibBaseControls controls{nullptr, "controls", &graph, nullptr};
};

using Operation = std::function<HRESULT(IDSLibBaseControls&)>;

// The calls that need the media control, each with a name for the failure message. The list is
// built on the first call and then shared; an operation gets its controls as an argument, so one
// list serves every object.
const std::vector<std::pair<std::string, Operation>>& TransportOperations()
{
    static const std::vector<std::pair<std::string, Operation>> operations = {
        {"Run", [](IDSLibBaseControls& c) { return c.Run(); }},
        {"Stop", [](IDSLibBaseControls& c) { return c.Stop(); }},
        {"StopWhenReady", [](IDSLibBaseControls& c) { return c.StopWhenReady(); }},
        {"StopAndNotify", [](IDSLibBaseControls& c) { return c.StopAndNotify(EC_TEST_EVENT, 1, 2); }},
        {"Pause", [](IDSLibBaseControls& c) { return c.Pause(); }},
        {"GetState", [](IDSLibBaseControls& c) {
             // Not initialised, as only the result code is returned and compared; the value is
             // never read.
             OAFilterState state;
             return c.GetState(&state);
         }},
        {"WaitForCompletion", [](IDSLibBaseControls& c) {
             LONG code;
             return c.WaitForCompletion(&code, 0);
         }},
    };
    return operations;
}

} // namespace

TEST(DSLibBaseControls, TransportWithoutMediaControlIsEPointerAndLeavesTheGraphAlone)
{
    // Three ways to have no media control: a graph that lacks just that interface, a manager
    // without a graph, and no manager. The operations must answer the same for all three.
    ManagerWithoutControl manager;
    CDSLibBaseManager noGraph;
    CDSLibBaseControls withGraph(nullptr, "controls", &manager, nullptr);
    CDSLibBaseControls withoutGraph(nullptr, "controls", &noGraph, nullptr);
    CDSLibBaseControls withoutManager(nullptr, "controls", nullptr, nullptr);
    for (auto& [name, operation] : TransportOperations()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(E_POINTER, operation(withGraph));
        EXPECT_EQ(E_POINTER, operation(withoutGraph));
        EXPECT_EQ(E_POINTER, operation(withoutManager));
    }
    LONG code;
    LONG_PTR p1, p2;
    // With a timeout of 0 GetEvent answers E_ABORT at once when the queue is empty. StopAndNotify
    // in the table had a working event interface here, so this shows that it gave up before
    // posting.
    EXPECT_EQ(E_ABORT, manager.GetMediaEvent()->GetEvent(&code, &p1, &p2, 0)); // nothing was notified
    LONGLONG duration;
    EXPECT_EQ(E_POINTER, withoutGraph.GetDuration(&duration));
    EXPECT_EQ(E_POINTER, withGraph.GetDuration(nullptr));
    EXPECT_EQ(E_NOTIMPL, withGraph.Reserved(0, 0, 0));
}

TEST_F(ControlsTest, AnswersItsInterfaceThroughTheOwner)
{
    IDSLibBaseControls* face = nullptr;
    ASSERT_EQ(S_OK, controls.GetOwner()->QueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(static_cast<IDSLibBaseControls*>(&controls), face);
    EXPECT_EQ(E_POINTER, controls.NonDelegatingQueryInterface(IID_IDSLibBaseControls, nullptr));
}

TEST_F(ControlsTest, StopAndCurrentPositionsLeaveEachOtherUnchanged)
{
    BuildTone(10 * kUnitsPerSecond);
    // IMediaSeeking sets both positions in one call, with a flag for each, so setting one must
    // mark the other as unchanged. Reading the stop after each step would show a current position
    // call that overwrites it: it stays at 6 s when the start goes to 2 s.
    ASSERT_EQ(S_OK, controls.SetStopPosition(6 * kUnitsPerSecond));
    EXPECT_EQ(6 * kUnitsPerSecond, Stop());
    ASSERT_EQ(S_OK, controls.SetCurrentPosition(2 * kUnitsPerSecond));
    EXPECT_EQ(6 * kUnitsPerSecond, Stop());
    ASSERT_EQ(S_OK, controls.SetPositions(kUnitsPerSecond, 3 * kUnitsPerSecond));
    EXPECT_EQ(3 * kUnitsPerSecond, Stop());
    ASSERT_EQ(S_OK, controls.SetStopPosition(4 * kUnitsPerSecond));

    // What plays is the second from 1 s to 4 s: the stop call kept the start.
    ASSERT_EQ(S_OK, controls.RemoveClock());
    ASSERT_EQ(S_OK, controls.Run());
    LONG code = 0;
    ASSERT_EQ(S_OK, controls.WaitForCompletion(&code, 10000));
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, controls.GetCurrentPosition(&position));
    // At the end the position is the stop, 4 s, while the duration stays that of the whole tone,
    // 10 s, and not the length of the part played.
    EXPECT_EQ(4 * kUnitsPerSecond, position);
    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, controls.GetDuration(&duration));
    EXPECT_EQ(10 * kUnitsPerSecond, duration);
}

TEST_F(ControlsTest, GetStateAnswersAtOnceWhileThePauseWaitsForItsFirstSample)
{
    CToneSource* source = BuildTone(kUnitsPerSecond);
    // With the gate closed no sample reaches the sink, so the pause can't complete: S_FALSE means
    // it is still under way.
    source->SetGateOpen(false);
    EXPECT_EQ(S_FALSE, controls.Pause());
    // No valid state: State_Stopped is 0, so starting from 0 could hide a call that writes
    // nothing.
    OAFilterState state = -1;
    EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, controls.GetState(&state));
    EXPECT_EQ(State_Paused, state);
    // Opened before the stop, so that the source is not still held at its gate when the graph
    // stops.
    source->SetGateOpen(true);
    ASSERT_EQ(S_OK, controls.Stop());
    EXPECT_EQ(S_OK, controls.GetState(&state));
    EXPECT_EQ(State_Stopped, state);
}

TEST_F(ControlsTest, StopAndNotifyOnAStoppedGraphDeliversTheEvent)
{
    BuildTone(kUnitsPerSecond);
    // The graph was never run, so the event can't depend on a change of state. Two different
    // parameters would show them swapped or dropped.
    ASSERT_EQ(S_OK, controls.StopAndNotify(EC_TEST_EVENT, 11, 22));
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Waits up to a second, so the event need not be in the queue when StopAndNotify returns.
    ASSERT_EQ(S_OK, graph.GetMediaEvent()->GetEvent(&code, &p1, &p2, 1000));
    EXPECT_EQ(EC_TEST_EVENT, code);
    EXPECT_EQ(11, p1);
    EXPECT_EQ(22, p2);
}

TEST_F(ControlsTest, RemoveClockRunsTheGraphFasterThanRealTime)
{
    BuildTone(60 * kUnitsPerSecond);
    // With no clock the sink has no times to wait for, and samples pass as fast as they are made.
    // Ending 60 s of tone within 5 s takes at least twelve times real time, which a graph kept to
    // its clock can't reach.
    ASSERT_EQ(S_OK, controls.RemoveClock());
    ASSERT_EQ(S_OK, controls.Run());
    LONG code = 0;
    // A minute of tone ends well within the few seconds of the wait.
    ASSERT_EQ(S_OK, controls.WaitForCompletion(&code, 5000));
    // The wait also ends when playback is aborted, so the code is checked to be the one for a
    // regular end.
    EXPECT_EQ(EC_COMPLETE, code);
}

TEST_F(ControlsTest, RateAndTimeFormatGoToTheGraphsSeeking)
{
    BuildTone(kUnitsPerSecond);
    GUID format = GUID_NULL;
    ASSERT_EQ(S_OK, controls.GetTimeFormat(&format));
    EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, format);
    EXPECT_EQ(E_POINTER, controls.GetTimeFormat(nullptr));
    // Any failure will do; which code the graph gives is left open.
    EXPECT_NE(S_OK, controls.SetTimeFormat(&TIME_FORMAT_SAMPLE)); // media time only
    double rate = 0;
    ASSERT_EQ(S_OK, controls.GetRate(&rate));
    // An exact comparison is fine here, as 1.0 has an exact double and nothing has changed the
    // rate.
    EXPECT_EQ(1.0, rate);
    EXPECT_EQ(S_OK, controls.SetFlag());
}
