/*
 * Runs the recorder on made-up stream units and titles, then reads the files it leaves in a
 * temporary folder. A unit stands for one second and carries its own time in its bytes, so a file
 * shows exactly which seconds were put into it. Titles, start, stop and units are given in the
 * order a stream would bring them, and the recorder's events are kept for counting. Files that
 * must be valid for other programs are made from real Ogg data or listed with command line tools.
 */
#include "platform/filters/IHttpRadioSource.h"
#include "platform/filters/OggVorbisStream.h"
#include "platform/filters/RadioRecorder.h"
#include "platform/filters/RecordingName.h"
#include "support/CommandOutput.h"
#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A unit of one second whose bytes name its time, so files show what they hold.
std::vector<std::uint8_t> Unit(int second)
{
    // The time is kept in one byte, so seconds are distinct up to 255.
    return std::vector<std::uint8_t>(100, std::uint8_t(second));
}

// Gives the length of an ID3v2 tag at the start of a file, or 0 if there is none. The size stands
// in bytes 6 to 9, 7 bits in each with the highest first, and leaves out the 10-byte header: 00 00
// 01 10 gives 128 + 16 = 144, so the audio starts at 154.
std::size_t Id3Length(const std::vector<char>& bytes)
{
    // The length is tested first, so neither the mark nor the size is read from a shorter file.
    if (bytes.size() < 10 || std::string(bytes.data(), 3) != "ID3")
        return 0;
    std::size_t size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7F);
    return 10 + size;
}

// A recorder with its folder, its events and a running clock. The folder and the event list are
// declared before the recorder, so they exist before it and outlive it. Its callback holds this
// object's address, so a Recording must stay where it was made.
struct Recording {
    TempDir dir;
    std::vector<RecorderEvent> events;
    CRadioRecorder recorder{[this](const RecorderEvent& e) { events.push_back(e); }};
    int clock = 0;

    Recording()
    {
        recorder.SetFolder(dir.path(), "%1 - %2");
        recorder.SetDefaultName("Station");
        recorder.BeginStream(".mp3", true);
    }
    // The clock goes on from one call to the next, so the units of a test are numbered without a
    // break whatever happens between calls.
    void Play(int seconds)
    {
        for (int i = 0; i < seconds; ++i, ++clock) {
            auto unit = Unit(clock);
            recorder.OnUnit(unit.data(), unit.size(), 1.0);
        }
    }
    // The seconds a file holds (first and last), and its size in units;
    // an ID3 tag at its start is passed over.
    std::vector<int> Seconds(const std::string& name) const
    {
        // A file that is not there gives an empty list. One byte is taken from each 100, which is
        // right as long as what follows the tag is made of whole units.
        std::ifstream in(dir.file(name), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<int> seconds;
        for (std::size_t at = Id3Length(bytes); at < bytes.size(); at += 100)
            seconds.push_back(static_cast<unsigned char>(bytes[at]));
        return seconds;
    }
    int Count(long code) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const RecorderEvent& e) { return e.code == code; }));
    }
};

std::vector<int> Range(int from, int to)
{
    std::vector<int> r;
    for (int i = from; i < to; ++i)
        r.push_back(i);
    return r;
}

} // namespace

TEST(RadioRecorder, SplitsByTitleWithPrecedingAndSucceedingSeconds)
{
    Recording r;
    // The first title begins at second 4 and ends at 14, so its file runs from 4 - 2 = 2 up to 14
    // + 3 = 17. The second begins at 14 - 2 = 12, so both files hold seconds 12 to 16.
    r.recorder.SetOverlap(2, 3);
    r.recorder.Start(false);
    r.Play(4); // before the first title: kept only for the preceding seconds
    r.recorder.OnTitle({"A", "One", ""});
    r.Play(10);
    r.recorder.OnTitle({"B", "Two", ""});
    r.Play(10);
    r.recorder.Stop();
    EXPECT_EQ(Range(2, 17), r.Seconds("A - One.mp3"));  // 2 before, 3 after
    EXPECT_EQ(Range(12, 24), r.Seconds("B - Two.mp3")); // cut by the stop
    // There are two of these events, not three: the seconds before the first title make no file of
    // their own.
    EXPECT_EQ(2, r.Count(radioevent::RecordingInfo));
    EXPECT_EQ(2, r.Count(radioevent::TitleSaved));
    EXPECT_EQ(1, r.Count(radioevent::RecordingStopped));
}

// While its title plays, a title's file stands beside its name (a run
// killed then leaves no cut file under it), and the same title again
// meanwhile gets a name of its own; the title's end gives the name.
TEST(RadioRecorder, ATitleTakesItsNameWhenItEnds)
{
    Recording r;
    r.recorder.OnTitle({"A", "One", ""});
    r.recorder.Start(false);
    r.Play(2);
    EXPECT_FALSE(fs::exists(r.dir.file("A - One.mp3")));
    // The plain name is not on disk yet but is already spoken for by the running recording, so a
    // request for the same name is given the number 2.
    EXPECT_EQ(MakeRecordingPath(r.dir.path(), "%1 - %2", {"A", "One", "", ""}, ".mp3"),
              fs::path(r.dir.file("A - One (2).mp3")));
    r.recorder.OnTitle({"B", "Two", ""});
    r.Play(1);
    EXPECT_EQ(Range(0, 2), r.Seconds("A - One.mp3"));
    r.recorder.Stop();
    EXPECT_EQ(Range(2, 3), r.Seconds("B - Two.mp3"));
}

// A file put at a title's name while the title records stays as it was:
// the title's end gives the recording the next free name and says so.
TEST(RadioRecorder, AFilePutAtATitlesNameWhileItRecordsStays)
{
    Recording r;
    r.recorder.OnTitle({"A", "One", ""});
    r.recorder.Start(false);
    r.Play(2);
    // The temporary stream closes at the end of this statement, so the foreign file is complete
    // before the title changes.
    std::ofstream(r.dir.file("A - One.mp3")) << "mine";
    r.recorder.OnTitle({"B", "Two", ""});
    r.Play(1);
    EXPECT_EQ("mine", CommandOutput("cat '" + r.dir.file("A - One.mp3") + "'"));
    EXPECT_EQ(Range(0, 2), r.Seconds("A - One (2).mp3"));
    std::vector<std::string> saved;
    for (const RecorderEvent& e : r.events)
        if (e.code == radioevent::TitleSaved)
            saved.push_back(e.fileName);
    // The event must carry the name the file really got, not the one its title would give.
    EXPECT_EQ(std::vector<std::string>{r.dir.file("A - One (2).mp3")}, saved);
}

TEST(RadioRecorder, TitleOnlyRecordingStopsAfterTheTitle)
{
    Recording r;
    r.recorder.OnTitle({"A", "One", ""});
    // These two seconds of the title pass before the recording starts. Without a kept copy they
    // are lost, so the file begins at second 2.
    r.Play(2);
    r.recorder.Start(true);
    r.Play(3);
    // The next title ends the recording by itself. It gets no file, and the stop is the last event
    // reported.
    r.recorder.OnTitle({"B", "Two", ""});
    r.Play(3);
    EXPECT_FALSE(r.recorder.IsRecording());
    EXPECT_EQ(Range(2, 5), r.Seconds("A - One.mp3"));
    EXPECT_FALSE(fs::exists(r.dir.file("B - Two.mp3")));
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(radioevent::RecordingStopped, r.events.back().code);
}

TEST(RadioRecorder, KeptTitleCopyStartsTheFileAtTheTitlesStart)
{
    Recording r;
    // The copy must be switched on before the title begins; then a recording started at second 3
    // still opens with second 0.
    r.recorder.SetKeepTitleCopy(true);
    r.recorder.OnTitle({"A", "One", ""});
    r.Play(3);
    r.recorder.Start(true);
    r.Play(2);
    r.recorder.Stop();
    EXPECT_EQ(Range(0, 5), r.Seconds("A - One.mp3"));
}

TEST(RadioRecorder, SplitsByTimeAndBySize)
{
    {
        Recording r;
        // Ten seconds in parts of 4 make 4, 4 and 2. The title does not change, so the later parts
        // are told apart by number.
        r.recorder.SetSplitting(SplitMode::ByTime, 4);
        r.recorder.OnTitle({"A", "One", ""});
        r.recorder.Start(false);
        r.Play(10);
        r.recorder.Stop();
        EXPECT_EQ(Range(0, 4), r.Seconds("A - One.mp3"));
        EXPECT_EQ(Range(4, 8), r.Seconds("A - One (2).mp3"));
        EXPECT_EQ(Range(8, 10), r.Seconds("A - One (3).mp3"));
    }
    {
        Recording r;
        // A unit is not cut in two: the limit of 250 bytes is passed inside the third unit, and
        // the part is closed after it with three whole units.
        r.recorder.SetSplitting(SplitMode::BySize, 250);
        r.recorder.OnTitle({"A", "One", ""});
        r.recorder.Start(false);
        // The part already begun keeps its first title, and the next part takes the title in force
        // when it opens.
        r.recorder.OnTitle({"B", "Two", ""}); // no cut by title in this mode
        r.Play(6);
        r.recorder.Stop();
        EXPECT_EQ(Range(0, 3), r.Seconds("A - One.mp3"));
        EXPECT_EQ(Range(3, 6), r.Seconds("B - Two.mp3"));
    }
}

TEST(RadioRecorder, FilteredAndIgnoredTitlesAreSkipped)
{
    Recording r;
    r.recorder.AddFilterEntry(2, "live", true); // title must not contain "live"
    // The ignore list is one text with semicolons between its entries. The first title falls to
    // the filter, which takes no notice of case, the second to this list.
    r.recorder.SetIgnoreList("Jingle;Advert");
    r.recorder.Start(false);
    for (TitleParts title : {TitleParts{"A", "Song (Live)", ""}, TitleParts{"Station", "Jingle", ""},
                             TitleParts{"B", "Studio", ""}}) {
        r.recorder.OnTitle(title);
        r.Play(2);
    }
    r.recorder.Stop();
    EXPECT_EQ(2, r.Count(radioevent::Skipping));
    // The whole folder is listed, so a skipped title may not leave even an unfinished file behind.
    std::vector<std::string> files;
    for (auto& entry : fs::directory_iterator(r.dir.path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"B - Studio.mp3"}, files);
    // Clearing the filter makes the title refused above acceptable again.
    r.recorder.ClearFilter();
    EXPECT_TRUE(r.recorder.Accepts({"A", "Song (Live)", ""}));
}

TEST(RadioRecorder, AnUnwritableFolderStopsWithAnError)
{
    Recording r;
    std::ofstream(r.dir.file("plain")) << "x";
    r.recorder.SetFolder(r.dir.file("plain"), "%1 - %2"); // a file, not a folder
    r.recorder.OnTitle({"A", "One", ""});
    r.recorder.Start(false);
    // The one unit played brings a single error event, and the recorder ends the recording on its
    // own.
    r.Play(1);
    EXPECT_EQ(1, r.Count(radioevent::CannotWrite));
    EXPECT_FALSE(r.recorder.IsRecording());
}

TEST(RadioRecorder, OggFilesOpenWithTheStreamHeaders)
{
    Recording r;
    r.recorder.BeginStream(".ogg", true);
    // The headers are as long as a unit and filled with one value, so Seconds shows them as the
    // first entry of a file.
    r.recorder.SetStreamHeaders(std::vector<std::uint8_t>(100, 0xEE));
    r.recorder.OnTitle({"A", "One", ""});
    r.recorder.Start(false);
    r.Play(2);
    // The new headers arrive while the first title is still recording. They must not enter its
    // file but open the next one.
    r.recorder.SetStreamHeaders(std::vector<std::uint8_t>(100, 0xDD)); // next chain link
    r.recorder.OnTitle({"B", "Two", ""});
    r.Play(1);
    r.recorder.Stop();
    EXPECT_EQ((std::vector<int>{0xEE, 0, 1}), r.Seconds("A - One.ogg"));
    EXPECT_EQ((std::vector<int>{0xDD, 2}), r.Seconds("B - Two.ogg"));
}

TEST(RecordingName, CleansPartsAndStaysInsideTheFolder)
{
    TempDir dir;
    fs::path folder = dir.path();
    // Folders come from the backslash in the pattern alone. Separators, leading dots and control
    // characters inside a part are dropped, so "../../etc" becomes "etc". An empty part takes its
    // folder with it, and a name with nothing left in it gives way to the fallback.
    struct Case {
        const char* pattern;
        RecordingNameParts parts;
        const char* expected; // relative to the folder
    } cases[] = {
        {"%1 - %2", {"Artist", "Song", "", "Fallback"}, "Artist - Song.mp3"},
        {"%1\\%2", {"Artist", "Song", "", "Fallback"}, "Artist/Song.mp3"},
        {"%1\\%2", {"../../etc", "pass/wd\x01", "", "Fallback"}, "etc/passwd.mp3"},
        {"%1\\%2", {"", "Song", "", "Fallback"}, "Song.mp3"},
        {"%2", {"A", "...", "", "Station 2026"}, "Station 2026.mp3"},
        {"%2", {"A", "/\\..", "", "Station 2026"}, "Station 2026.mp3"},
        {"..\\%2", {"A", "Song", "", "F"}, "Song.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folder / c.expected, MakeRecordingPath(folder, c.pattern, c.parts, ".mp3")) << c.pattern;
    // With no fallback either there is nothing to name the file by, and the path is empty.
    EXPECT_TRUE(MakeRecordingPath(folder, "%2", {"", "", "", ""}, ".mp3").empty());

    std::string longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "\xC3\xA9"; // two bytes each
    longTitle += "x";
    // The leading letter puts the two-byte characters at odd positions, so a cut at 180 bytes
    // would split the 90th. The name is cut before it: 1 + 89 * 2 = 179 bytes.
    std::string cut = CleanNamePart("a" + longTitle); // byte 180 lies inside a character
    EXPECT_EQ(179u, cut.size());
    EXPECT_EQ("\xC3\xA9", cut.substr(cut.size() - 2));
}

TEST(RadioRecorder, APartThatCannotBeWrittenToTheEndIsNotReportedSaved)
{
    // The last bytes of a part are written when it closes: by a title
    // change, a split by size, or the end of the recording.
    const std::pair<const char*, std::function<void(Recording&)>> endings[] = {
        {"title", [](Recording& r) { r.recorder.OnTitle({"B", "Two", ""}); r.Play(1); }},
        {"size", [](Recording& r) { r.recorder.SetSplitting(SplitMode::BySize, 300); r.Play(4); }},
        {"stop", [](Recording& r) { r.recorder.Stop(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        Recording r;
        r.recorder.OnTitle({"A", "One", ""});
        r.recorder.Start(false);
        {
            // The two units exceed 150 bytes but wait in the buffer, so the failure appears when
            // the part is closed. The limit must therefore last through the ending, and it is
            // lifted before the results are read.
            FileSizeLimit limit(150);
            r.Play(2); // 200 bytes, still in the file's buffer
            end(r);
        }
        std::vector<std::pair<long, std::string>> endsOfA;
        // Other titles can fail under the same limit, so the events are narrowed to the first
        // title's. It must have one ending, the error, and no report of being saved.
        for (const RecorderEvent& e : r.events)
            if ((e.code == radioevent::TitleSaved || e.code == radioevent::CannotWrite) && e.parts.title == "One")
                endsOfA.emplace_back(e.code, fs::path(e.fileName).filename().string());
        EXPECT_EQ((std::vector<std::pair<long, std::string>>{{radioevent::CannotWrite, "A - One.mp3"}}), endsOfA);
        EXPECT_FALSE(r.recorder.IsRecording());
        EXPECT_TRUE(fs::exists(r.dir.file("A - One.mp3"))) << "what was written is not kept under the title's name";
    }
}

// A disk that cannot keep the title's last bytes: the title is not
// reported saved, and what was written keeps the title's name.
TEST(RadioRecorder, ATitleWhoseSyncFailedKeepsWhatWasWrittenUnderItsName)
{
    Recording r;
    r.recorder.OnTitle({"A", "One", ""});
    r.recorder.Start(false);
    r.Play(2);
    {
        // The sync fails for the time of the stop alone, so the writing before it is not
        // disturbed.
        FailingSync failing;
        r.recorder.Stop();
    }
    EXPECT_EQ(1, r.Count(radioevent::CannotWrite));
    EXPECT_EQ(0, r.Count(radioevent::TitleSaved));
    EXPECT_EQ(Range(0, 2), r.Seconds("A - One.mp3"));
    // One name in the folder means the unfinished file was renamed, not copied or left beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(r.dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"A - One.mp3"}, names);
}

TEST(RadioRecorder, EachTitleTheStreamSendsGetsItsFileEvenWithTheSameText)
{
    Recording r;
    r.recorder.OnTitle({"A", "Canción", ""});
    r.recorder.Start(false);
    r.Play(2);
    // A title event starts a new file even when its text equals the one before it; the recorder
    // does not compare them.
    r.recorder.OnTitle({"A", "Canción", ""}); // sent again, in another encoding
    r.Play(1);
    r.recorder.Stop();
    EXPECT_EQ((std::vector<int>{0, 1}), r.Seconds("A - Canción.mp3"));
    EXPECT_EQ((std::vector<int>{2}), r.Seconds("A - Canción (2).mp3"));
}

TEST(RadioRecorder, MpegFilesOpenWithTheTitleAsAnId3Tag)
{
    Recording r;
    r.recorder.OnTitle({"Niño Band", "Canción", "Álbum"});
    r.recorder.Start(false);
    r.Play(1);
    r.recorder.OnTitle({"Band", "Ode \xE2\x82\xAC", ""}); // not Latin-1: UTF-16
    r.Play(1);
    // A title with no text falls back to the default name, "Station".
    r.recorder.OnTitle({"", "", ""});
    r.Play(1);
    r.recorder.Stop();
    // The tools are asked for UTF-8 because the expected texts are UTF-8 literals.
    const std::string latin1 = CommandOutput("LC_ALL=C.UTF-8 id3v2 -l '" + r.dir.file("Niño Band - Canción.mp3") + "'");
    EXPECT_NE(latin1.find("TIT2 (Title/songname/content description): Canción"), std::string::npos) << latin1;
    EXPECT_NE(latin1.find("TPE1 (Lead performer(s)/Soloist(s)): Niño Band"), std::string::npos) << latin1;
    EXPECT_NE(latin1.find("TALB (Album/Movie/Show title): Álbum"), std::string::npos) << latin1;
    const std::string wide = CommandOutput("LC_ALL=C.UTF-8 id3v2 -l '" + r.dir.file("Band - Ode €.mp3") + "'");
    EXPECT_NE(wide.find("TIT2 (Title/songname/content description): Ode €"), std::string::npos) << wide;
    EXPECT_EQ((std::vector<int>{0}), r.Seconds("Niño Band - Canción.mp3")) << "the audio follows the tag";
    // The rest of a fallback name is not fixed, so the file is found by how it begins. Its first
    // byte must be the time of the third unit, 2, where a tag would put an "I".
    for (const auto& entry : fs::directory_iterator(r.dir.path()))
        if (entry.path().filename().string().rfind("Station ", 0) == 0) {
            std::ifstream untitled(entry.path(), std::ios::binary);
            EXPECT_EQ(untitled.get(), 2) << "a file without a title has no tag";
        }
}

// An Ogg link's own comments name what the stream sent when the link
// began; a title that arrives later (as ICY text) is the recording's.
TEST(RadioRecorder, OggFilesNameTheirTitleInTheirOwnComments)
{
    TempDir source;
    const std::string link = source.file("link.ogg");
    CommandOutput("ffmpeg -v error -f lavfi -i sine=frequency=600:duration=2 -ac 2 -c:a libvorbis -metadata "
                  "artist='Link Artist' -metadata title='Link Title' -metadata genre=Tones '" + link + "'");
    std::ifstream in(link, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 1000u) << "ffmpeg made no Ogg file";

    Recording r;
    r.recorder.BeginStream(".ogg", true);
    // The recording is started before the stream has brought headers or a title; both come from
    // the callback below.
    r.recorder.Start(false);
    COggVorbisStream stream({[&](int, int, int, std::vector<std::uint8_t> headers, const TitleParts&) {
                                 // The headers go in before the title, because the title opens the
                                 // file and the file opens with the headers.
                                 r.recorder.SetStreamHeaders(std::move(headers));
                                 r.recorder.OnTitle({"Otro Artista", "Otra Canción", "Álbum"});
                             },
                             [&](const std::uint8_t* page, std::size_t length, const std::vector<std::int16_t>&,
                                 double seconds) { r.recorder.OnUnit(page, length, seconds); }});
    ASSERT_TRUE(stream.Feed(bytes.data(), bytes.size()));
    r.recorder.Stop();

    const std::string file = r.dir.file("Otro Artista - Otra Canción.ogg");
    const std::string comments = CommandOutput("vorbiscomment -l '" + file + "'");
    // The recorder replaces the fields it has values for and writes them in capitals, while the
    // genre passes through as the link had it.
    for (const char* expected : {"ARTIST=Otro Artista\n", "TITLE=Otra Canción\n", "ALBUM=Álbum\n", "genre=Tones\n"})
        EXPECT_NE(comments.find(expected), std::string::npos) << expected << " in\n" << comments;
    // Both old values contain "Link", so its absence shows they were replaced and not merely added
    // to.
    EXPECT_EQ(comments.find("Link"), std::string::npos) << comments;
    const std::string duration =
        CommandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
    EXPECT_NEAR(std::atof(duration.c_str()), 2.0, 0.2) << "the audio after the new headers decodes";
}

// A title that goes on into a new chain link (the link brings no new title)
// is copied on with it while it is not recorded: a title recording started
// in the second link opens with the first, a chained Ogg of both.
TEST(RadioRecorder, ATitleCopyKeepsTheLinksBeforeTheRecordingStarts)
{
    TempDir source;
    std::vector<std::uint8_t> links[2];
    for (int i = 0; i < 2; ++i) {
        const std::string link = source.file("link" + std::to_string(i) + ".ogg");
        CommandOutput("ffmpeg -v error -f lavfi -i sine=frequency=600:duration=2 -ac 2 -c:a libvorbis -metadata "
                      "artist=Live -metadata title=Show '" + link + "'");
        std::ifstream in(link, std::ios::binary);
        links[i].assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(links[i].size(), 1000u) << "ffmpeg made no Ogg file";
    }
    Recording r;
    r.recorder.BeginStream(".ogg", true);
    r.recorder.SetKeepTitleCopy(true);
    bool titled = false;
    COggVorbisStream stream({[&](int, int, int, std::vector<std::uint8_t> headers, const TitleParts& comments) {
                                 // New headers are passed on for each link, but the title for the
                                 // first alone, so to the recorder the second link continues the
                                 // same title.
                                 r.recorder.SetStreamHeaders(std::move(headers));
                                 if (!titled) // the next link's title is the same: no title event
                                     r.recorder.OnTitle(comments);
                                 titled = true;
                             },
                             [&](const std::uint8_t* page, std::size_t length, const std::vector<std::int16_t>&,
                                 double seconds) { r.recorder.OnUnit(page, length, seconds); }});
    ASSERT_TRUE(stream.Feed(links[0].data(), links[0].size()));
    // Half of the second link goes in first, so the recording starts inside it and everything up
    // to there can come from the copy alone.
    ASSERT_TRUE(stream.Feed(links[1].data(), links[1].size() / 2));
    r.recorder.Start(true);
    // The remainder is taken as a difference, so no byte is lost when the size is odd.
    ASSERT_TRUE(stream.Feed(links[1].data() + links[1].size() / 2, links[1].size() - links[1].size() / 2));
    r.recorder.Stop();

    const std::string info = CommandOutput("ogginfo '" + r.dir.file("Live - Show.ogg") + "' 2>&1");
    std::size_t streams = 0;
    // The listing gives a playback length for each link, so two lengths of 2 seconds mean that
    // neither was shortened. The position moves on by one after a match, or the search would find
    // it again.
    for (std::size_t at = 0; (at = info.find("Playback length: 0m:02.0", at)) != std::string::npos; ++at)
        ++streams;
    EXPECT_EQ(2u, streams) << "both links whole in the file:\n" << info;
}
