// The editor control without a window: made by class id, called at its
// places, its events counted by a sink, what it writes read back by
// ffprobe; playing and recording on the test environment's sound server.
#include "platform/audiocontrols/AudioControls.h"
#include "platform/audiocontrols/AudioEditor2.h"
#include "platform/audiocontrols/AudioEditorControl.h"
#include "platform/audiofile/AudioFile.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/TaskMemory.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/WideText.h"
#include "support/CommandOutput.h"
#include "support/MethodSlot.h"
#include "support/PrivateSoundServer.h"
#include "support/PumpUntil.h"
#include "support/SinkRecording.h"
#include "support/TaggedAudio.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Counts the control's events.
class EventSink : public IDispatch {
public:
    // The event interface's own id is accepted beside the two general ones because a connection
    // point asks its sink for that interface in Advise.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IAudioEditor2Events) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant because the sink is a member of the fixture and is never deleted
    // through Release. It has to be disconnected before the fixture goes, which TearDown does.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) override
    {
        // The value is read from iVal only after the type says VT_I2. Progress sent in another
        // type is not stored, and the tests would find the list empty.
        if (id == kEditorEventProgress && params->cArgs == 1 && params->rgvarg[0].vt == VT_I2)
            progress.push_back(params->rgvarg[0].iVal);
        else if (id == kEditorEventFinished && params->cArgs == 0)
            ++finished;
        return S_OK;
    }
    std::vector<short> progress;
    int finished = 0;
};

// Returns a copy with the channels interleaved, so a result taken before an edit can be compared
// with the document after it.
std::vector<int16_t> All(const AudioDocument& document)
{
    return document.Read(0, document.Frames());
}

std::string Probe(const std::string& path, const std::string& entry)
{
    // The output options make ffprobe print bare values without section names or keys. Only the
    // first line is returned, so a caller should ask for one entry at a time.
    std::string out = CommandOutput("ffprobe -v error -select_streams a:0 -show_entries " + entry +
                                    " -of default=nw=1:nk=1 '" + path + "' 2>/dev/null");
    return out.substr(0, out.find('\n'));
}

class AudioEditorControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The files are made once for the whole suite because each needs an external program.
        // Tests share them and must write their own output under other names.
        dir = new TempDir;
        // Two seconds at 44,100 Hz make the 88,200 frames the tests count on, with a peak near
        // half of full scale.
        std::system(("sox -n -r 44100 -c 2 -b 16 '" + dir->file("tone.wav") + "' synth 2 sine 1000 gain -6").c_str());
        tagged::Make(dir->file("tagged.mp3"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The apartment, the UI thread and the class registration all have to be in place before
        // CoCreateInstance looks up the class.
        ui::SetUiThread();
        RegisterAudioControls();
        ASSERT_EQ(CoCreateInstance(CLSID_AudioEditor2, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioEditor2,
                                   editor.PutVoid()),
                  S_OK);
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(editor->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID_IAudioEditor2Events, point.Put()), S_OK);
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    }
    void TearDown() override
    {
        // The encoder switch and the sample budget are global. Resetting them here covers tests
        // that an ASSERT ended early, which would otherwise pass their setting on to the next one.
        audiofile::HideMp3Encoder(false);
        AudioDocument::SetSampleBudget(0);
        // The sink is disconnected before the control is released, so nothing the control does on
        // its way out reaches it. Calls still queued are then run while the apartment is open and
        // do not spill into the next test.
        point->Unadvise(cookie);
        point.Reset();
        editor.Reset();
        ui::DispatchPending();
        CoUninitialize();
    }

    HRESULT Open(const std::string& path) { return editor->Open(ToWideText(path).c_str(), 0); }
    HRESULT Save(const std::string& path) { return editor->Save(ToWideText(path).c_str(), -1, 0); }
    LONG Frames()
    {
        ComPtr<IAudioEditorLength> length;
        EXPECT_EQ(editor->get_Length(length.Put()), S_OK);
        // Zero is a valid length, so -1 marks a getter that wrote nothing.
        LONG frames = -1;
        length->get_Samples(&frames);
        return frames;
    }
    LONG LastError()
    {
        // Starts at 1 so that a getter which leaves it alone cannot pass for the 0 of success.
        LONG error = 1;
        editor->get_LastError(&error);
        return error;
    }
    ComPtr<IAudioEditorEffects> Effects()
    {
        ComPtr<IAudioEditorEffects> effects;
        EXPECT_EQ(editor->get_Effects(effects.Put()), S_OK);
        return effects;
    }
    std::string FormatName()
    {
        ComPtr<IAudioEditorFormat> format;
        EXPECT_EQ(editor->get_Format(format.Put()), S_OK);
        WCHAR* name = nullptr;
        format->get_Name(&name);
        // The name is allocated by the control and freed by the caller, so it is converted to a
        // string of the test's own first.
        std::string text = ToNarrowText(name);
        CoTaskMemFree(name);
        return text;
    }

    static TempDir* dir;
    ComPtr<IAudioEditor2> editor;
    ComPtr<IConnectionPoint> point;
    EventSink sink;
    DWORD cookie = 0;
};

TempDir* AudioEditorControlTest::dir = nullptr;

TEST(AudioEditorPlacesTest, MethodsKeepTheirPlaces)
{
    // A plain TEST without the fixture: the places follow from the interface declarations alone,
    // so no control has to be made.
    EXPECT_EQ(slotOf(&IAudioEditor2::Open), 7u);
    EXPECT_EQ(slotOf(&IAudioEditor2::Save), 9u);
    EXPECT_EQ(slotOf(&IAudioEditor2::Play), 11u);
    EXPECT_EQ(slotOf(&IAudioEditor2::Resume), 15u);
    EXPECT_EQ(slotOf(&IAudioEditor2::ZoomIn), 18u);
    EXPECT_EQ(slotOf(&IAudioEditor2::DefaultView), 20u);
    EXPECT_EQ(slotOf(&IAudioEditor2::Undo), 25u);
    EXPECT_EQ(slotOf(&IAudioEditor2::Paste), 29u);
    EXPECT_EQ(slotOf(&IAudioEditor2::put_BorderStyle), 40u);
    EXPECT_EQ(slotOf(&IAudioEditor2::get_Display), 57u);
    EXPECT_EQ(slotOf(&IAudioEditor2::get_Colours), 61u);
    EXPECT_EQ(slotOf(&IAudioEditor2::get_Format), 63u);
    EXPECT_EQ(slotOf(&IAudioEditor2::get_Effects), 67u);
    EXPECT_EQ(slotOf(&IAudioEditor2::get_Length), 68u);
    EXPECT_EQ(slotOf(&IAudioEditor2::get_OutputFormat), 71u);
    EXPECT_EQ(slotOf(&IAudioEditor2::get_LastError), 72u);
    EXPECT_EQ(slotOf(&IAudioEditorDisplay::put_ChannelView), 11u);
    EXPECT_EQ(slotOf(&IAudioEditorColours::put_SelectionEdgeColor), 10u);
    EXPECT_EQ(slotOf(&IAudioEditorColours::put_WaveColor), 14u);
    EXPECT_EQ(slotOf(&IAudioEditorColours::put_SelectionColor), 16u);
    EXPECT_EQ(slotOf(&IAudioEditorColours::put_BackColor), 18u);
    EXPECT_EQ(slotOf(&IAudioEditorColours::put_LineColor), 24u);
    EXPECT_EQ(slotOf(&IAudioEditorColours::put_RulerColor), 34u);
    EXPECT_EQ(slotOf(&IAudioEditorFormat::get_Name), 18u);
    EXPECT_EQ(slotOf(&IAudioEditorEffects::Silence), 15u);
    EXPECT_EQ(slotOf(&IAudioEditorEffects::Normalise), 20u);
    EXPECT_EQ(slotOf(&IAudioEditorLength::SamplesToMilliseconds), 8u);
    EXPECT_EQ(slotOf(&IAudioEditorLength::get_Samples), 20u);
    EXPECT_EQ(slotOf(&IAudioEditorOutputFormat::SetPcm), 9u);
    EXPECT_EQ(slotOf(&IAudioEditorOutputFormat::put_WmaQuality), 21u);
}

TEST_F(AudioEditorControlTest, OpenCutAndSaveReportProgressAndTheEnd)
{
    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    EXPECT_EQ(Frames(), 88200);
    // No dispatching happens between the call and this check: the events must have arrived by the
    // time Open returns.
    EXPECT_EQ(sink.finished, 1);
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_EQ(sink.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end()));
    EXPECT_NE(FormatName().find("44100"), std::string::npos) << FormatName();

    // The arguments are two ends and not a start and a length, and they may come in reverse. This
    // selects frames 22,050 to 44,100, and cutting them leaves 88,200 - 22,050 = 66,150.
    ASSERT_EQ(editor->Select(44100, 22050), S_OK);
    ASSERT_EQ(editor->Cut(), S_OK);
    EXPECT_EQ(Frames(), 66150);
    ComPtr<IAudioEditorLength> length;
    editor->get_Length(length.Put());
    LONG ms = 0;
    ASSERT_EQ(length->SamplesToMilliseconds(66150, &ms), S_OK);
    // 66,150 frames * 1,000 / 44,100 per second.
    EXPECT_EQ(ms, 1500);

    // Cleared so that the 100 checked below can only come from the save.
    sink.progress.clear();
    ASSERT_EQ(Save(dir->file("cut.ogg")), S_OK);
    EXPECT_EQ(sink.finished, 2);
    EXPECT_EQ(sink.progress.back(), 100);
    EXPECT_EQ(Probe(dir->file("cut.ogg"), "stream=codec_name"), "vorbis");
    EXPECT_NEAR(std::stod(Probe(dir->file("cut.ogg"), "format=duration")), 1.5, 0.05);
    // Saving changes the reported format to that of the file just written.
    EXPECT_NE(FormatName().find("Ogg Vorbis"), std::string::npos) << FormatName();

    ASSERT_EQ(editor->Undo(), S_OK);
    // The save has not emptied the history; the cut can still be undone and redone.
    EXPECT_EQ(Frames(), 88200);
    ASSERT_EQ(editor->Redo(), S_OK);
    EXPECT_EQ(Frames(), 66150);
}

// A day-long document (pasted copies, which share the blocks) is longer
// than a LONG counts: its length reads as the largest, never negative.
TEST_F(AudioEditorControlTest, ALengthPastALongReadsAsTheLargest)
{
    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    // The interface reports lengths as LONG, so the real count is read from the implementation
    // class behind it. The cast holds because the control is created in process, without a proxy.
    const auto& document = static_cast<CAudioEditor2*>(editor.Get())->Document();
    // Every pass doubles the document. From 88,200 frames, 14 passes give 1,445,068,800, which a
    // LONG still holds, and the 15th gives 2,890,137,600. Frames() is thus exact whenever the loop
    // body uses it.
    while (document.Frames() <= std::size_t(std::numeric_limits<LONG>::max())) {
        const LONG frames = Frames();
        ASSERT_EQ(editor->Select(0, frames), S_OK);
        ASSERT_EQ(editor->Copy(), S_OK);
        // An empty selection at the end turns the paste into an append.
        ASSERT_EQ(editor->Select(frames, frames), S_OK);
        ASSERT_EQ(editor->Paste(), S_OK);
    }
    EXPECT_EQ(Frames(), std::numeric_limits<LONG>::max());
    ComPtr<IAudioEditorLength> length;
    editor->get_Length(length.Put());
    LONG ms = 0;
    ASSERT_EQ(length->SamplesToMilliseconds(Frames(), &ms), S_OK);
    // The product needs 64 bits: 2,147,483,647 * 1,000 / 44,100 is 48,695,774 ms, but the
    // intermediate value is far beyond a LONG.
    EXPECT_EQ(ms, LONG(std::numeric_limits<LONG>::max() * 1000LL / 44100));
}

TEST_F(AudioEditorControlTest, TheOutputFormatReachesTheSavedWav)
{
    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    ComPtr<IAudioEditorOutputFormat> output;
    ASSERT_EQ(editor->get_OutputFormat(output.Put()), S_OK);
    ASSERT_EQ(output->SetPcm(22050, 1, 16), S_OK);
    // The refused call must leave the earlier setting in force, which the rate and channel count
    // of the saved file confirm.
    EXPECT_EQ(output->SetPcm(22050, 3, 16), E_INVALIDARG);
    ASSERT_EQ(Save(dir->file("mono.wav")), S_OK);
    EXPECT_EQ(Probe(dir->file("mono.wav"), "stream=sample_rate"), "22050");
    EXPECT_EQ(Probe(dir->file("mono.wav"), "stream=channels"), "1");
}

TEST_F(AudioEditorControlTest, FailuresKeepTheDocumentAndTheirCodes)
{
    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    // The successful Open has already counted one, so the later check compares with this value and
    // not with zero.
    const int finished = sink.finished;

    EXPECT_EQ(Save(dir->file("track.cda")), HRESULT(0x8004030D));
    EXPECT_EQ(LastError(), kEditorNotSupported);
    // Stands in for a machine without an MP3 encoder. The same extension saves normally in the
    // other tests.
    audiofile::HideMp3Encoder(true);
    EXPECT_EQ(Save(dir->file("song.mp3")), HRESULT(0x80040311));
    EXPECT_EQ(LastError(), kEditorNoCodec);

    // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
    // before Open reads them.
    std::ofstream(dir->file("broken.mp3")) << std::string(5000, '\x7f');
    EXPECT_TRUE(FAILED(Open(dir->file("broken.mp3"))));
    EXPECT_EQ(LastError(), kEditorNotAudio);
    EXPECT_EQ(Frames(), 88200) << "the document stays";
    EXPECT_EQ(sink.finished, finished) << "a failure does not finish";

    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    // A command that succeeds clears the code an earlier failure left.
    EXPECT_EQ(LastError(), 0);
}

// The tags of the file opened go into what is saved, in each format as
// its peer lists them; a new document has none.
TEST_F(AudioEditorControlTest, ASaveKeepsTheOpenedFilesTags)
{
    ASSERT_EQ(Open(dir->file("tagged.mp3")), S_OK);
    for (const char* name : {"kept.mp3", "kept.ogg", "kept.wma"}) {
        const std::string path = dir->file(name);
        ASSERT_EQ(Save(path), S_OK) << name;
        const std::string listing = tagged::PeerListing(path);
        // Formats name their tags differently, so the expected lines depend on the path's type.
        for (const std::string& line : tagged::ListedAs(path))
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }
    ASSERT_EQ(editor->New(44100, 2), S_OK);
    ASSERT_EQ(Save(dir->file("new.mp3")), S_OK);
    // TIT2 is the ID3v2 frame for the title. Its absence shows that New dropped the tags of the
    // file opened before.
    EXPECT_EQ(tagged::PeerListing(dir->file("new.mp3")).find("TIT2"), std::string::npos);
}

// A command that finds no memory says so and changes nothing: no event,
// the same samples, selection and length.
TEST_F(AudioEditorControlTest, ACommandWithoutMemoryChangesNothing)
{
    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    const auto& document = static_cast<CAudioEditor2*>(editor.Get())->Document();
    const std::vector<int16_t> before = All(document);
    ASSERT_EQ(editor->Select(100, 80000), S_OK);
    const int finished = sink.finished;
    // The document has 176,400 samples and the budget allows 1,000 more. The selection of 79,900
    // stereo frames would need 159,800 new ones, so none of the effects can fit.
    AudioDocument::SetSampleBudget(before.size() + 1000);
    auto effects = Effects();
    const struct {
        const char* name;
        std::function<HRESULT()> call;
    } cases[] = {{"amplify", [&] { return effects->Amplify(120); }},
                 {"fade", [&] { return effects->Fade(0, 100); }},
                 {"revert", [&] { return effects->Revert(); }}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), E_OUTOFMEMORY) << c.name;
        EXPECT_EQ(LastError(), kEditorOutOfMemory) << c.name;
        EXPECT_TRUE(All(document) == before) << c.name;
        EXPECT_EQ(document.Selection(), (AudioDocument::Range{100, 80000})) << c.name;
    }
    EXPECT_EQ(sink.finished, finished) << "nothing finished";
    // The same budget that stops the effects does not stop Copy.
    EXPECT_EQ(editor->Copy(), S_OK) << "a copy shares the blocks";
    // A file larger than the budget is not opened; the document stays.
    AudioDocument::SetSampleBudget(before.size() / 2);
    // The budget is now 88,200 samples, half of what the file needs. The open document is itself
    // above that and must survive the refusal.
    EXPECT_EQ(Open(dir->file("tone.wav")), HRESULT(0x80040307));
    EXPECT_EQ(LastError(), kEditorOutOfMemory);
    EXPECT_TRUE(All(document) == before);
    AudioDocument::SetSampleBudget(0);
    // The same effect works once the budget is lifted, so the failures left the control usable.
    EXPECT_EQ(effects->Amplify(120), S_OK);
    EXPECT_EQ(LastError(), 0);
}

// An effect on a six-minute recording in an address space with no room
// left: the little there was is taken first. 0 when the control answered
// E_OUTOFMEMORY and the document stayed as it was.
int AmplifyWithoutTheMemory(IAudioEditor2* editor, IAudioEditorEffects* effects, const std::string& path)
{
    if (FAILED(editor->Open(ToWideText(path).c_str(), 0)))
        return 2;
    const AudioDocument& document = static_cast<CAudioEditor2*>(editor)->Document();
    // The comparison samples are read while memory is still available.
    const std::vector<int16_t> probe = document.Read(0, 1000);
    std::vector<void*> taken;
    // Room for about a million pointers is reserved beforehand, because push_back must not
    // allocate while the loop below is using memory up. The loop stops at this capacity for the
    // same reason.
    taken.reserve(std::size_t(1) << 20);
    std::size_t pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%zu", &pages) != 1)
        return 3;
    std::fclose(statm);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // The first field of statm is the size of the whole address space in pages. The limit is that
    // size plus 1 MiB, so existing mappings stay valid and hardly any new one can be made.
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 4;
    // Large pieces go first and smaller ones fill the gaps they leave, down to 64 bytes. Taking
    // only large ones would leave the allocator enough free memory for small requests.
    for (const std::size_t size : {std::size_t(1) << 16, std::size_t(4096), std::size_t(64)})
        for (void* got; taken.size() < taken.capacity() && (got = std::malloc(size));)
            taken.push_back(got);
    const HRESULT hr = effects->Amplify(50);
    // Freed before the document is examined, because Read needs memory for its result.
    for (void* got : taken)
        std::free(got);
    // The exit codes tell the stages apart: 2 to 4 are failures in preparing the case, 5 is a
    // wrong answer from the effect, and 6 is a changed document or a leftover undo step.
    if (hr != E_OUTOFMEMORY)
        return 5;
    return document.Read(0, 1000) == probe && !document.CanUndo() ? 0 : 6;
}

// The system's own refusal of the memory ends the command, not the program.
TEST_F(AudioEditorControlTest, AnEffectTheSystemHasNoMemoryForChangesNothing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer reserves the address space itself";
#endif
    const std::string big = dir->file("long.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + big + "' synth 360 sine 440 gain -6").c_str()), 0);
    // Fetched before the child process starts, so that getting the effects object does not depend
    // on the memory being taken away.
    auto effects = Effects();
    // The address space limit stays with the child process. The file is opened there as well, so
    // this process's editor keeps its empty document.
    EXPECT_EXIT(std::exit(AmplifyWithoutTheMemory(editor.Get(), effects.Get(), big)), ::testing::ExitedWithCode(0),
                "");
    // The shared directory lasts until the suite ends, so the recording of about 63 MB is removed
    // at once.
    std::remove(big.c_str());
}

TEST_F(AudioEditorControlTest, EffectsWorkOnTheSelectionAndFinish)
{
    ASSERT_EQ(editor->New(44100, 2), S_OK);
    EXPECT_EQ(Frames(), 0);
    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    auto effects = Effects();
    ASSERT_EQ(editor->Select(0, 44100), S_OK);
    ASSERT_EQ(effects->Silence(), S_OK);
    // An empty selection makes the next effect cover the whole document. The first second stays at
    // zero under any gain, while the tone in the second one sets the peak.
    ASSERT_EQ(editor->Select(0, 0), S_OK);
    ASSERT_EQ(effects->Normalise(80, 1), S_OK);
    EXPECT_EQ(effects->Normalise(80, 2), E_INVALIDARG);
    ASSERT_EQ(Save(dir->file("fx.wav")), S_OK);
    const std::string first = CommandOutput("sox '" + dir->file("fx.wav") + "' -n trim 0 1 stat 2>&1");
    const std::string second = CommandOutput("sox '" + dir->file("fx.wav") + "' -n trim 1 stat 2>&1");
    EXPECT_NE(first.find("Maximum amplitude:     0.000000"), std::string::npos) << first;
    // 80 percent of the largest sample prints as just under 0.8, so the check takes only the first
    // two decimals.
    EXPECT_NE(second.find("Maximum amplitude:     0.79"), std::string::npos) << second;
    // Neither New nor the refused Normalise raises the event.
    EXPECT_EQ(sink.finished, 4) << "open, two effects, save";
}

// A tone into ci_sink while the editor records the monitor: the recording
// holds that tone; playing a document pauses in place.
class AudioEditorSoundTest : public AudioEditorControlTest {
protected:
    void SetUp() override
    {
        AudioEditorControlTest::SetUp();
        if (!server.Started())
            GTEST_SKIP() << "no sound server";
    }
    // Constructed before SetUp creates the control and destroyed after TearDown has released it,
    // so the control never outlives its sound server.
    PrivateSoundServer server;
};

// Runs the UI dispatcher for that long.
void PumpFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        // The short wait keeps the loop from spinning and lets it pass the end by little.
        ui::WaitForPending(10);
        ui::DispatchPending();
    }
}

bool Playing()
{
    // This asks the sound server for a stream under the program's name and does not rely on the
    // control's own state. A paused stream is still listed; a stopped one is gone.
    return PrivateSoundServer::Pactl("list sink-inputs").find("Melodara") != std::string::npos;
}

// The lengths in samples of the stretches of sound in a recording of the
// sink, between silences of 10 ms or more.
std::vector<std::size_t> Sounding(const std::vector<int16_t>& samples)
{
    // 441 samples are 10 ms of one channel at 44,100 Hz. The single zeros where a sine crosses the
    // axis are far shorter and do not split a stretch.
    const std::size_t silence = 441;
    std::vector<std::size_t> stretches;
    std::size_t start = 0, quiet = 0;
    bool sounding = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        quiet = samples[i] == 0 ? quiet + 1 : 0;
        if (!sounding && samples[i] != 0) {
            sounding = true;
            start = i;
        } else if (sounding && quiet == silence) {
            sounding = false;
            // The run of zeros is part of the samples read so far and is taken off again. Sound at
            // 100 to 599 ends the stretch at i = 1040, and 1040 + 1 - 441 - 100 gives its 500
            // samples.
            stretches.push_back(i + 1 - silence - start);
        }
    }
    // Sound that reaches the end of the recording has met no full silence yet; only the zeros that
    // trail it are left out.
    if (sounding)
        stretches.push_back(samples.size() - quiet - start);
    return stretches;
}

// Runs the UI dispatcher until the condition holds, within 30 s.
template <typename Condition>
bool PumpWithin30s(Condition condition)
{
    return WaitUntil(
        [&] {
            // Queued calls run before every check, since the condition often depends on what they
            // do.
            ui::DispatchPending();
            return condition();
        },
        std::chrono::seconds(30));
}

// The samples of sound the sink has been given until now.
std::size_t SoundSoFar(const SinkRecording& sink)
{
    // Silence is not counted, so the result follows how much of the song has been played and not
    // how long the test has waited.
    std::size_t total = 0;
    for (std::size_t stretch : Sounding(sink.SoFar()))
        total += stretch;
    return total;
}

// Judged by what reached the sound server: six seconds, paused once three
// have sounded, until the sink has been silent a while; then the rest, so
// the sink sounds six seconds in all in two stretches, where a lost
// position would sound six again after the pause and a pause that did not
// hold would leave no silence between the two.
TEST_F(AudioEditorSoundTest, PauseAndResumeKeepThePosition)
{
    const int rate = 44100;
    const std::string song = dir->file("six.wav");
    std::system(("sox -n -r 44100 -c 2 -b 16 '" + song + "' synth 6 sine 500 gain -6").c_str());
    ASSERT_EQ(Open(song), S_OK);
    SinkRecording sink;
    // The recording must be running before the song starts, or its first part would be missing
    // from the six seconds added up at the end.
    ASSERT_TRUE(PumpWithin30s([&] { return !sink.SoFar().empty(); })) << "the sink is not recorded";
    ASSERT_EQ(editor->Play(1), S_OK);
    ASSERT_TRUE(PumpWithin30s([&] { return SoundSoFar(sink) >= std::size_t(rate) * 3; }));
    ASSERT_EQ(editor->Pause(), S_OK);
    const auto silentAWhile = [&] {
        const std::vector<int16_t> so = sink.SoFar();
        // More than a second must have been recorded, and its last half second must be all zeros.
        // The first condition also keeps the subtraction inside the vector.
        return so.size() > std::size_t(rate) &&
               std::all_of(so.end() - rate / 2, so.end(), [](int16_t sample) { return sample == 0; });
    };
    ASSERT_TRUE(PumpWithin30s(silentAWhile)) << "the pause did not silence the sink";
    // Silence alone could also mean that the song was stopped, so the stream must still be there.
    ASSERT_TRUE(Playing()) << "the pause ended the playing";
    ASSERT_EQ(editor->Play(1), S_OK) << "play resumes a paused playing";
    ASSERT_TRUE(PumpWithin30s([] { return !Playing(); }));
    // The stream may leave the server before its last sound is in the recording. Half a second of
    // silence shows that the tail has arrived.
    ASSERT_TRUE(PumpWithin30s(silentAWhile));
    const std::vector<std::size_t> stretches = Sounding(sink.Samples());
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_GE(stretches[0], std::size_t(rate) * 3);
    // Six seconds are 264,600 samples, and 5 percent of a second allows 2,205 either way.
    EXPECT_NEAR(double(stretches[0] + stretches[1]), rate * 6.0, rate * 0.05);
}

TEST_F(AudioEditorSoundTest, StopEndsThePlaying)
{
    ASSERT_EQ(Open(dir->file("tone.wav")), S_OK);
    ASSERT_EQ(editor->Play(1), S_OK);
    // The stream must be seen first. Otherwise the wait for it to vanish could succeed before
    // playing had begun.
    ASSERT_TRUE(PumpUntil(Playing));
    ASSERT_EQ(editor->Stop(), S_OK);
    EXPECT_TRUE(PumpUntil([] { return !Playing(); }));
}

// Zero crossings a second of the samples' first channel.
double Frequency(const std::vector<short>& samples, int channels, int rate)
{
    int crossings = 0;
    for (std::size_t i = std::size_t(channels); i < samples.size(); i += std::size_t(channels))
        crossings += (samples[i - std::size_t(channels)] < 0) != (samples[i] < 0);
    // A sine crosses zero twice in a cycle, hence the division by 2. Half a second at 1,000 Hz has
    // about 1,000 crossings, and 1,000 / 2 / 0.5 gives 1,000 again.
    return crossings / 2.0 / (double(samples.size() / std::size_t(channels)) / rate);
}

TEST_F(AudioEditorSoundTest, RecordingTakesWhatPlaysIntoTheSink)
{
    const std::string tone = dir->file("long.wav");
    std::system(("sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 8 sine 1000 gain -6").c_str());
    ASSERT_EQ(editor->New(44100, 2), S_OK);
    // The player is left in the background, because the recording only advances while this thread
    // goes on dispatching.
    CommandOutput("paplay --device=ci_sink '" + tone + "' >/dev/null 2>&1 &");
    ASSERT_EQ(editor->Record(2), S_OK);
    // The recording grows in the document; wait until its newest quarter
    // second is loud (the player has connected).
    const AudioDocument& document = static_cast<CAudioEditor2*>(editor.Get())->Document();
    auto toneHeard = [&] {
        const std::vector<int16_t> samples = All(document);
        if (samples.size() < 2u * 22050)
            return false;
        int peak = 0;
        // 22,050 interleaved samples are 11,025 frames, a quarter of a second.
        for (std::size_t i = samples.size() - 22050; i < samples.size(); ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return peak > 4000;
    };
    EXPECT_TRUE(PumpUntil(toneHeard) || PumpUntil(toneHeard));
    ASSERT_EQ(editor->Stop(), 0);
    const std::vector<int16_t> samples = All(document);
    ASSERT_GT(samples.size(), 2u * 22050);
    // The last 44,100 samples, half a second of stereo, so the silence before the player connected
    // is left out. The size check above keeps the start inside the vector.
    const std::vector<short> window(samples.end() - 2 * 22050, samples.end());
    EXPECT_NEAR(Frequency(window, 2, 44100), 1000, 30);
    EXPECT_EQ(sink.finished, 1) << "the stop finished the recording";
}

// A recording that finds no more memory stops itself, keeps what it took
// and finishes with the code of it.
TEST_F(AudioEditorSoundTest, ARecordingStopsWhenTheMemoryEnds)
{
    ASSERT_EQ(editor->New(44100, 2), S_OK);
    // 44,100 samples for two channels are 22,050 frames.
    AudioDocument::SetSampleBudget(44100 * 2 / 2); // half a second
    ASSERT_EQ(editor->Record(2), S_OK);
    // Stop has not been called yet: the control must end the recording and raise the event by
    // itself.
    EXPECT_TRUE(PumpUntil([&] { return sink.finished == 1; }));
    EXPECT_EQ(LastError(), kEditorOutOfMemory);
    const std::vector<int16_t> samples = All(static_cast<CAudioEditor2*>(editor.Get())->Document());
    EXPECT_GT(samples.size(), 0u);
    EXPECT_LE(samples.size(), 44100u);
    // Gives anything still queued or still recording the time to show up as a second event.
    PumpFor(300);
    EXPECT_EQ(sink.finished, 1) << "nothing more is recorded";
    // Stopping a recording that has already ended succeeds and does not raise the event again.
    EXPECT_EQ(editor->Stop(), S_OK);
    EXPECT_EQ(sink.finished, 1);
}

} // namespace
