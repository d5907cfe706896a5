// Ripping as a user rips: the program's first start, the ripping task
// picked in the task pane, an audio CD (a cue/bin image in a reader) named
// by a CDDB server of the test's own, the format list opened by a click and
// its entry chosen with the arrow keys, each run started with Alt+C. The
// files are read back by cd-paranoia, soxi, ffprobe, id3v2 and
// vorbiscomment; a DVD title's audio by ffprobe.
#include "app/rip/CddbTestServer.h"
#include "e2e/support/Jobs.h"

#include "platform/win/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

// The CD fixture: two tracks of a minute each.
constexpr int kTracks = 2;
constexpr int kTrackSeconds = 60;

std::string FixtureScript()
{
    const char* source = std::getenv("MELODARA_SOURCE_DIR");
    return std::string(source ? source : "..") + "/tests/fixtures/make_disc_fixtures.sh";
}

// The CDDB disc id of a disc whose tracks start at the given seconds (the
// two-second lead-in included) and whose lead-out is at the last one.
std::string DiscId(const std::vector<int>& starts, int leadOut)
{
    unsigned sum = 0;
    for (int seconds : starts)
        for (int n = seconds; n > 0; n /= 10)
            sum += unsigned(n % 10);
    char id[16];
    std::snprintf(id, sizeof(id), "%08x",
                  ((sum % 255) << 24) | (unsigned(leadOut - starts.front()) << 8) | unsigned(starts.size()));
    return id;
}

// The server's query and read replies naming the CD fixture.
void QueueNames(CddbTestServer& server)
{
    const std::string id = DiscId({2, 2 + kTrackSeconds}, 2 + kTracks * kTrackSeconds);
    server.Queue(CddbTestServer::Whole("200 rock " + id + " Tone Band / Tone Album\r\n"));
    server.Queue(CddbTestServer::Whole("210 rock " + id + "\r\n# xmcd\r\n# Track frame offsets:\r\n#  150\r\n#  4650\r\n"
                                       "# Disc length: 122 seconds\r\n# Submitted via: test 1.0\r\nDISCID=" + id + "\r\n"
                                       "DTITLE=Tone Band / Tone Album\r\nDYEAR=2004\r\nDGENRE=Rock\r\n"
                                       "TTITLE0=Eins\r\nTTITLE1=Zwei\r\nEXTT0=\r\nEXTT1=\r\n.\r\n"));
}

// The samples of a WAV file: its data chunk.
std::string Samples(const std::string& wav)
{
    const std::string bytes = ReadWholeFile(wav);
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const auto size = std::size_t(uint8_t(bytes[at + 4])) | std::size_t(uint8_t(bytes[at + 5])) << 8 |
                          std::size_t(uint8_t(bytes[at + 6])) << 16 | std::size_t(uint8_t(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, "data") == 0)
            return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return std::string();
}

bool IsBox(const ProgramWindow& w)
{
    return w.name == "Melodara Audio Studio" && w.type == "DIALOG" && w.height < 400;
}

// The test desktop's font makes 8 pixels of 4 dialog units.
int UnitsY(int units)
{
    return units * 17 / 8;
}

constexpr RipFormat kMp3 = kRipMp3, kOgg = kRipOgg, kWav = kRipWav;

class Rip : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        WriteProfileString("Settings", "CDDBServer", ("127.0.0.1:" + std::to_string(m_server.Port())).c_str());
    }

    // Starts with no settings but the CDDB server's, answers the first
    // start's question "No" and picks the ripping task in the pane.
    ProgramWindow FirstStartToRipper()
    {
        Start();
        std::optional<ProgramWindow> box = WaitForWindow(IsQuestionBox);
        if (!box) {
            ADD_FAILURE() << "no first-start question; " << Errors();
            return {};
        }
        AnswerNo(*box);
        std::optional<ProgramWindow> main = WaitForWindow(IsMainWindow);
        if (!main) {
            ADD_FAILURE() << "no main window; " << Errors();
            return {};
        }
        main = WhereItStays(*main);
        OpenRipper(*main);
        return *main;
    }

    // Starts the run with the start button's letter ("&Convertir") and
    // answers the box that says it is done; with a name, the screen is shot
    // as the run writes.
    void RipAndConfirm(const ProgramWindow& main, const std::string& shot = std::string())
    {
        StartRipRun(main);
        if (!shot.empty() && WaitUntil([&] { return !Find(".ogg").empty(); }))
            Screen::Shot(shot);
        std::optional<ProgramWindow> done = WaitForWindow(IsBox, 120000);
        ASSERT_TRUE(done) << "the run did not end; " << Errors();
        AnswerBox(*done, {"Return"});
        ASSERT_TRUE(WaitUntil([] { return !IsOnScreen(IsBox); })) << "the box stayed";
    }

    // The files below the home folder whose paths end so.
    std::vector<std::string> FindAll(const std::string& ending) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.file("home"))) {
            const std::string path = entry.path().string();
            if (path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
                found.push_back(path);
        }
        return found;
    }
    // The first of them; empty when there is none.
    std::string Find(const std::string& ending) const
    {
        const std::vector<std::string> found = FindAll(ending);
        return found.empty() ? std::string() : found.front();
    }

    CddbTestServer m_server;
};

// What a tag reader lists of a ripped track, each line with the track's
// title and number filled in.
void ExpectTags(const std::vector<std::string>& reader, const std::string& file, std::vector<std::string> lines,
                const std::string& title, int number)
{
    std::vector<std::string> argv = reader;
    argv.push_back(file);
    const std::string listed = CommandText(argv);
    for (std::string& line : lines) {
        if (std::size_t at = line.find("%s"); at != std::string::npos)
            line.replace(at, 2, title);
        if (std::size_t at = line.find("%d"); at != std::string::npos)
            line.replace(at, 2, std::to_string(number));
        EXPECT_NE(listed.find(line + "\n"), std::string::npos) << line << " in\n" << listed;
    }
}

} // namespace

TEST_F(Rip, CdToWavMp3AndOggNamedByTheServerAndTheFormatKeptForTheNextStart)
{
    const std::string disc = m_dir.file("cd");
    ASSERT_EQ(RunCommand({FixtureScript(), disc, "--long", std::to_string(kTracks * kTrackSeconds)}, 120000).exitCode, 0);
    ASSERT_EQ(RunCommand({"sh", "-c", "cd \"$0\" && cd-paranoia -q -d long.cue -B", disc}, 120000).exitCode, 0);
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + disc + "/long.cue").c_str(), 1);
    QueueNames(m_server);
    const ProgramWindow main = FirstStartToRipper();
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return m_server.Requests().size() == 2; })) << "the disc was not looked up";
    EXPECT_NE(m_server.Requests()[1].find("cmd=cddb+read+rock+"), std::string::npos) << m_server.Requests()[1];
    const char* const titles[] = {"Eins", "Zwei"};

    // WAV as it comes: the disc's samples, at 44.1 kHz, 16 bits, stereo.
    ChooseRipFormat(main, kMp3, kWav);
    Shot();
    RipAndConfirm(main);
    for (int t = 0; t < kTracks; ++t) {
        SCOPED_TRACE(titles[t]);
        const std::string file = Find("/Tone Band/Tone Album/0" + std::to_string(t + 1) + "-" + titles[t] + ".wav");
        ASSERT_FALSE(file.empty()) << "no file named by the server";
        const std::string ours = Samples(file);
        EXPECT_EQ(ours.size(), std::size_t(kTrackSeconds) * 176400);
        EXPECT_TRUE(ours == Samples(disc + "/track0" + std::to_string(t + 1) + ".cdda.wav"))
            << "the samples differ from cd-paranoia's";
        EXPECT_EQ(CommandText({"soxi", "-r", file}), "44100\n");
        EXPECT_EQ(CommandText({"soxi", "-b", file}), "16\n");
        EXPECT_EQ(CommandText({"soxi", "-c", file}), "2\n");
    }

    ChooseRipFormat(main, kWav, kMp3);
    RipAndConfirm(main);
    for (int t = 0; t < kTracks; ++t) {
        const std::string file = Find("/Tone Band/Tone Album/0" + std::to_string(t + 1) + "-" + titles[t] + ".mp3");
        ASSERT_FALSE(file.empty()) << titles[t];
        ExpectTags({"id3v2", "-l"}, file,
                   {"TIT2 (Title/songname/content description): %s", "TPE1 (Lead performer(s)/Soloist(s)): Tone Band",
                    "TALB (Album/Movie/Show title): Tone Album", "TRCK (Track number/Position in set): %d"},
                   titles[t], t + 1);
    }

    ChooseRipFormat(main, kMp3, kOgg);
    RipAndConfirm(main, "e2e-Rip-running.png");
    const std::string album = Find("/Tone Band/Tone Album");
    for (int t = 0; t < kTracks; ++t) {
        const std::string file = album + "/0" + std::to_string(t + 1) + "-" + titles[t] + ".ogg";
        ExpectTags({"vorbiscomment", "-l"}, file, {"TITLE=%s", "ARTIST=Tone Band", "ALBUM=Tone Album", "TRACKNUMBER=%d"},
                   titles[t], t + 1);
    }

    // The next start rips to Ogg Vorbis again without a word of the user.
    EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
    ASSERT_EQ(WaitExit(), 0) << Errors();
    std::filesystem::remove_all(album);
    QueueNames(m_server);
    Start();
    std::optional<ProgramWindow> again = WaitForWindow(IsMainWindow);
    ASSERT_TRUE(again) << Errors();
    ASSERT_TRUE(WaitUntil([&] { return m_server.Requests().size() == 4; })) << "the disc was not looked up again";
    // The names reach the form after the disc has loaded, so a run started
    // at once may name its files without them: what counts is the format.
    RipAndConfirm(*again);
    EXPECT_EQ(FindAll(".ogg").size(), std::size_t(kTracks));
    EXPECT_TRUE(FindAll(".wav").empty());
}

// A rip whose folders cannot be noted as the run's (a file stands where
// the notes of unfinished files go) does not start: its box says why, and
// no folder of the disc's names is made.
TEST_F(Rip, ARipWhoseFoldersCannotBeNotedDoesNotStart)
{
    const std::string disc = m_dir.file("cd");
    ASSERT_EQ(RunCommand({FixtureScript(), disc, "--long", std::to_string(kTracks * kTrackSeconds)}, 120000).exitCode, 0);
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + disc + "/long.cue").c_str(), 1);
    std::filesystem::create_directories(m_dir.file("state/melodara"));
    std::ofstream(m_dir.file("state/melodara/unfinished")) << "no folder";
    QueueNames(m_server);
    const ProgramWindow main = FirstStartToRipper();
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return m_server.Requests().size() == 2; })) << "the disc was not looked up";
    StartRipRun(main);
    std::optional<ProgramWindow> told = WaitForWindow(IsBox, 120000);
    ASSERT_TRUE(told) << "no box; " << Errors();
    Shot();
    AnswerBox(*told, {"Return"});
    EXPECT_EQ(Find("/Tone Band"), "") << "the rip made its folders un-noted";
}

// A DVD title long enough to rip (the form leaves out titles under 15
// seconds), ripped with the first start's format; the form then shown at
// the screen's size.
TEST_F(Rip, DvdTitleAudioToMp3)
{
    const std::string disc = m_dir.file("dvd");
    ASSERT_EQ(RunCommand({FixtureScript(), disc, "--dvd", "16"}, 120000).exitCode, 0);
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + disc + "/long-dvd.iso").c_str(), 1);
    const ProgramWindow main = FirstStartToRipper();
    ASSERT_NE(main.id, 0u);
    RipAndConfirm(main);
    const std::string file = Find("/01-longdvd.mp3");
    ASSERT_FALSE(file.empty()) << "no file of the title";
    const std::string streams =
        CommandText({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-of",
                     "default=nw=1", file});
    EXPECT_EQ(streams, "codec_name=mp3\nsample_rate=44100\nchannels=2\n");
    const std::string duration =
        CommandText({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file});
    EXPECT_NEAR(std::atof(duration.c_str()), 16.0, 0.2) << duration;

    // A double click on the title bar maximises the window.
    RunCommand({"xdotool", "mousemove", "--sync", std::to_string(main.CentreX()), std::to_string(main.y - 8)});
    RunCommand({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    std::optional<ProgramWindow> large = WaitForWindow(+[](const ProgramWindow& w) {
        return IsMainWindow(w) && w.width > Desktop::kWidth - 10 && w.height > Desktop::kHeight - 100;
    });
    ASSERT_TRUE(large) << "the window was not maximised";
    // The progress bar across the bottom has reached the screen's right part.
    const int barX = large->x + large->width - 300, barY = large->y + large->height - UnitsY(8);
    EXPECT_TRUE(WaitUntil([&] { return Screen::Pixel(barX, barY) > 0x606060; })) << "the form was not laid out again";
    Shot();
}

} // namespace e2e
