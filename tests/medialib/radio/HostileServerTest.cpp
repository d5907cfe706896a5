#include "tests/medialib/radio/RadioFixture.h"

#include "support/CommandOutput.h"
#include "support/SmallFileSystem.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test's own server (tests/fixtures/radio_hostile_server.py) with an
// audio file for the streams that carry audio: made by the commands (OUT
// the file), an MP3 tone of its own unless told otherwise.
class HostileServer {
public:
    explicit HostileServer(std::string make = "ffmpeg -v error -f lavfi -i "
                                              "sine=frequency=1000:duration=6:sample_rate=44100 -ac 2 "
                                              "-c:a libmp3lame -b:a 128k OUT")
    {
        std::string mp3 = m_dir.file("tone.mp3");
        for (std::size_t at; (at = make.find("OUT")) != std::string::npos;)
            make.replace(at, 3, "'" + mp3 + "'");
        if (std::system(("cd '" + m_dir.path() + "' && " + make).c_str()) != 0)
            return;
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        std::string script = std::string(source ? source : ".") + "/tests/fixtures/radio_hostile_server.py";
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl("/usr/bin/python3", "python3", script.c_str(), mp3.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char line[16] = {};
        for (std::size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
        }
        ::close(out[0]);
        m_port = std::atoi(line);
    }
    ~HostileServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

// The titles of the new-title events, in order.
std::vector<std::string> NewTitles(RadioEventLog& log)
{
    std::vector<std::string> titles;
    for (const RadioEvent& e : log.Events())
        if (e.code == radioevent::NewTitle)
            titles.push_back(e.title);
    return titles;
}

// The seconds of every link of an Ogg file, chained or not, summed as
// ogginfo reads them; the number of links beside.
double OggSeconds(const std::string& path, int* links = nullptr)
{
    std::istringstream out(CommandOutput("ogginfo '" + path + "' 2>&1"));
    double seconds = 0;
    int count = 0;
    for (std::string line; std::getline(out, line);) {
        int minutes = 0;
        double rest = 0;
        if (std::sscanf(line.c_str(), " Playback length: %dm:%lfs", &minutes, &rest) == 2) {
            seconds += minutes * 60 + rest;
            ++count;
        }
    }
    if (links)
        *links = count;
    return seconds;
}

// The files under the folder, its sub-folders included.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    return files;
}

} // namespace

TEST_F(RadioTest, HostileRepliesGiveBoundedErrors)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* path;
        long event;
    } cases[] = {
        {"/aacp", radioevent::UnsupportedFormat},
        {"/garbage", radioevent::UnsupportedFormat},
        {"/bigheaders", radioevent::HttpError},
        {"/bigmetaint", radioevent::HttpError},
    };
    for (const Case& c : cases) {
        RadioEventLog caseLog;
        HRESULT hr = E_FAIL;
        CDSLibHttpRadio2 radio(&hr);
        ASSERT_EQ(S_OK, hr);
        radio.SetCallback(0, 0, &caseLog, &RadioEventLog::Callback);
        radio.SetUrl(server.Url(c.path).c_str());
        EXPECT_EQ(S_OK, radio.Play());
        EXPECT_TRUE(caseLog.WaitFor(c.event)) << c.path << ::testing::PrintToString(caseLog.Codes());
        EXPECT_TRUE(WaitUntil([&] { return !radio.IsRunning(); }, std::chrono::milliseconds(3000))) << c.path;
        EXPECT_EQ(0, caseLog.Count(radioevent::Connected)) << c.path;
    }
}

TEST_F(RadioTest, MetadataSplitAtEveryByteStillGivesTheTitles)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    auto radio = MakeRadio(server.Url("/slowmeta"));
    EXPECT_EQ(S_OK, radio->Play());
    ASSERT_TRUE(log.WaitFor(radioevent::NewTitle, 2));
    EXPECT_EQ((std::vector<std::string>{"One", "Two"}), NewTitles(log));
    EXPECT_EQ("Slow Meta", log.Last(radioevent::Connected).name);
    EXPECT_NEAR(1000, WaveFrequency(*radio), 30);
}

TEST_F(RadioTest, TheSameTitleSentInAnotherEncodingIsANewTitle)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    auto radio = MakeRadio(server.Url("/encodings"));
    EXPECT_EQ(S_OK, radio->Play());
    ASSERT_TRUE(log.WaitFor(radioevent::NewTitle, 3));
    EXPECT_EQ((std::vector<std::string>{"Canción", "Canción", "Fin"}), NewTitles(log));
}

// A station whose stream changes layout part-way (stereo at 44.1 kHz, then
// mono at 22.05 kHz, then layer II at 48 kHz, as cat joins files) plays and
// records to the end of the stream; the sound keeps its first layout.
TEST_F(RadioTest, AStreamWhoseLayoutChangesPlaysAndRecordsToItsEnd)
{
    HostileServer server(
        "ffmpeg -v error -f lavfi -i sine=frequency=1000:duration=2:sample_rate=44100 -ac 2 -c:a libmp3lame a.mp3 && "
        "ffmpeg -v error -f lavfi -i sine=frequency=500:duration=2:sample_rate=22050 -ac 1 -c:a libmp3lame b.mp3 && "
        "ffmpeg -v error -f lavfi -i sine=frequency=700:duration=2:sample_rate=48000 -ac 2 -c:a mp2 c.mp2 && "
        "cat a.mp3 b.mp3 c.mp2 > OUT");
    ASSERT_GT(server.Port(), 0);
    TempDir folder;
    auto radio = MakeRadio(server.Url("/plain"));
    ASSERT_EQ(S_OK, radio->SetPathForSaving(folder.path().c_str(), "%1"));
    ASSERT_EQ(S_OK, radio->Play());
    ASSERT_EQ(S_FALSE, radio->StartRecording(0)); // queued until connected
    // Muted as soon as it plays: other cases listen to the sound server.
    ASSERT_TRUE(WaitUntil([&] { return radio->Mute(true) == S_OK; }, std::chrono::milliseconds(15000)));
    ASSERT_TRUE(log.WaitFor(radioevent::RecordingInfo)) << ::testing::PrintToString(log.Codes());
    std::vector<std::int16_t> samples(8192);
    int count = 0;
    WAVEFORMATEX format{};
    EXPECT_TRUE(WaitUntil([&] { return radio->GetWaveData(samples.data(), 8192, &count, &format) == S_OK &&
                                       format.nChannels; }, std::chrono::milliseconds(15000)));
    EXPECT_EQ(2, format.nChannels);
    EXPECT_EQ(44100u, format.nSamplesPerSec);
    ASSERT_TRUE(log.WaitFor(radioevent::Disconnected, 1, 40000)) << ::testing::PrintToString(log.Codes());
    EXPECT_EQ(1, log.Count(radioevent::RecordingStopped));
    std::vector<std::string> recorded;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        recorded.push_back(entry.path().string());
    ASSERT_EQ(1u, recorded.size());
    EXPECT_GT(ProbeDuration(recorded[0]), 2.0);
}

// A chained Ogg station whose next links bring no new title (the same one,
// or none at all) records every second it sends: the title's one file
// holds every link, as a chained Ogg.
TEST_F(RadioTest, AChainedOggStationKeepsEveryLinkOfATitle)
{
    struct Case {
        const char* tags;
        const char* name; // under the folder; empty: the station's fallback name
    } cases[] = {
        {"-metadata title=Show -metadata artist=Live", "Live/Show.ogg"},
        {"", ""},
    };
    for (const Case& c : cases) {
        TempDir made;
        std::string make = "cd '" + made.path() + "'";
        for (int i = 0; i < 6; ++i)
            make += " && ffmpeg -v error -f lavfi -i sine=frequency=1000:duration=1.5:sample_rate=44100 -ac 2 "
                    "-c:a libvorbis " + std::string(c.tags) + " link" + std::to_string(i) + ".ogg";
        make += " && cat link0.ogg link1.ogg link2.ogg link3.ogg link4.ogg link5.ogg > chain.ogg";
        ASSERT_EQ(0, std::system(make.c_str()));
        int sentLinks = 0;
        const double sent = OggSeconds(made.file("chain.ogg"), &sentLinks);
        ASSERT_EQ(6, sentLinks);
        HostileServer server("cp '" + made.file("chain.ogg") + "' OUT");
        ASSERT_GT(server.Port(), 0);
        RadioEventLog caseLog;
        TempDir folder;
        HRESULT hr = E_FAIL;
        CDSLibHttpRadio2 radio(&hr);
        ASSERT_EQ(S_OK, hr);
        radio.SetCallback(0, 0, &caseLog, &RadioEventLog::Callback);
        radio.SetUrl(server.Url("/ogg").c_str());
        ASSERT_EQ(S_OK, radio.SetPathForSaving(folder.path().c_str(), "%1\\%2"));
        ASSERT_EQ(S_OK, radio.Play());
        ASSERT_EQ(S_FALSE, radio.StartRecording(0)); // queued until connected
        ASSERT_TRUE(WaitUntil([&] { return radio.Mute(true) == S_OK; }, std::chrono::milliseconds(15000)));
        ASSERT_TRUE(caseLog.WaitFor(radioevent::Disconnected, 1, 40000)) << ::testing::PrintToString(caseLog.Codes());
        const std::vector<std::string> recorded = FilesUnder(folder.path());
        ASSERT_EQ(1u, recorded.size()) << c.tags << ::testing::PrintToString(recorded);
        if (*c.name)
            EXPECT_EQ(folder.file(c.name), recorded[0]);
        int links = 0;
        EXPECT_NEAR(sent, OggSeconds(recorded[0], &links), 0.01) << c.tags;
        EXPECT_EQ(sentLinks, links) << c.tags;
    }
}

// A recording onto a disk that fills up stops with one 1317 that names
// its file, which stays under its name and ends at a whole frame (as
// ffprobe reads its packets); the station plays on.
TEST_F(RadioTest, ARecordingOntoAFullDiskStopsSaysSoAndKeepsWholeFrames)
{
    SmallFileSystem full(96);
    if (!full.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    auto radio = MakeRadio(server.Url("/plain"));
    ASSERT_EQ(S_OK, radio->SetPathForSaving(full.path().c_str(), "%1"));
    ASSERT_EQ(S_OK, radio->Play());
    ASSERT_EQ(S_FALSE, radio->StartRecording(0)); // queued until connected
    ASSERT_TRUE(WaitUntil([&] { return radio->Mute(true) == S_OK; }, std::chrono::milliseconds(15000)));
    ASSERT_TRUE(log.WaitFor(radioevent::RecordingStopped, 1, 40000)) << ::testing::PrintToString(log.Codes());
    EXPECT_EQ(1, log.Count(radioevent::CannotWrite));
    EXPECT_EQ(0, log.Count(radioevent::Disconnected)) << "the stream went with the recording";
    const std::vector<std::string> recorded = FilesUnder(full.path());
    ASSERT_EQ(1u, recorded.size()) << ::testing::PrintToString(recorded);
    EXPECT_EQ(recorded[0], log.Last(radioevent::CannotWrite).fileName);
    // ffprobe gives each packet as "size,pos".
    std::istringstream packets(CommandOutput("ffprobe -v error -show_entries packet=pos,size -of csv=p=0 '" +
                                             recorded[0] + "'"));
    std::vector<long long> sizes;
    long long end = 0;
    for (std::string line; std::getline(packets, line);) {
        long long size = 0, pos = 0;
        if (std::sscanf(line.c_str(), "%lld,%lld", &size, &pos) == 2) {
            sizes.push_back(size);
            end = pos + size;
        }
    }
    ASSERT_GT(sizes.size(), 10u);
    EXPECT_GE(sizes.back(), *std::min_element(sizes.begin(), sizes.end() - 1)) << "the last frame is cut";
    EXPECT_EQ(std::filesystem::file_size(recorded[0]), std::uintmax_t(end));
}
