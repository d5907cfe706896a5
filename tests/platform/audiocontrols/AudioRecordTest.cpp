// The recorder on a sound server of the test's own: its devices and inputs
// as the sound server lists them, a capture of the null sink's monitor
// while a tone plays into the sink, events on the UI thread, and no device
// without a server.
#include "platform/audiocontrols/AudioRecord2.h"
#include "platform/audiocontrols/AudioRecord2Ptr.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/SafeArray.h"
#include "platform/com/StandaloneObject.h"
#include "platform/ui/UiDispatcher.h"
#include "support/CommandOutput.h"
#include "support/MethodSlot.h"
#include "support/PrivateSoundServer.h"
#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/StartedThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Takes the samples as the recording form does: the file's at event 1,
// the display's at event 2.
class RecordSink : public CStandaloneObject<IDispatch> {
public:
    // The recorder is kept as a raw pointer without AddRef, since a counted one would form a cycle
    // with the reference the connection point takes to the sink. Whoever creates the sink must
    // therefore keep the recorder alive for as long as events can arrive.
    explicit RecordSink(IAudioRecord2* recorder)
        : CStandaloneObject<IDispatch>(DIID_IAudioRecord2Events), m_recorder(recorder)
    {
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // An event counts only when its id and argument count both fit. One with another shape is
    // still answered with S_OK, so it shows up in the tests as a missing count, not as an error.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) override
    {
        offUiThread += ui::IsUiThread() ? 0 : 1;
        SAFEARRAY* array = nullptr;
        if (id == kRecordEventSamples && params->cArgs == 1 && m_recorder->GetRecordedSamples(&array) == S_OK) {
            // cElements counts single samples, with left and right interleaved, so one second at
            // 44,100 Hz stereo adds 88,200 entries.
            auto* data = static_cast<short*>(array->pvData);
            samples.insert(samples.end(), data, data + array->rgsabound[0].cElements);
            ++fileEvents;
        }
        if (id == kRecordEventDisplay && params->cArgs == 3 && m_recorder->GetLatestSamples(2048, &array) == S_OK) {
            displayed = array->rgsabound[0].cElements;
            ++displayEvents;
        }
        // The array belongs to the caller once a getter has succeeded. It is still null when
        // neither branch matched, and then there is nothing to destroy.
        if (array)
            SafeArrayDestroy(array);
        return S_OK;
    }

    std::vector<short> samples;
    ULONG displayed = 0;
    int fileEvents = 0, displayEvents = 0, offUiThread = 0;

private:
    IAudioRecord2* m_recorder;
};

// The strongest frequency among whole hertz from 100 to 5,000 of the left
// channel of a window (a plain DFT of a second).
int DominantFrequency(const std::vector<short>& stereo, std::size_t firstFrame, int rate)
{
    int best = 0;
    double bestPower = 0;
    // The loop reads rate / 10 frames, a tenth of a second. Over that window any multiple of 10 Hz
    // completes whole cycles (1,000 Hz makes 100 of them in 4,410 frames), so a pure tone on one
    // step gives almost nothing on the others. The caller must leave that many frames after
    // firstFrame.
    for (int hz = 100; hz <= 5000; hz += 10) {
        double re = 0, im = 0;
        for (int i = 0; i < rate / 10; ++i) {
            double phase = 2 * M_PI * hz * i / rate;
            double s = stereo[2 * (firstFrame + std::size_t(i))];
            re += s * std::cos(phase);
            im += s * std::sin(phase);
        }
        // The comparison is strict, so the lower frequency wins a tie and a silent window returns
        // 0.
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = hz;
        }
    }
    return best;
}

class AudioRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The test's own thread becomes the UI thread; RecordSink measures each event against it.
        ui::SetUiThread();
        audiocontrols::RegisterAudioRecord();
    }
    void TearDown() override { CoUninitialize(); }

    static ComPtr<IAudioRecord2> Make()
    {
        // ASSERT cannot be used in a function that returns a value, so a failed creation is only
        // recorded here and the caller gets a null pointer.
        ComPtr<IAudioRecord2> made;
        EXPECT_EQ(CoCreateInstance(CLSID_AudioRecord2, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioRecord2,
                                   made.PutVoid()),
                  S_OK);
        return made;
    }

    // The index of the device whose input is the null sink's monitor, selected.
    static LONG MonitorDevice(IAudioRecord2* raw)
    {
        CAudioRecord2Ptr recorder(raw);
        // DeviceCount and InputCount give the last index, not a number of entries, hence the <=.
        // With no device the value is -1 and the body does not run. The search leaves its match
        // selected on the recorder, and the capture tests rely on that.
        for (LONG d = 0; d <= recorder.DeviceCount(); ++d) {
            recorder.SelectDevice(d);
            for (LONG s = 0; s <= recorder.InputCount(); ++s) {
                recorder.SelectInput(s);
                if (recorder.InputName() == "ci_sink.monitor")
                    return d;
            }
        }
        return -1;
    }
};

TEST_F(AudioRecordTest, MethodsKeepTheirPlaces)
{
    // Each number is the method's index in the vtable, inherited methods included. Inserting or
    // moving a method shifts those after it, and callers that go by position would then reach the
    // wrong one.
    EXPECT_EQ(slotOf(&IAudioRecord2::OpenCapture), 9u);
    EXPECT_EQ(slotOf(&IAudioRecord2::GetRecordedSamples), 12u);
    EXPECT_EQ(slotOf(&IAudioRecord2::GetLatestSamples), 15u);
    EXPECT_EQ(slotOf(&IAudioRecord2::put_EventsEnabled), 22u);
    EXPECT_EQ(slotOf(&IAudioRecord2::put_EventInterval), 24u);
    EXPECT_EQ(slotOf(&IAudioRecord2::Start), 39u);
    EXPECT_EQ(slotOf(&IAudioRecord2::get_DeviceName), 41u);
    EXPECT_EQ(slotOf(&IAudioRecord2::SelectDevice), 43u);
    EXPECT_EQ(slotOf(&IAudioRecord2::get_InputName), 46u);
    EXPECT_EQ(slotOf(&IAudioRecord2::SelectInput), 48u);
    EXPECT_EQ(slotOf(&IAudioRecord2::get_InputSelectable), 55u);
    EXPECT_EQ(slotOf(&IAudioRecord2::put_InputSelected), 57u);
}

TEST_F(AudioRecordTest, NoSoundServerMeansNoDevice)
{
    const char* old = std::getenv("PULSE_SERVER");
    // The value is copied because a later setenv may invalidate the pointer getenv returned.
    std::string kept = old ? old : "";
    TempDir dir;
    ::setenv("PULSE_SERVER", ("unix:" + dir.file("none")).c_str(), 1);
    ComPtr<IAudioRecord2> recorder = Make();
    // The initial value is the one the check below rejects, so a Start that never wrote its result
    // would fail the test. Where success is expected the tests begin with 1 for the same reason.
    LONG last = 0, started = 0;
    EXPECT_EQ(recorder->get_DeviceCount(&last), S_OK);
    EXPECT_EQ(last, -1);
    // The wrapper turns a failing HRESULT into a thrown ComError, while the raw interface below
    // returns the code.
    EXPECT_THROW(CAudioRecord2Ptr(recorder.Get()).SelectDevice(0), ComError);
    EXPECT_NE(recorder->OpenCapture(), S_OK);
    // Start returns S_OK even though nothing records; its out parameter carries the failure, so
    // callers have to look at both.
    EXPECT_EQ(recorder->Start(&started), S_OK);
    EXPECT_NE(started, 0);
    // A variable that was unset before is removed again, not left behind as an empty one.
    if (old)
        ::setenv("PULSE_SERVER", kept.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
}

class AudioRecordServerTest : public AudioRecordTest {
protected:
    void SetUp() override
    {
        AudioRecordTest::SetUp();
        if (!server.Started())
            GTEST_SKIP() << "no sound server";
    }
    // As a member the server is constructed before SetUp runs and destroyed after TearDown, so it
    // spans everything a test does with a recorder.
    PrivateSoundServer server;
};

TEST_F(AudioRecordServerTest, TheNullSinksMonitorIsAnInput)
{
    ComPtr<IAudioRecord2> recorder = Make();
    LONG device = MonitorDevice(recorder.Get());
    ASSERT_GE(device, 0);
    EXPECT_FALSE(CAudioRecord2Ptr(recorder.Get()).DeviceName().empty());
    VARIANT_BOOL enabled = 0, selectable = 0, selected = 0;
    EXPECT_EQ(recorder->get_DeviceEnabled(&enabled), S_OK);
    EXPECT_EQ(recorder->get_InputSelectable(&selectable), S_OK);
    EXPECT_EQ(recorder->get_InputSelected(&selected), S_OK);
    EXPECT_EQ(enabled, VARIANT_TRUE);
    EXPECT_EQ(selectable, VARIANT_TRUE);
    EXPECT_EQ(selected, VARIANT_TRUE);
    // Selecting the input by index and switching its selected flag are separate: after the flag is
    // cleared, the getter still reports on the same input.
    EXPECT_EQ(recorder->put_InputSelected(VARIANT_FALSE), S_OK);
    EXPECT_EQ(recorder->get_InputSelected(&selected), S_OK);
    EXPECT_EQ(selected, VARIANT_FALSE);
    EXPECT_EQ(recorder->put_InputSelected(VARIANT_TRUE), S_OK);
    EXPECT_EQ(recorder->get_InputSelected(&selected), S_OK);
    EXPECT_EQ(selected, VARIANT_TRUE);
    EXPECT_NE(recorder->SelectInput(99), S_OK);
}

// The ticker starts with the recording and is joined when it stops, each time.
TEST_F(AudioRecordServerTest, EachStopJoinsTheTicker)
{
    ComPtr<IAudioRecord2> recorder = Make();
    ASSERT_GE(MonitorDevice(recorder.Get()), 0);
    ASSERT_EQ(recorder->put_EventInterval(10), S_OK);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(recorder->OpenCapture(), S_OK);
        // Taken after OpenCapture and before Start, so that only what Start launches is counted.
        const StartedThreads threads;
        LONG started = 1;
        ASSERT_EQ(recorder->Start(&started), S_OK);
        ASSERT_EQ(started, 0);
        EXPECT_EQ(threads.Running(), 1u) << "no ticker";
        ASSERT_EQ(recorder->CloseCapture(), S_OK);
        // There is no wait before this check: the join has to be complete by the time CloseCapture
        // returns.
        EXPECT_TRUE(threads.AllJoined()) << "the ticker outlived its stop";
    }
}

TEST_F(AudioRecordServerTest, CapturesTheToneOnTheSinkAtTheEventInterval)
{
    TempDir dir;
    std::string tone = dir.file("tone.wav");
    // Eight seconds leave room for the player to connect and for three seconds of capture. At -6
    // dB the peak is about half of full scale, some 16,000, far above the 4,000 that counts as
    // loud below.
    CommandOutput("sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 8 sine 1000 gain -6 2>&1");
    ComPtr<IAudioRecord2> recorder = Make();
    ASSERT_GE(MonitorDevice(recorder.Get()), 0);
    // The test holds its own reference to the sink and gives it up only after Unadvise, so the
    // counters can still be read once the capture is closed.
    auto* sink = new RecordSink(recorder.Get());
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(recorder->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_IAudioRecord2Events, point.Put()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);

    ASSERT_EQ(recorder->put_EventInterval(50), S_OK);
    ASSERT_EQ(recorder->put_EventsEnabled(VARIANT_TRUE), S_OK);
    ASSERT_EQ(recorder->SetFormat(44100, 2), S_OK);
    ASSERT_EQ(recorder->OpenCapture(), S_OK);
    LONG started = 1;
    ASSERT_EQ(recorder->Start(&started), S_OK);
    ASSERT_EQ(started, 0);
    auto start = std::chrono::steady_clock::now();
    // The player runs in the background because this thread has to go on dispatching events. Its
    // output is redirected so that it does not hold the command's pipe open.
    CommandOutput("paplay --device=ci_sink '" + tone + "' >/dev/null 2>&1 &");
    // At least three seconds of capture, taken event by event, the last
    // tenth of a second of them loud (the player has connected).
    auto toneHeard = [&] {
        const auto& got = sink->samples;
        if (got.size() < 3u * 44100 * 2)
            return false;
        int peak = 0;
        // 8,820 samples are 4,410 stereo frames, the last tenth of a second.
        for (std::size_t i = got.size() - 8820; i < got.size(); ++i)
            peak = std::max(peak, std::abs(int(got[i])));
        return peak > 4000;
    };
    // The second call grants another full wait when the first one runs out.
    EXPECT_TRUE(PumpUntil(toneHeard) || PumpUntil(toneHeard));
    recorder->CloseCapture();
    auto intervals = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start) /
                     std::chrono::milliseconds(50);
    // Copied before the queue is drained, so rounds still waiting there do not enter the
    // comparison with the elapsed intervals.
    int fileEvents = sink->fileEvents;
    ui::DispatchPending();

    EXPECT_EQ(sink->offUiThread, 0);
    EXPECT_GT(sink->displayEvents, 20);
    EXPECT_EQ(sink->displayed, 2048u);
    // One round an interval at most, and most intervals get theirs.
    EXPECT_LE(fileEvents, intervals + 1);
    // Three seconds at 50 ms are 60 intervals, for which between 31 and 61 file events pass.
    EXPECT_GT(fileEvents, intervals / 2);
    ASSERT_GE(sink->samples.size(), 3u * 44100 * 2);
    // The capture starts with silence until the player connects: a later window.
    std::size_t frames = sink->samples.size() / 2;
    // The window begins half a second before the end and DominantFrequency reads a tenth of a
    // second from there, so it stays inside the samples.
    EXPECT_EQ(DominantFrequency(sink->samples, frames - 44100 / 2, 44100), 1000);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    sink->Release();
}

// The ticker's thread queues each round of events for the UI thread; a
// round may still wait there when the form lets the recorder go (a stop
// at the end of a schedule): it reaches nothing.
TEST_F(AudioRecordServerTest, ARoundStillQueuedWhenTheRecorderGoesReachesNothing)
{
    ComPtr<IAudioRecord2> recorder = Make();
    ASSERT_GE(MonitorDevice(recorder.Get()), 0);
    ASSERT_EQ(recorder->put_EventInterval(50), S_OK);
    ASSERT_EQ(recorder->put_EventsEnabled(VARIANT_TRUE), S_OK);
    ASSERT_EQ(recorder->OpenCapture(), S_OK);
    // Empties the queue before Start, so that what WaitForPending finds next comes from the
    // running capture.
    ui::DispatchPending();
    LONG started = 1;
    ASSERT_EQ(recorder->Start(&started), S_OK);
    ASSERT_TRUE(ui::WaitForPending(5000)) << "no round queued";
    recorder.Reset();
    // At least one queued call must really run after the release; otherwise the test would pass
    // without having tried the case.
    EXPECT_GE(ui::DispatchPending(), 1u);
}

} // namespace
