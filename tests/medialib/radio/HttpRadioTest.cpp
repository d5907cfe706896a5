/*
 * Runs CDSLibHttpRadio2 against a local streaming server and checks its events, its sound and the
 * files it records. A test starts a tone on a mount, makes a radio for that address and calls Play
 * or StartRecording; the connecting happens later on a worker, so the test waits for events in the
 * log or for a file to grow before it goes on. Radios made in one test share the fixture's log,
 * and counts add up over the test, so a wait for a further event needs the count from before its
 * cause. The tone has to run before a title is set on its mount.
 */
#include "tests/medialib/radio/RadioFixture.h"

#include "support/WrittenFile.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Half a second of what the null sink plays, taken after `seconds`.
std::vector<std::int16_t> CaptureSink(double seconds)
{
    // parec would record without end, so timeout stops it and the pipe then reaches its end. For
    // 2.0 seconds it runs 2.5, which is up to 220500 samples over both channels, and the last
    // 44100 are kept.
    std::string command = "timeout " + std::to_string(seconds + 0.5) +
                          " parec --device=ci_sink.monitor --raw --format=s16le --rate=44100 --channels=2 2>/dev/null";
    std::vector<std::int16_t> samples;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::int16_t buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 2, 4096, pipe)) > 0;)
            samples.insert(samples.end(), buffer, buffer + n);
        ::pclose(pipe);
    }
    std::size_t keep = 44100; // the last half second, both channels
    // A shorter capture is returned whole; without this test the subtraction would point before
    // the first sample. If the command cannot be started the result is empty.
    if (samples.size() > keep)
        samples.erase(samples.begin(), samples.end() - long(keep));
    return samples;
}

// Gives paths relative to the folder, so that tests can compare them with plain names such as
// "Band/One.mp3".
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order, and the callers compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

// A server of the test's own with a live tone, and a folder for what a
// radio records.
class LiveRadioTest : public RadioTest {
protected:
    void SetUp() override
    {
        RadioTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the server is required.
        if (IsSkipped())
            return;
        ASSERT_TRUE(server.Started());
    }
    // The mount plays a tone for a minute, longer than any test here.
    void StartTone(const std::string& mount = "/live.mp3") { ASSERT_TRUE(LiveTone(server, mount, 60)); }
    // A radio of the mount that records into the folder, files named
    // "<artist> - <title>" unless told otherwise.
    std::unique_ptr<CDSLibHttpRadio2> RecordingRadio(const TempDir& into, const char* names = "%1 - %2",
                                                     const std::string& mount = "/live.mp3")
    {
        auto radio = MakeRadio(server.Url(mount));
        EXPECT_EQ(S_OK, radio->SetPathForSaving(into.path().c_str(), names));
        return radio;
    }

    // The server and the folder are members, so they outlive the radios, which are locals of the
    // test bodies.
    RadioServer server;
    TempDir folder;
};

} // namespace

TEST_F(LiveRadioTest, Mp3StreamReportsItselfItsTitlesAndPlaysMutably)
{
    // A failed ASSERT inside StartTone returns only from StartTone; this wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(StartTone());
    auto radio = MakeRadio(server.Url("/live.mp3"));
    EXPECT_EQ(S_OK, radio->Play()); // starts the worker
    ASSERT_TRUE(log.WaitFor(radioevent::Connected));
    RadioEvent connected = log.Last(radioevent::Connected);
    EXPECT_EQ(radioevent::Connecting, log.Codes().front());
    EXPECT_EQ("Probe Radio", connected.name);
    EXPECT_EQ("Test Tones", connected.genre);
    EXPECT_EQ("audio/mpeg", connected.contentType);
    EXPECT_EQ(128u, connected.bitrate);
    EXPECT_EQ(2u, connected.channels);
    EXPECT_EQ(44100u, connected.rate);

    for (const char* title : {"Probe Artist - First Title", "Probe Artist - Second Title"}) {
        // The count is taken before the title is sent, so the wait cannot be satisfied by a title
        // that came earlier.
        int before = log.Count(radioevent::NewTitle);
        ASSERT_TRUE(server.SetTitle("/live.mp3", title));
        ASSERT_TRUE(log.WaitFor(radioevent::NewTitle, before + 1)) << title;
        RadioEvent event = log.Last(radioevent::NewTitle);
        EXPECT_EQ("Probe Artist", event.artist);
        // "Probe Artist - " is 15 characters long, so the rest is the bare title, "First Title" in
        // the first round.
        EXPECT_EQ(std::string(title).substr(15), event.title);
        EXPECT_TRUE(event.recordable);
    }
    EXPECT_GT(log.Count(radioevent::MetaData), 1);

    EXPECT_NEAR(1000, WaveFrequency(*radio), 30);
    RadioStatus status{};
    EXPECT_EQ(S_OK, radio->GetStatus(&status));
    EXPECT_EQ(1, status.bytes[1]);

    // What comes before needs no sound server. The skip leaves the test here, so the muting and
    // the events of Disconnect are not checked either.
    if (!std::getenv("PULSE_SERVER"))
        GTEST_SKIP() << "no sound server: the sink is not checked";
    double rms = 0;
    EXPECT_NEAR(1000, ToneFrequency(CaptureSink(2.0), 2, 44100, &rms), 30);
    EXPECT_EQ(S_OK, radio->Mute(true));
    EXPECT_EQ(S_OK, radio->Mute(true)); // the saved volume stays that of before
    EXPECT_EQ(S_OK, radio->GetStatus(&status));
    EXPECT_EQ(1, status.bytes[2]);
    // Only the level matters this time: the frequency of near silence means nothing and is
    // dropped.
    ToneFrequency(CaptureSink(2.0), 2, 44100, &rms);
    EXPECT_LT(rms, 50);
    EXPECT_EQ(S_OK, radio->Mute(false));
    // Had the second Mute stored the muted volume as the one to restore, the sink would stay
    // silent here and the level check would fail.
    EXPECT_NEAR(1000, ToneFrequency(CaptureSink(2.0), 2, 44100, &rms), 30);
    EXPECT_GT(rms, 1000);
    EXPECT_EQ(S_OK, radio->Disconnect());
    // These counts are read without a wait, so both events must be in the log by the time
    // Disconnect returns.
    EXPECT_EQ(1, log.Count(radioevent::Disconnected));
    EXPECT_EQ(1, log.Count(radioevent::Stopped));
}

TEST_F(LiveRadioTest, RequestsWhileConnectingAreServedOnceReady)
{
    ASSERT_NO_FATAL_FAILURE(StartTone());
    auto radio = RecordingRadio(folder);
    // The title is set before the radio connects, so the recording can be expected under this name
    // from its start.
    ASSERT_TRUE(server.SetTitle("/live.mp3", "Artist - Kept"));
    EXPECT_EQ(S_OK, radio->Play());
    EXPECT_EQ(S_FALSE, radio->Play());           // already queued
    EXPECT_EQ(S_FALSE, radio->StartRecording(0)); // queued too
    ASSERT_TRUE(log.WaitFor(radioevent::RecordingInfo));
    EXPECT_NEAR(1000, WaveFrequency(*radio), 30);
    EXPECT_EQ(S_OK, radio->GetLastRunResult());

    fs::path file = folder.path() + "/Artist - Kept.mp3";
    EXPECT_EQ(S_OK, radio->StopPlayback());
    // The size is read after playback has stopped, so growth beyond it can only come from a
    // recording that goes on without sound. 16000 bytes are one second at 128 kbit/s.
    auto size = WrittenBytes(file.string());
    EXPECT_TRUE(WaitUntil([&] { return WrittenBytes(file.string()) > size + 16000; })); // still recording
    EXPECT_EQ(S_OK, radio->Play()); // connected: the chain is rebuilt at once
    EXPECT_NEAR(1000, WaveFrequency(*radio), 30);
    EXPECT_EQ(S_OK, radio->StopRecording());
    EXPECT_GT(ProbeDuration(file.string()), 1.0);
}

TEST_F(LiveRadioTest, TitleRecordingRequestedWhileConnectingKeepsOneTitle)
{
    ASSERT_NO_FATAL_FAILURE(StartTone());
    auto radio = RecordingRadio(folder);
    ASSERT_TRUE(server.SetTitle("/live.mp3", "Artist - Only"));
    // No Play comes first: a recording request alone starts the connection, and as nothing is
    // queued yet it gives S_OK, not S_FALSE.
    EXPECT_EQ(S_OK, radio->StartRecording(1));
    ASSERT_TRUE(log.WaitFor(radioevent::RecordingInfo));
    // About two seconds of the title must be on disk before the next one ends it.
    ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(folder.path() + "/Artist - Only.mp3") > 32000; }));
    ASSERT_TRUE(server.SetTitle("/live.mp3", "Artist - Next"));
    ASSERT_TRUE(log.WaitFor(radioevent::RecordingStopped));
    EXPECT_EQ(1u, log.Last(radioevent::TitleSaved).recordValue1);
    // The next title ends the recording and opens no file of its own.
    EXPECT_EQ(std::vector<std::string>{"Artist - Only.mp3"}, FilesUnder(folder.path()));
}

TEST_F(LiveRadioTest, SplitsByTitleWithCleanNamesAndOverlap)
{
    ASSERT_NO_FATAL_FAILURE(StartTone());
    // The backslash in the pattern separates folders: "Band - One" is saved as Band/One.mp3.
    auto radio = RecordingRadio(folder, "%1\\%2");
    ASSERT_EQ(S_OK, radio->SetTrackSplitting(0, 0));
    ASSERT_EQ(S_OK, radio->SetPreceedingSucceedingTime(1, 1));
    // The filter text needs to match only a part: it catches "Please skip me" in the list of
    // titles below.
    ASSERT_EQ(S_OK, radio->AddTrackFilterEntry('2', "skip me", 1));
    ASSERT_TRUE(server.SetTitle("/live.mp3", "Intro - Start"));
    ASSERT_EQ(S_OK, radio->StartRecording(0));
    ASSERT_TRUE(log.WaitFor(radioevent::RecordingInfo));
    // Each recorded title runs until its file holds five seconds (one of
    // them the preceding second); the skipped one until the file before it
    // has closed.
    const char* titles[] = {"Band - One", "Band - Please skip me", "../Evil/ - Two\x07..", "Band - Three"};
    // The third title tries to climb out of the folder and carries a control character and
    // trailing dots; it has to end up as Evil/Two.mp3 inside the folder.
    for (const char* title : titles) {
        // All three counts are taken before the title changes, as either a new recording or a skip
        // may answer it.
        int started = log.Count(radioevent::RecordingInfo), skipped = log.Count(radioevent::Skipping);
        int saved = log.Count(radioevent::TitleSaved);
        ASSERT_TRUE(server.SetTitle("/live.mp3", title));
        ASSERT_TRUE(WaitUntil([&] {
            return log.Count(radioevent::RecordingInfo) > started || log.Count(radioevent::Skipping) > skipped;
        }, std::chrono::milliseconds(15000))) << title;
        if (log.Count(radioevent::Skipping) > skipped) {
            // The file before the skipped title still takes its succeeding second from the stream.
            // Sending the next title sooner would mix the end of one file with the start of
            // another.
            ASSERT_TRUE(log.WaitFor(radioevent::TitleSaved, saved + 1));
            continue;
        }
        std::string file = log.Last(radioevent::RecordingInfo).fileName;
        ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(file) >= 5 * 16000; })) << file;
    }
    ASSERT_EQ(S_OK, radio->StopRecording());
    EXPECT_EQ(1, log.Count(radioevent::Skipping));
    // The list is in sorted order, not in the order of recording, and the skipped title has left
    // no file.
    EXPECT_EQ((std::vector<std::string>{"Band/One.mp3", "Band/Three.mp3", "Evil/Two.mp3", "Intro/Start.mp3"}),
              FilesUnder(folder.path()));
    // A title between two others: five seconds, up to one interval (8192
    // bytes, half a second) until the server sends the next title, and the
    // succeeding second.
    EXPECT_NEAR(6.25, ProbeDuration(folder.path() + "/Band/One.mp3"), 0.75);
    // A lower bound is enough for these two, as the loop has already waited for five seconds of
    // bytes in each. The last one is ended by StopRecording instead of by a title.
    EXPECT_GT(ProbeDuration(folder.path() + "/Evil/Two.mp3"), 3.0);
    EXPECT_GT(ProbeDuration(folder.path() + "/Band/Three.mp3"), 3.0);
}

TEST_F(LiveRadioTest, SplitsBySizeAndByTime)
{
    // Files of about two seconds of a 128 kbit/s stream (16000 bytes a
    // second): the size is given in kilobytes.
    struct Case { long mode; long value; double bytes; } cases[] = {{2, 32, 32768.0}, {1, 2, 32000.0}};
    ASSERT_NO_FATAL_FAILURE(StartTone());
    ASSERT_TRUE(server.SetTitle("/live.mp3", "Cut - Split"));
    // Mode 2 cuts by size: 32 kilobytes are 32 * 1024 = 32768 bytes, or 2.048 seconds. Mode 1 cuts
    // by time: 2 seconds are 2 * 16000 = 32000 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both cases record the same title, so each needs its own folder; otherwise the numbered
        // files of the first would be taken for those of the second.
        TempDir caseFolder;
        auto radio = RecordingRadio(caseFolder);
        ASSERT_EQ(S_OK, radio->SetTrackSplitting(c.mode, c.value));
        ASSERT_EQ(S_OK, radio->StartRecording(0));
        // The third file is written once the first two are whole.
        ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(caseFolder.path() + "/Cut - Split (3).mp3") > 0; }));
        ASSERT_EQ(S_OK, radio->StopRecording());
        // The third file is left out, since StopRecording ends it at an arbitrary length.
        for (const char* name : {"/Cut - Split.mp3", "/Cut - Split (2).mp3"}) {
            // An MP3 frame at 128 kbit/s and 44.1 kHz takes 417 or 418 bytes, so the margin allows
            // a cut one frame away from the limit.
            EXPECT_NEAR(c.bytes, double(fs::file_size(caseFolder.path() + name)), 420.0) << name;
            EXPECT_NEAR(c.bytes / 16000.0, ProbeDuration(caseFolder.path() + name), 0.1) << name;
        }
    }
}

// Size or time splitting without a limit never cuts: one file, however
// long it grows and whatever titles the server sends meanwhile.
TEST_F(LiveRadioTest, SplittingWithoutALimitKeepsOneFile)
{
    ASSERT_NO_FATAL_FAILURE(StartTone());
    ASSERT_TRUE(server.SetTitle("/live.mp3", "Long - Show"));
    for (long mode : {2L, 1L}) {
        SCOPED_TRACE(mode);
        TempDir caseFolder;
        auto radio = RecordingRadio(caseFolder);
        ASSERT_EQ(S_OK, radio->SetTrackSplitting(mode, 0));
        // The refused value must leave the setting of 0 in force, as the recording below still has
        // to come out as one file.
        ASSERT_EQ(E_INVALIDARG, radio->SetTrackSplitting(mode, -1));
        ASSERT_EQ(S_OK, radio->StartRecording(0));
        const std::string file = caseFolder.path() + "/Long - Show.mp3";
        ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(file) >= 2 * 16000; }));
        ASSERT_TRUE(server.SetTitle("/live.mp3", "Next - Part"));
        // The same file has to grow from two to four seconds after the title has changed, which
        // shows that the new title did not cut it.
        ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(file) >= 4 * 16000; }));
        ASSERT_EQ(S_OK, radio->StopRecording());
        EXPECT_EQ(std::vector<std::string>{"Long - Show.mp3"}, FilesUnder(caseFolder.path()));
        EXPECT_GT(ProbeDuration(file), 3.5);
        // The title is put back for the next mode, whose recording is expected under the same
        // name.
        ASSERT_TRUE(server.SetTitle("/live.mp3", "Long - Show"));
    }
}

// Each failure has a block of its own, so its radios are gone before the next one starts, while
// the log keeps the events of all of them.
TEST_F(LiveRadioTest, FailuresReportTheirEvents)
{
    {
        auto radio = MakeRadio(server.Url("/missing.mp3"));
        EXPECT_EQ(S_OK, radio->Play());
        ASSERT_TRUE(log.WaitFor(radioevent::NotFound));
        EXPECT_TRUE(WaitUntil([&] { return !radio->IsRunning(); }, std::chrono::milliseconds(3000)));
        EXPECT_EQ(E_FAIL, radio->GetLastRunResult());
        EXPECT_EQ(0, log.Count(radioevent::Disconnected)); // it was never connected
    }
    {
        RadioServer closed; // a port where nothing listens any more
        // The port is read while the server still runs, and the server is then stopped so that the
        // address refuses connections.
        int port = closed.Port();
        closed.StopServer();
        auto radio = MakeRadio("http://127.0.0.1:" + std::to_string(port) + "/x.mp3");
        EXPECT_EQ(S_OK, radio->Play());
        EXPECT_TRUE(log.WaitFor(radioevent::HostUnreachable));
    }
    ASSERT_NO_FATAL_FAILURE(StartTone("/one.mp3"));
    {
        // The first radio stays alive to the end of the block: it holds the listener's place that
        // makes the mount turn the second one away.
        auto first = MakeRadio(server.Url("/one.mp3"));
        EXPECT_EQ(S_OK, first->Play());
        ASSERT_TRUE(log.WaitFor(radioevent::Connected));
        auto second = MakeRadio(server.Url("/one.mp3"));
        EXPECT_EQ(S_OK, second->Play());
        EXPECT_TRUE(log.WaitFor(radioevent::ServerFull));
    }
}

TEST_F(LiveRadioTest, ServerGoingAwayLeavesAValidPartialFile)
{
    ASSERT_NO_FATAL_FAILURE(StartTone());
    auto radio = RecordingRadio(folder);
    ASSERT_TRUE(server.SetTitle("/live.mp3", "Cut - Short"));
    ASSERT_EQ(S_OK, radio->StartRecording(0));
    ASSERT_TRUE(log.WaitFor(radioevent::RecordingInfo));
    std::string file = folder.path() + "/Cut - Short.mp3";
    // 48000 bytes are three seconds of sound, so the 2.5 seconds asked for at the end leave half a
    // second of room.
    ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(file) > 48000; }));
    server.StopServer();
    ASSERT_TRUE(log.WaitFor(radioevent::Disconnected));
    // The loss may be seen as an orderly close or as a broken connection, but exactly one of the
    // two may be reported. Nothing waits here, so the cause and the end of the recording must be
    // logged before Disconnected.
    EXPECT_EQ(1, log.Count(radioevent::ClosedByServer) + log.Count(radioevent::ConnectionBroken));
    EXPECT_EQ(1, log.Count(radioevent::RecordingStopped));
    EXPECT_GT(ProbeDuration(file), 2.5);
}

TEST_F(LiveRadioTest, OggStreamPlaysWithItsTitle)
{
    ASSERT_NO_FATAL_FAILURE(StartTone("/live.ogg"));
    auto radio = RecordingRadio(folder, "%1 - %2", "/live.ogg");
    EXPECT_EQ(S_OK, radio->Play());
    ASSERT_TRUE(log.WaitFor(radioevent::Connected));
    RadioEvent connected = log.Last(radioevent::Connected);
    EXPECT_EQ("application/ogg", connected.contentType);
    EXPECT_EQ(2u, connected.channels);
    EXPECT_EQ(44100u, connected.rate);
    // No title is sent to this mount by the test: the name and the artist come with the stream
    // itself.
    ASSERT_TRUE(log.WaitFor(radioevent::NewTitle));
    EXPECT_EQ("Ogg Tone", log.Last(radioevent::NewTitle).title);
    EXPECT_NEAR(1000, WaveFrequency(*radio), 30);
    // The title is known by now, so the file can be expected under the artist and title of the
    // stream.
    ASSERT_EQ(S_OK, radio->StartRecording(0));
    std::string file = folder.path() + "/Tone Maker - Ogg Tone.ogg";
    // A steady tone compresses well: a few kilobytes a second.
    ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(file) > 12000; }))
        << ::testing::PrintToString(FilesUnder(folder.path())) << ::testing::PrintToString(log.Codes());
    ASSERT_EQ(S_OK, radio->StopRecording());
    EXPECT_GT(ProbeDuration(file), 0.5);
}
