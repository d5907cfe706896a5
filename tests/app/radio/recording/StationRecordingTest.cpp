// A station plays and records through the real HTTP radio object from
// icecast2 on 127.0.0.1, split by title, for each path naming.
#include "app/radio/FakeStationOwner.h"
#include "app/radio/RadioSettings.h"
#include "app/radio/StationPlayer.h"
#include "medialib/DSLibFiltersManager.h"
#include "support/CommandOutput.h"
#include "support/RadioServer.h"
#include "support/WaitUntil.h"
#include "support/WrittenFile.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Gives paths relative to the folder and leaves out the directories themselves. They are sorted
// because the iterator promises no order and the result is compared with a sorted list.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The length in seconds as ffprobe prints it. A failing exit gives -1, and a pipe that cannot be
// opened or output with no leading number gives 0, so in these cases the check for more than 2
// seconds fails.
double ProbeDuration(const std::string& path)
{
    std::string out;
    if (FILE* pipe = ::popen(("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "' 2>&1").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (::pclose(pipe) != 0)
            return -1;
    }
    return std::atof(out.c_str());
}

// Waits for the posted stream events, running them on this (UI) thread.
bool WaitForFiles(FakeStationOwner& owner, size_t count)
{
    return WaitUntil([&] { return owner.RecordedFiles().size() >= count; }, std::chrono::milliseconds(20000));
}

} // namespace

TEST(StationRecordingTest, SplitsByTitleIntoTheMusicFolderForEveryPathNaming)
{
    if (!RadioServer::Available())
        GTEST_SKIP() << "icecast2, ffmpeg or curl is missing";
    const char* build = std::getenv("MELODARA_BUILD_DIR");
    CDSLibFiltersManager::SetProgramFolder(std::string(build ? build : "..") + "/app");
    // Before the test's own temporary folder: icecast2 drops to a user of
    // its own, which must reach the server's folder.
    RadioServer server;
    RadioTestEnv env;
    ASSERT_TRUE(server.Started());
    server.StartTone("/live.mp3", 300);
    ASSERT_TRUE(WaitUntil([&] { return server.MountLive("/live.mp3"); }, std::chrono::milliseconds(15000)));
    // Naming 0 is flat, 1 adds a folder for the artist, 2 one for the station and 3 both. The
    // slash in "AC/DC" and the "../" in "../x" are dropped from the names, so neither makes a
    // folder level of its own.
    const std::pair<int, std::vector<std::string>> namings[] = {
        {0, {"ACDC - Two.mp3", "Band - One.mp3"}},
        {1, {"ACDC/Two.mp3", "Band/One.mp3"}},
        {2, {"x/ACDC - Two.mp3", "x/Band - One.mp3"}},
        {3, {"x/ACDC/Two.mp3", "x/Band/One.mp3"}},
    };
    for (const auto& [naming, expected] : namings) {
        SCOPED_TRACE(naming);
        // Stored before the settings object is made, since the pattern taken from it must follow
        // this naming.
        WriteProfileInt("Settings", "PathNaming", naming);
        FakeStationOwner owner(env);
        CIRadioForm::CSettings settings;
        owner.pattern = settings.GetPathPattern();
        owner.musicFolder = env.File("music" + std::to_string(naming)) + "/";
        fs::create_directories(owner.musicFolder);
        // These lists are static and outlive the owner. Without clearing them, the files of the
        // naming before would satisfy the waits below at once.
        FakeStationOwner::s_events.clear();
        FakeStationOwner::s_files.clear();
        StationValues values;
        values.url = server.Url("/live.mp3");
        values.title = "../x";
        values.overlap = 2;
        StationRecord* station = owner.GetStationList().AddStation(values, false, false);
        station->player = new StationPlayer(station);
        StationPlayer& player = *station->player;
        // The title is set before playing starts, so that the first file is named after "Band -
        // One".
        ASSERT_TRUE(server.SetTitle("/live.mp3", "Band - One"));
        ASSERT_EQ(player.Play(&owner), S_OK);
        ASSERT_EQ(player.StartRecording(&owner, owner.musicFolder, owner.pattern, 0), S_OK);
        ASSERT_TRUE(WaitForFiles(owner, 1));
        // Lets 48000 bytes reach the first file before the title changes, so that it is long
        // enough for the duration check below.
        ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(owner.RecordedFiles()[0]) >= 3 * 16000; }));
        ASSERT_TRUE(server.SetTitle("/live.mp3", "AC/DC - Two"));
        ASSERT_TRUE(WaitForFiles(owner, 2));
        ASSERT_TRUE(WaitUntil([&] { return WrittenBytes(owner.RecordedFiles()[1]) >= 3 * 16000; }));
        // The third title ends the second file. The third file is cut off by StopRecording at no
        // fixed length, so it is taken out of the comparison by its name.
        ASSERT_TRUE(server.SetTitle("/live.mp3", "Band - Three"));
        ASSERT_TRUE(WaitForFiles(owner, 3));
        EXPECT_EQ(player.StopRecording(), S_OK);
        player.StopPlaying();
        player.ReleaseRadio();
        // Handles the events still posted by the player before the files are listed and the owner
        // goes out of scope.
        ui::DispatchPending();
        std::vector<std::string> files = FilesUnder(owner.musicFolder);
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [](const std::string& f) { return f.find("Three") != std::string::npos; }),
                    files.end());
        EXPECT_EQ(files, expected);
        for (const std::string& file : files)
            EXPECT_GT(ProbeDuration(owner.musicFolder + file), 2.0) << file;
        // The stream title's artist and title are the file's ID3 tag.
        const std::string tags = CommandOutput("id3v2 -l '" + owner.musicFolder + expected[1] + "'");
        EXPECT_NE(tags.find("TIT2 (Title/songname/content description): One"), std::string::npos) << tags;
        EXPECT_NE(tags.find("TPE1 (Lead performer(s)/Soloist(s)): Band"), std::string::npos) << tags;
        // Nothing lands beside the music folder ("../x" is the station's name).
        EXPECT_FALSE(fs::exists(env.File("x")));
    }
    EXPECT_EQ(StationPlayer::GetBandwidthSum(), 0);
}
