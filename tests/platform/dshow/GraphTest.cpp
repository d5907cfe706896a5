/*
 * Runs the filter graph on synthetic sources, pass-through filters and sinks, and checks
 * connecting, state changes, seeking, events and errors. A streaming test adds its filters,
 * connects their pins, runs the graph and waits for the final event, then compares the bytes the
 * sink counted with what BytesOf computes for the duration. Connections have to be made while the
 * graph is stopped. The filters are used through plain pointers that stay valid because the graph
 * holds them. The notification test also passes its results through a global list that fills when
 * the UI queue is dispatched.
 */
#include "GraphFixture.h"

#include "platform/dshow/MediaType.h"
#include "platform/ui/UiDispatcher.h"

#include <chrono>
#include <thread>

using namespace synthetic;

namespace {

// With raw set, the source offers a type that the counting sink refuses, so the two can meet only
// through a converter.
ToneSettings Tone(REFERENCE_TIME duration, bool raw = false)
{
    ToneSettings s;
    s.duration = duration;
    s.raw = raw;
    return s;
}

} // namespace

TEST_F(GraphFixture, DirectChainRunsToCompletionWithTheClock)
{
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond / 4)), u"Tone");
    auto* pass = Add(new CPassThrough(), u"Pass");
    auto* sink = Add(new CCountingSink(), u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(pass, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(pass, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));

    CMediaType connected;
    ASSERT_EQ(S_OK, Pin(sink, PINDIR_INPUT)->ConnectionMediaType(&connected));
    // 18 bytes is a WAVEFORMATEX with nothing after it; the size is asserted before the block is
    // read as one.
    ASSERT_EQ(18u, connected.cbFormat);
    auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(connected.pbFormat);
    EXPECT_EQ(WAVE_FORMAT_PCM, wfx->wFormatTag);
    // Two channels of two bytes make a 4-byte frame, and 44100 frames a second make 176400 bytes.
    EXPECT_EQ(4, wfx->nBlockAlign);
    EXPECT_EQ(176400u, wfx->nAvgBytesPerSec);

    // Run may answer S_FALSE while the change of state is still under way, so any success code
    // will do.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ComPtr<IMediaFilter> timing;
    graph.As(IID_IMediaFilter, timing);
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(S_OK, timing->GetSyncSource(clock.Put())) << "the graph runs on a clock";
    REFERENCE_TIME begin = 0, end = 0;
    // Taken after Run, when a little of the tone may already have played. That is why the limit
    // below is a fifth of a second and not the full quarter.
    clock->GetTime(&begin);
    LONG code = 0;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    // Paced by the graph's clock: a quarter second cannot play faster on it.
    clock->GetTime(&end);
    EXPECT_GE(end - begin, kUnitsPerSecond / 5);
    EXPECT_EQ(BytesOf(kUnitsPerSecond / 4), sink->Bytes());
    EXPECT_EQ(sink->Samples(), pass->Samples());
    EXPECT_EQ(std::vector<REFERENCE_TIME>{0}, sink->Starts()); // contiguous times from 0

    LONG c;
    LONG_PTR p1, p2;
    // WaitForCompletion leaves the event in the queue, so it can still be read here. The next
    // call, which does not wait, finds the queue empty and returns E_ABORT.
    ASSERT_EQ(S_OK, events->GetEvent(&c, &p1, &p2, 0));
    EXPECT_EQ(EC_COMPLETE, c);
    EXPECT_EQ(E_ABORT, events->GetEvent(&c, &p1, &p2, 0));
}

TEST_F(GraphFixture, FreeRunningGraphIgnoresTimestamps)
{
    ComPtr<IMediaFilter> filter;
    graph.As(IID_IMediaFilter, filter);
    // A null clock turns pacing off, and GetSyncSource then answers S_FALSE, as checked at the
    // end.
    ASSERT_EQ(S_OK, filter->SetSyncSource(nullptr));
    auto* source = Add(new CToneSource(Tone(600 * kUnitsPerSecond)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    // Ten minutes of audio: only a graph without a clock finishes this soon.
    ASSERT_EQ(S_OK, events->WaitForCompletion(60000, &code));
    EXPECT_EQ(BytesOf(600 * kUnitsPerSecond), sink->Bytes());
    ComPtr<IReferenceClock> clock;
    EXPECT_EQ(S_FALSE, filter->GetSyncSource(clock.Put()));
}

TEST_F(GraphFixture, IntelligentConnectInsertsTheShortestChain)
{
    // The pass-through comes first in the list but does not help to reach PCM, so it must not turn
    // up in the finished chain.
    dshow::SetConnectCandidates({{CLSID_PassThrough, "Pass"}, {CLSID_RawToPcm, "Raw to PCM"}});
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond / 10, true)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    // Shows first that the pins cannot meet directly; otherwise the connection below would prove
    // nothing about inserted filters.
    EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->Connect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)));

    std::vector<CLSID> classes;
    ComPtr<IEnumFilters> e;
    graph->EnumFilters(e.Put());
    IBaseFilter* f;
    // Next hands over a reference with each filter, which the loop releases once the class id is
    // read.
    while (e->Next(1, &f, nullptr) == S_OK) {
        CLSID id;
        f->GetClassID(&id);
        classes.push_back(id);
        f->Release();
    }
    // The filters are listed in the order they were added: the two from the test, then the single
    // converter that Connect inserted.
    EXPECT_EQ((std::vector<CLSID>{CLSID_ToneSource, CLSID_CountingSink, CLSID_RawToPcm}), classes);
    ComPtr<IBaseFilter> inserted;
    // The inserted filter goes by the name given in its candidate entry.
    EXPECT_EQ(S_OK, graph->FindFilterByName(u"Raw to PCM", inserted.Put()));

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONG code = 0;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    EXPECT_EQ(BytesOf(kUnitsPerSecond / 10), sink->Bytes());
}

TEST_F(GraphFixture, RenderEndsInACandidateRenderer)
{
    // The source's PCM can go straight into the renderer, so the pass-through, though listed
    // first, must not remain in the graph.
    dshow::SetConnectCandidates({{CLSID_PassThrough, "Pass"}, {CLSID_NullRenderer, "Null"}});
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond / 10)), u"Tone");
    ASSERT_EQ(S_OK, graph->Render(Pin(source, PINDIR_OUTPUT)));
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, graph->FindFilterByName(u"Null", renderer.Put()));
    EXPECT_EQ(VFW_E_NOT_FOUND, graph->FindFilterByName(u"Pass", renderer.Put()));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONG code = 0;
    EXPECT_EQ(S_OK, events->WaitForCompletion(10000, &code));
}

TEST_F(GraphFixture, ConnectionErrorsCarryTheirCodes)
{
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond, true)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    auto* pcm = Add(new CToneSource(Tone(kUnitsPerSecond)), u"Pcm");
    // Held by the test and never added to the graph, so its pin belongs to no graph.
    ComPtr<CCountingSink> outside(new CCountingSink());
    IPin* out = Pin(source, PINDIR_OUTPUT);
    IPin* in = Pin(sink, PINDIR_INPUT);

    EXPECT_EQ(VFW_E_INVALID_DIRECTION, graph->ConnectDirect(in, out, nullptr));
    EXPECT_EQ(VFW_E_NOT_IN_GRAPH, graph->ConnectDirect(out, Pin(outside.Get(), PINDIR_INPUT), nullptr));
    // With no type given, the pins run out of types to try; with the explicit PCM type two lines
    // down, the refusal concerns that one type and has a different code.
    EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, graph->ConnectDirect(out, in, nullptr));
    CMediaType pcmType = MakePcmMediaType(2, 44100, 16);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, graph->ConnectDirect(out, in, &pcmType));
    // SetUp left the candidate list empty, so neither Connect nor Render has anything to bridge
    // the raw type with, and each reports its own code.
    EXPECT_EQ(VFW_E_CANNOT_CONNECT, graph->Connect(out, in));
    EXPECT_EQ(VFW_E_CANNOT_RENDER, graph->Render(out));

    // From here on the sink's input is taken, which the checks for an existing connection and for
    // a graph that is not stopped rely on.
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(pcm, PINDIR_OUTPUT), in, nullptr));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, graph->Connect(Pin(pcm, PINDIR_OUTPUT), in));
    ComPtr<IPin> peer;
    // A failed query must also leave the pointer null.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, out->ConnectedTo(peer.Put()));
    EXPECT_EQ(nullptr, peer.Get());

    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    // These pins would be refused when stopped as well, yet the state of the graph is what gets
    // reported.
    EXPECT_EQ(VFW_E_NOT_STOPPED, graph->ConnectDirect(out, in, nullptr));
    EXPECT_EQ(VFW_E_NOT_STOPPED, in->Disconnect());
    EXPECT_EQ(VFW_E_NOT_STOPPED, graph->Reconnect(in));
    control->Stop();
    // Once the graph is stopped, the same call succeeds and the pin ends up connected again.
    EXPECT_EQ(S_OK, graph->Reconnect(in));
    EXPECT_TRUE(dshow::IsPinConnected(in));
}

TEST_F(GraphFixture, FilterNamesAreMadeUnique)
{
    Add(new CCountingSink(), u"Sink");
    // The test keeps its own reference, so the filter can still be queried after the graph has let
    // it go.
    ComPtr<CCountingSink> second(new CCountingSink());
    // A success code: the filter is in the graph, but under a changed name.
    EXPECT_EQ(VFW_S_DUPLICATE_NAME, graph->AddFilter(second.Get(), u"Sink"));
    ComPtr<IBaseFilter> found;
    EXPECT_EQ(S_OK, graph->FindFilterByName(u"Sink 0001", found.Put()));
    // Both sides are compared as the same interface, since one object can have a different address
    // for each interface.
    EXPECT_EQ(static_cast<IBaseFilter*>(second.Get()), found.Get());
    FILTER_INFO info{};
    second->QueryFilterInfo(&info);
    EXPECT_EQ(WideString(u"Sink 0001"), WideString(info.achName));
    EXPECT_EQ(static_cast<IFilterGraph*>(graph.Get()), info.pGraph);
    // QueryFilterInfo added a reference to the graph, which the caller has to give back. After the
    // removal the pointer is null and there is nothing to release.
    info.pGraph->Release();

    EXPECT_EQ(S_OK, graph->RemoveFilter(second.Get()));
    EXPECT_EQ(VFW_E_NOT_FOUND, graph->RemoveFilter(second.Get()));
    second->QueryFilterInfo(&info);
    EXPECT_EQ(nullptr, info.pGraph);
}

TEST_F(GraphFixture, PauseStaysIntermediateUntilTheRendererHoldsASample)
{
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond / 10)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));
    // With the gate shut before Pause, no sample can reach the sink, so the change to paused
    // cannot finish and Pause answers S_FALSE.
    source->SetGateOpen(false);
    EXPECT_EQ(S_FALSE, control->Pause());
    OAFilterState state = -1;
    // After 50 ms without a sample the call reports the state being entered, with a code saying
    // that it is not reached yet.
    EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, control->GetState(50, &state));
    EXPECT_EQ(State_Paused, state);
    source->SetGateOpen(true);
    // Opening the gate lets the first sample through to the sink, which completes the pause.
    EXPECT_EQ(S_OK, control->GetState(5000, &state));
    EXPECT_EQ(0, sink->Samples()); // held, not shown, while paused
    ASSERT_EQ(S_OK, control->Run());
    LONG code;
    EXPECT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    // The sample held during the pause is part of the total: a tenth of a second is 4410 frames,
    // or 17640 bytes.
    EXPECT_EQ(BytesOf(kUnitsPerSecond / 10), sink->Bytes());
}

TEST_F(GraphFixture, WaitForCompletionTellsTimeOutFromStopped)
{
    auto* source = Add(new CToneSource(Tone(30 * kUnitsPerSecond)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));
    LONG code = -1;
    // A stopped graph has nothing to wait for and says so at once.
    EXPECT_EQ(VFW_E_WRONG_STATE, events->WaitForCompletion(0, &code));
    ASSERT_EQ(S_OK, control->Run());
    // Here the graph is running and only the time is up, so the code differs and the event is
    // reported as 0.
    EXPECT_EQ(E_ABORT, events->WaitForCompletion(50, &code));
    EXPECT_EQ(0, code);
    // Stops the graph from a second thread while this one is blocked in the wait, which must then
    // end with the code for a stopped graph and not with a timeout.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        control->Stop();
    });
    EXPECT_EQ(VFW_E_WRONG_STATE, events->WaitForCompletion(10000, &code));
    // The thread uses the fixture's control pointer, so it has to finish before the test returns.
    stopper.join();
    EXPECT_LT(sink->Bytes(), BytesOf(30 * kUnitsPerSecond));
}

TEST_F(GraphFixture, SeekWhilePausedPlaysTheRestOnly)
{
    ComPtr<IMediaFilter> filter;
    graph.As(IID_IMediaFilter, filter);
    // Without a clock the remaining six seconds of tone need not be waited for.
    filter->SetSyncSource(nullptr);
    auto* source = Add(new CToneSource(Tone(10 * kUnitsPerSecond)), u"Tone");
    auto* pass = Add(new CPassThrough(), u"Pass");
    auto* sink = Add(new CCountingSink(), u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(pass, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(pass, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));

    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
    EXPECT_EQ(10 * kUnitsPerSecond, duration);
    control->Pause();
    OAFilterState state;
    // Once paused, the sink already holds a sample from the start of the stream, and the seek has
    // to discard it.
    ASSERT_EQ(S_OK, control->GetState(5000, &state));
    LONGLONG at = 4 * kUnitsPerSecond;
    ASSERT_EQ(S_OK, seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    ASSERT_EQ(S_OK, control->Run());
    LONG code;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    // Ten seconds less the four skipped. Had the sample held before the seek been counted, the
    // total would be larger.
    EXPECT_EQ(BytesOf(6 * kUnitsPerSecond), sink->Bytes());
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&position));
    // The position is measured from the start of the stream, not from the seek point, so at the
    // end it equals the duration.
    EXPECT_EQ(10 * kUnitsPerSecond, position);
}

TEST_F(GraphFixture, SeekWhileRunningFlushesAndRestarts)
{
    auto* source = Add(new CToneSource(Tone(3 * kUnitsPerSecond)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, control->Run());
    // Lets some of the tone play on the clock first, so that the seek meets a stream in motion.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // 2.7 seconds into a tone of 3, which leaves 300 ms to play.
    LONGLONG at = 2700 * kUnitsPerMillisecond;
    ASSERT_EQ(S_OK, seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    LONG code;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    auto starts = sink->Starts();
    ASSERT_GE(starts.size(), 2u); // the stream started again from its new segment
    // Sample times count from the start of the new segment, so they begin at 0 again.
    EXPECT_EQ(0, starts.back());
    // How much played before the seek depends on timing, so the total has only limits: less than
    // the whole tone, and at least the last 300 ms, which is 13230 frames or 52920 bytes.
    EXPECT_LT(sink->Bytes(), BytesOf(3 * kUnitsPerSecond));
    EXPECT_GE(sink->Bytes(), BytesOf(300 * kUnitsPerMillisecond));
}

TEST_F(GraphFixture, StopReleasesAPausedPipelineAndRunStartsAgain)
{
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond / 5)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr));
    control->Pause();
    OAFilterState state;
    ASSERT_EQ(S_OK, control->GetState(5000, &state));
    ASSERT_EQ(S_OK, control->Stop()); // the held sample and the blocked source let go
    // A timeout of 0 does not wait, so Stop must have finished its work by the time it returned.
    ASSERT_EQ(S_OK, control->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
    ASSERT_EQ(S_OK, control->Run());
    LONG code;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    // The second run starts from the beginning, and the sample held before the stop is not
    // counted: exactly a fifth of a second, 35280 bytes.
    EXPECT_EQ(BytesOf(kUnitsPerSecond / 5), sink->Bytes());
}

TEST_F(GraphFixture, StreamErrorAbortsWithItsCode)
{
    ComPtr<IMediaFilter> filter;
    graph.As(IID_IMediaFilter, filter);
    filter->SetSyncSource(nullptr);
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond)), u"Tone");
    auto* pass = Add(new CPassThrough(), u"Pass");
    auto* sink = Add(new CCountingSink(), u"Sink");
    graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(pass, PINDIR_INPUT), nullptr);
    graph->ConnectDirect(Pin(pass, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr);
    // Set before Run, so no sample gets past this filter and the sink's count stays at 0.
    pass->FailWith(E_OUTOFMEMORY);
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    // The wait itself succeeds even though the stream failed. Only the event code tells an abort
    // from a completion, so callers must check both.
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    EXPECT_EQ(EC_ERRORABORT, code);
    LONG c;
    LONG_PTR p1, p2;
    ASSERT_EQ(S_OK, events->GetEvent(&c, &p1, &p2, 0));
    EXPECT_EQ(EC_ERRORABORT, c);
    // The first parameter of an abort carries the HRESULT of the filter that failed.
    EXPECT_EQ(E_OUTOFMEMORY, static_cast<HRESULT>(p1));
    EXPECT_EQ(0, sink->Samples());
}

namespace {

// Global because the poster is a plain function pointer and can carry no state of its own.
std::vector<std::pair<LONG, LPARAM>> g_posted;

void PostThroughDispatcher(OAHWND, LONG message, WPARAM, LPARAM lParam)
{
    // Captures by value, since the lambda runs after this function has returned, when the queue is
    // dispatched.
    ui::Post([=] { g_posted.emplace_back(message, lParam); });
}

} // namespace

TEST_F(GraphFixture, NotifyWindowHearsOfEventsOnTheUiThread)
{
    // Makes the test's own thread the UI thread, so the posted calls run only when it dispatches
    // them below.
    ui::SetUiThread();
    dshow::SetNotifyWindowPoster(&PostThroughDispatcher);
    ASSERT_EQ(S_OK, events->SetNotifyWindow(0x1234, 0x8001, 77));
    // Without default handling the graph passes on the renderer's own completion event, which is
    // why its second parameter names the filter below.
    ASSERT_EQ(S_OK, events->CancelDefaultHandling(EC_COMPLETE));
    auto* source = Add(new CToneSource(Tone(kUnitsPerSecond / 20)), u"Tone");
    auto* sink = Add(new CCountingSink(), u"Sink");
    graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr);
    ASSERT_EQ(S_OK, control->Run());
    LONG code;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    // The post can arrive after the wait for completion has returned, so the queue is awaited
    // before it is dispatched.
    ASSERT_TRUE(ui::WaitForPending(5000));
    ui::DispatchPending();
    ASSERT_EQ(1u, g_posted.size());
    EXPECT_EQ(0x8001, g_posted[0].first);
    EXPECT_EQ(77, g_posted[0].second);
    LONG c;
    LONG_PTR p1, p2;
    // The notification only announces the event; the event itself is still in the queue.
    ASSERT_EQ(S_OK, events->GetEvent(&c, &p1, &p2, 0));
    EXPECT_EQ(EC_COMPLETE, c); // undigested: the renderer itself is named
    // Cast to IBaseFilter before it becomes a number, because that interface may lie at another
    // address than the sink object.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(sink)), p2);
    // The poster is set for the whole process, so it is cleared for the tests that follow.
    dshow::SetNotifyWindowPoster(nullptr);
}

TEST_F(GraphFixture, OneCompletionOnceEveryRendererEnded)
{
    auto* shortTone = Add(new CToneSource(Tone(kUnitsPerSecond / 20)), u"Short");
    auto* longTone = Add(new CToneSource(Tone(kUnitsPerSecond * 3 / 10)), u"Long");
    auto* early = Add(new CCountingSink(), u"Early");
    auto* late = Add(new CCountingSink(), u"Late");
    // Two separate chains in one graph: 50 ms and 300 ms of tone.
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(shortTone, PINDIR_OUTPUT), Pin(early, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(longTone, PINDIR_OUTPUT), Pin(late, PINDIR_INPUT), nullptr));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONG code = 0;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    // The renderer that ended first did not end the graph.
    EXPECT_EQ(BytesOf(kUnitsPerSecond * 3 / 10), late->Bytes());
    EXPECT_EQ(BytesOf(kUnitsPerSecond / 20), early->Bytes());
    LONG c;
    LONG_PTR p1, p2;
    // Two renderers ended, yet the queue holds a single completion with S_OK as its result, and
    // then nothing.
    ASSERT_EQ(S_OK, events->GetEvent(&c, &p1, &p2, 0));
    EXPECT_EQ(EC_COMPLETE, c);
    EXPECT_EQ(S_OK, p1);
    EXPECT_EQ(E_ABORT, events->GetEvent(&c, &p1, &p2, 0));
}

TEST_F(GraphFixture, UnreadEventsKeepTheNewestAndTheCompletion)
{
    ComPtr<IMediaEventSink> sink;
    // Events are put straight into the graph's queue; no filter is added and the graph never runs.
    ASSERT_EQ(S_OK, graph.As(IID_IMediaEventSink, sink));
    constexpr LONG kFirstUserEvent = 0x8000;
    sink->Notify(kFirstUserEvent, 0, 0);
    sink->Notify(EC_USERABORT, 0, 0);
    // 999 more events, which makes 1001 in all with the two above.
    for (LONG i = 1; i < 1000; ++i)
        sink->Notify(kFirstUserEvent + i, 0, 0);
    std::vector<LONG> codes;
    LONG c;
    LONG_PTR p1, p2;
    while (events->GetEvent(&c, &p1, &p2, 0) == S_OK)
        codes.push_back(c);
    // The queue stops at 256 entries. The abort stays although it is older than hundreds of
    // dropped events, and the other 255 places go to the newest, numbers 745 to 999.
    ASSERT_EQ(256u, codes.size());
    EXPECT_EQ(EC_USERABORT, codes[0]);
    EXPECT_EQ(kFirstUserEvent + 1000 - 255, codes[1]);
    EXPECT_EQ(kFirstUserEvent + 999, codes.back());
}
