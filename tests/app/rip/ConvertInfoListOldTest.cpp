/*
 * Drives a CConvertInfoListOld over disc images, DVD folders and refused paths, and compares what
 * it lists with cd-info, libdiscid and lsdvd rather than with fixed numbers alone. CD loads send
 * their CDDB requests to a local server, which gives out its queued replies in order of arrival,
 * whatever is asked, so each test queues replies before the load that uses them. The look-up runs
 * beside the load and ends only when the test pumps the UI queue. Message ids land in a global
 * vector, which the fixture empties before each test.
 */
#include "app/rip/ConvertInfoListOld.h"
#include "CddbTestServer.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibSourceType.h"
#include "platform/com/Apartment.h"
#include "platform/com/Module.h"
#include "platform/win/Profile.h"
#include "support/CommandOutput.h"
#include "support/DetectorFixtures.h"
#include "support/PumpUntil.h"
#include "support/RegistryEnv.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <discid/discid.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

// Global because the callback handed to the list is a plain function with no object of its own; a
// second list in the same test writes here too.
std::vector<UINT> g_messages;

int RecordMessage(UINT id, UINT)
{
    g_messages.push_back(id);
    return 1;
}

// The rows of a report that match the pattern: its groups, row by row.
std::vector<std::vector<std::string>> Rows(const std::string& report, const std::string& pattern)
{
    // The first sub-match is the whole hit, so copying starts at the second and row[0] is the
    // pattern's first group. The groups are copied into strings because the matches point into the
    // line, which the next getline overwrites.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(report);
    std::regex row(pattern);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            rows.emplace_back(m.begin() + 1, m.end());
    }
    return rows;
}

// Track starts and the lead-out (LSN) of a cue image as cd-info shows them.
std::vector<long> CdInfoStarts(const std::string& cue)
{
    // Splits at the last slash, so the path must contain one. cd-info then runs inside the folder
    // and gets the bare file name.
    std::string folder = cue.substr(0, cue.rfind('/')), name = cue.substr(cue.rfind('/') + 1);
    std::string report = CommandOutput("cd '" + folder + "' && cd-info --no-header --no-device-info --no-cddb "
                                       "--cue-file '" + name + "' 2>/dev/null");
    std::vector<long> starts;
    // Group 1 is the LSN column, the number after the MSF time. The lead-out row comes last, so n
    // tracks give n + 1 entries and each track's length is the next entry minus its own.
    for (const auto& row : Rows(report, R"(^\s*\d+: \S+\s+(\d+) (audio|leadout))"))
        starts.push_back(std::stol(row[0]));
    return starts;
}

// libdiscid's CDDB id of those positions.
std::string FreedbId(const std::vector<long>& starts)
{
    // discid_put wants the lead-out first and the tracks after it, all counted with the 150 frames
    // (2 s at 75 a second) that precede LSN 0. Starts of 0, 375 and 600 thus become 150, 525 and
    // 750. The list must not be empty, as the lead-out is read from its end.
    std::vector<int> offsets{int(starts.back() + 150)};
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        offsets.push_back(int(starts[i] + 150));
    DiscId* disc = discid_new();
    discid_put(disc, 1, int(starts.size() - 1), offsets.data());
    // The returned text belongs to the disc handle, so it is copied into a string before the
    // handle is freed.
    std::string id = discid_get_freedb_id(disc);
    discid_free(disc);
    return id;
}

// Turns "00:01:02.500" into 0 * 3600 + 1 * 60 + 2.5 = 62.5. Fields that cannot be read stay 0.
double Seconds(const std::string& hms)
{
    int h = 0, m = 0;
    double s = 0;
    std::sscanf(hms.c_str(), "%d:%d:%lf", &h, &m, &s);
    return h * 3600 + m * 60 + s;
}

class ConvertInfoListOldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_FALSE(DiscFile("").empty()) << "the disc fixtures could not be made";
        const char* build = std::getenv("MELODARA_BUILD_DIR");
        // Without the build directory in the environment, the folder above the running program
        // stands in for it.
        CDSLibFiltersManager::SetProgramFolder((build ? std::string(build) : com::ProgramFolder() + "..") + "/app");
        SetProfileRoot("Melodara", "Melodara Audio Studio");
        // The port is picked by the system when the server starts, so the setting can only be
        // written at run time, and after the profile root it is stored under.
        WriteProfileString("Settings", "CDDBServer", ("127.0.0.1:" + std::to_string(m_server.Port())).c_str());
        ui::SetUiThread();
        g_messages.clear();
    }
    void TearDown() override { CoUninitialize(); }

    // Loads the path and waits for its look-up; the one description.
    const CConvertInfoOld& Load(const std::string& path)
    {
        // EXPECT is used throughout because ASSERT cannot leave a function that returns a value.
        EXPECT_EQ(S_OK, m_list.LoadSource(path));
        EXPECT_TRUE(PumpUntil([&] { return !m_list.IsLookingUp(); }));
        EXPECT_EQ(1u, m_list.GetCount());
        // Static, so that the reference returned after a failed load stays valid and the caller's
        // checks fail instead of crashing.
        static const CConvertInfoOld none("");
        return m_list.GetCount() == 1 ? *m_list.GetAt(0) : none;
    }
    // Chapters as cd-info shows the tracks.
    void ExpectTracksOf(const CConvertInfoOld& source, const std::string& cue)
    {
        // An ASSERT in here ends only this helper; the calling test carries on.
        std::vector<long> starts = CdInfoStarts(cue);
        ASSERT_EQ(1u, source.titles.size());
        const ConvertTitleInfo& title = source.titles[0];
        ASSERT_EQ(starts.size() - 1, title.chapters.size());
        for (std::size_t c = 0; c < title.chapters.size(); ++c) {
            // Chapters do not follow one another on a time line: each starts at 0 and its end is
            // the track's length in 100 ns units. A track from LSN 0 to 375 lasts 5 s, an end of
            // 50000000. The tolerance of 0.01 s is less than one frame (1/75 s), so a track one
            // frame off fails.
            EXPECT_EQ(0, title.chapters[c].start);
            EXPECT_NEAR(double(starts[c + 1] - starts[c]) / 75, double(title.chapters[c].end) * 1e-7, 0.01) << c;
        }
        EXPECT_NEAR(double(starts.back() - starts.front()) / 75, double(title.duration) * 1e-7, 0.01);
        EXPECT_EQ(title.duration, title.end);
        ASSERT_EQ(1u, title.streamNames.size());
        EXPECT_TRUE(title.streamNames[0].ends_with("(pcm 2)")) << title.streamNames[0];
    }

    // Order matters: members are destroyed in reverse, so the list and its look-up go while the
    // server still runs.
    RegistryEnv m_registry;
    CddbTestServer m_server;
    CConvertInfoListOld m_list{RecordMessage};
};

TEST_F(ConvertInfoListOldTest, LoadsAnAudioCdImageWithoutNames)
{
    // One reply is enough, as a query without a match is not followed by a read.
    m_server.Queue(CddbTestServer::Whole("202 No match\r\n"));
    const CConvertInfoOld& source = Load(DiscFile("disc.cue"));
    EXPECT_EQ(SOURCETYPE_AudioCD, source.sourceKind);
    EXPECT_EQ(0, source.named);
    EXPECT_EQ(1900, source.year);
    EXPECT_EQ("", source.artist + source.album + source.comment);
    ExpectTracksOf(source, DiscFile("disc.cue"));
    ASSERT_EQ(3u, source.titles[0].chapters.size());
    EXPECT_EQ("First Tone", source.titles[0].chapters[0].name);
    EXPECT_EQ("Zweiter Ton, Größe", source.titles[0].chapters[1].name);
    EXPECT_TRUE(g_messages.empty());
}

// A disc the server names takes its track titles from the server, also
// where the disc carries CD-Text of its own: one disc, one source of names.
// A track the entry has no title for keeps the disc's name.
TEST_F(ConvertInfoListOldTest, NamesAnAudioCdFromTheServer)
{
    // The plain disc must come first, since the check after the loop reads the very first request.
    // Its third name is cut to one character, which is enough to prove it empty; the other is
    // compared over the 11 characters of "Third Tone ".
    const struct {
        const char* disc;
        std::size_t thirdLength; // of the disc's own third name, as far as the test knows it
        const char* thirdName;
    } cases[] = {{"plain.cue", 1, ""}, {"disc.cue", 11, "Third Tone "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc);
        // The server keeps its requests across both rounds, so this round's query and read are
        // found behind those already there.
        const std::vector<std::string> before = m_server.Requests();
        std::string id = FreedbId(CdInfoStarts(DiscFile(c.disc)));
        m_server.Queue(CddbTestServer::Whole("200 jazz " + id + " Tone Band / Tone Album\r\n"));
        // Titles are given for two of the three tracks, leaving the third to the disc's own name.
        m_server.Queue(CddbTestServer::Whole(
            "210 jazz " + id + "\r\n# xmcd\r\n# Track frame offsets:\r\n#  150\r\n# Disc length: 12 seconds\r\n"
            "# Submitted via: test 1.0\r\nDISCID=" + id + "\r\nDTITLE=Tone Band / Tone Album\r\nDYEAR=2003\r\n"
            "DGENRE=Jazz\r\nTTITLE0=Eins\r\nTTITLE1=Zwei\r\nEXTT0=\r\nEXTT1=\r\n.\r\n"));
        const CConvertInfoOld& source = Load(DiscFile(c.disc));
        EXPECT_EQ(1, source.named);
        EXPECT_EQ("Tone Band", source.artist);
        EXPECT_EQ("Tone Album", source.album);
        EXPECT_EQ(2003, source.year);
        EXPECT_EQ("Jazz", source.comment);
        ExpectTracksOf(source, DiscFile(c.disc));
        ASSERT_EQ(3u, source.titles[0].chapters.size());
        EXPECT_EQ("Eins", source.titles[0].chapters[0].name);
        EXPECT_EQ("Zwei", source.titles[0].chapters[1].name);
        EXPECT_EQ(c.thirdName, source.titles[0].chapters[2].name.substr(0, c.thirdLength))
            << "no track title for the third track";
        std::vector<std::string> requests = m_server.Requests();
        ASSERT_EQ(before.size() + 2, requests.size());
        EXPECT_NE(std::string::npos, requests[before.size()].find("cmd=cddb+query+" + id + "+3+"));
        EXPECT_NE(std::string::npos, requests[before.size() + 1].find("cmd=cddb+read+jazz+" + id + "&"));
    }
    // Three tracks, their offsets with the 150 frames added, then the disc's length in whole
    // seconds.
    EXPECT_NE(std::string::npos, m_server.Requests()[0].find("+3+150+525+750+12&")) << m_server.Requests()[0];
}

// An entry the parser refuses (here: no EXTT lines) is said once; the disc
// loads without names. A failed look-up says nothing.
TEST_F(ConvertInfoListOldTest, SaysWhenTheServersEntryCannotBeRead)
{
    std::string id = FreedbId(CdInfoStarts(DiscFile("plain.cue")));
    m_server.Queue(CddbTestServer::Whole("200 jazz " + id + " Tone Band / Tone Album\r\n"));
    // Apart from the lines left out, a well-formed entry under the right id, so the refusal comes
    // from its content.
    m_server.Queue(CddbTestServer::Whole(
        "210 jazz " + id + "\r\n# xmcd\r\n# Track frame offsets:\r\n#  150\r\n# Disc length: 12 seconds\r\n"
        "# Submitted via: test 1.0\r\nDISCID=" + id + "\r\nDTITLE=Tone Band / Tone Album\r\nTTITLE0=Eins\r\n.\r\n"));
    const CConvertInfoOld& source = Load(DiscFile("plain.cue"));
    EXPECT_EQ(0, source.named);
    EXPECT_EQ("", source.artist);
    ExpectTracksOf(source, DiscFile("plain.cue"));
    EXPECT_EQ(std::vector<UINT>{IDS_RIP_CDDB_ENTRY_REFUSED}, g_messages);

    g_messages.clear();
    // Here the query finds the disc but the read is turned down, which counts as a failed look-up
    // and not as an unreadable entry.
    m_server.Queue(CddbTestServer::Whole("200 jazz " + id + " Tone Band / Tone Album\r\n"));
    m_server.Queue(CddbTestServer::Whole("401 jazz " + id + " No such CD entry in database.\r\n"));
    Load(DiscFile("plain.cue"));
    EXPECT_TRUE(g_messages.empty());
}

// A server that never answers, or answers too slowly, holds up neither the
// load nor the window: the disc is there at once without names, and the
// look-up ends at its time limit with a word to the user.
TEST_F(ConvertInfoListOldTest, LoadsTheDiscAtOnceAndSaysWhenTheServerTakesTooLong)
{
    // The 200 lines come 100 ms apart, about 20 s in all against a limit of 1 s. No single wait is
    // long, so only a limit on the whole look-up can end it.
    CddbTestServer::Reply slow{{{CddbTestServer::Header() + "211 list\r\n", 0}}};
    for (int i = 0; i < 200; ++i)
        slow.pieces.push_back({"jazz 01020304 x\r\n", 100});
    const struct {
        const char* name;
        CddbTestServer::Reply reply;
    } cases[] = {{"silent", {{}, true}}, {"slow", slow}};
    m_list.SetLookupTime(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        m_server.Queue(c.reply);
        // Calls LoadSource directly, as Load would wait for the look-up to end and hide whether
        // the disc was there before it.
        ASSERT_EQ(S_OK, m_list.LoadSource(DiscFile("plain.cue")));
        ASSERT_EQ(1u, m_list.GetCount());
        EXPECT_TRUE(m_list.IsLookingUp());
        ExpectTracksOf(*m_list.GetAt(0), DiscFile("plain.cue"));
        ASSERT_TRUE(PumpUntil([&] { return !m_list.IsLookingUp(); }));
        EXPECT_EQ(std::vector<UINT>{IDS_RIP_CDDB_TIMED_OUT}, g_messages);
        EXPECT_EQ(0, m_list.GetAt(0)->named);
    }
}

// A load during a look-up drops it: only the second load's names arrive,
// and a list destroyed during a look-up leaves nothing behind to call it.
TEST_F(ConvertInfoListOldTest, DropsTheLookUpOfASourceLoadedAgainOrClosed)
{
    std::string id = FreedbId(CdInfoStarts(DiscFile("plain.cue")));
    m_server.Queue({{}, true});
    ASSERT_EQ(S_OK, m_list.LoadSource(DiscFile("plain.cue")));
    // The server records a request and takes its reply under one lock, so once the request shows,
    // the silent reply is spent. Queuing the next replies earlier could not go wrong, but loading
    // again earlier could hand the silent one to the second look-up.
    ASSERT_TRUE(WaitUntil([&] { return m_server.Requests().size() == 1; }));
    m_server.Queue(CddbTestServer::Whole("200 jazz " + id + " Tone Band / Tone Album\r\n"));
    m_server.Queue(CddbTestServer::Whole(
        "210 jazz " + id + "\r\n# xmcd\r\n# Track frame offsets:\r\n#  150\r\n# Disc length: 12 seconds\r\n"
        "# Submitted via: test 1.0\r\nDISCID=" + id + "\r\nDTITLE=Tone Band / Tone Album\r\nTTITLE0=Eins\r\n"
        "EXTT0=\r\n.\r\n"));
    // Counts finished look-ups; a result from the dropped one would make it 2.
    int named = 0;
    m_list.SetLookedUpHandler([&] { ++named; });
    const CConvertInfoOld& source = Load(DiscFile("plain.cue"));
    EXPECT_EQ(1, named);
    EXPECT_EQ("Tone Album", source.album);
    EXPECT_EQ("Eins", source.titles[0].chapters[0].name);
    EXPECT_TRUE(g_messages.empty());

    m_server.Queue({{}, true});
    {
        CConvertInfoListOld closed(RecordMessage);
        ASSERT_EQ(S_OK, closed.LoadSource(DiscFile("plain.cue")));
        // One request from the dropped look-up, two from the one that succeeded, and this one as
        // the fourth.
        ASSERT_TRUE(WaitUntil([&] { return m_server.Requests().size() == 4; }));
    }
    // Runs whatever the closed list's look-up left in the queue, so a late call would show in the
    // messages.
    ui::DispatchPending();
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ConvertInfoListOldTest, LoadsADvdFolderAsLsdvdShowsIt)
{
    std::string folder = DiscFile("dvd");
    const CConvertInfoOld& source = Load(folder);
    EXPECT_EQ(SOURCETYPE_DVD, source.sourceKind);
    std::string report = CommandOutput("lsdvd -c -a '" + folder + "' 2>/dev/null");
    auto titles = Rows(report, R"(^Title: \d+, Length: (\S+) Chapters: (\d+))");
    auto chapters = Rows(report, R"(^\s+Chapter: \d+, Length: (\S+),)");
    auto streams = Rows(report, R"(^\s+Audio: \d+, Language: (\w+) .*Format: (\w+).*Channels: (\d+).*Stream id: (0x\w+))");
    ASSERT_EQ(titles.size(), source.titles.size());
    // lsdvd's chapter and audio rows are gathered into flat lists over all titles, so these two
    // counters run on from title to title and are not reset.
    std::size_t chapter = 0, stream = 0;
    for (std::size_t t = 0; t < titles.size(); ++t) {
        SCOPED_TRACE(t);
        const ConvertTitleInfo& title = source.titles[t];
        EXPECT_NEAR(Seconds(titles[t][0]), double(title.duration) * 1e-7, 0.05);
        ASSERT_EQ(std::stoul(titles[t][1]), title.chapters.size());
        for (const ConvertChapterInfo& c : title.chapters)
            EXPECT_NEAR(Seconds(chapters[chapter++][0]), double(c.end) * 1e-7, 0.05);
        // Goes by the ids and not the names, since a title without listed streams has a name but
        // no id.
        for (std::size_t s = 0; s < title.streamIds.size(); ++s, ++stream) {
            // lsdvd says "lpcm" where the list says "pcm". Language en, format ac3 and 2 channels
            // should read "en (ac3 2)".
            std::string format = streams[stream][1] == "lpcm" ? "pcm" : streams[stream][1];
            EXPECT_EQ(streams[stream][0] + " (" + format + " " + streams[stream][2] + ")", title.streamNames[s]);
            EXPECT_EQ(std::stol(streams[stream][3], nullptr, 16), title.streamIds[s]);
        }
    }
    // Catches streams that lsdvd shows and the list left out.
    EXPECT_EQ(streams.size(), stream);
    EXPECT_TRUE(m_server.Requests().empty()) << "a DVD is not looked up";
}

// The stream stays in audioStreams while streamIds is empty and streamNames holds only "---", so
// names and ids must not be assumed to be of equal length.
TEST_F(ConvertInfoListOldTest, ShowsThePlaceholderForATitleWithoutListedStreams)
{
    TempDir dir;
    std::string folder = dir.file("dvd");
    // The script alters the folder, so it works on a copy and the shared fixture stays as it is.
    // MELODARA_SOURCE_DIR must be set, as it has no fallback.
    ASSERT_EQ(0, std::system(("cp -r '" + DiscFile("dvd") + "' '" + folder + "' && python3 '" +
                              std::getenv("MELODARA_SOURCE_DIR") + "/tests/fixtures/dvd_dts_title.py' '" + folder +
                              "/VIDEO_TS' 2")
                                 .c_str()));
    const CConvertInfoOld& source = Load(folder);
    ASSERT_EQ(2u, source.titles.size());
    EXPECT_EQ(1u, source.titles[1].audioStreams.size());
    EXPECT_EQ(137, source.titles[1].audioStreams[0].streamId);
    EXPECT_EQ(std::vector<std::string>{"---"}, source.titles[1].streamNames);
    EXPECT_TRUE(source.titles[1].streamIds.empty());
    EXPECT_EQ(2u, source.titles[0].streamIds.size());
}

// A disc is loaded first, so that the count of 0 shows that a refused source also clears the
// earlier one.
TEST_F(ConvertInfoListOldTest, RefusesOtherSources)
{
    m_server.Queue(CddbTestServer::Whole("202 No match\r\n"));
    Load(DiscFile("disc.cue"));
    EXPECT_EQ(E_FAIL, m_list.LoadSource(DetectorFile("tagged.wav")));
    EXPECT_EQ(0u, m_list.GetCount());
    EXPECT_TRUE(g_messages.empty()) << "the form tells of a media file";
    // A path that cannot be loaded still returns S_OK; the empty list and the message tell of the
    // failure, so the return value alone does not prove a load.
    EXPECT_EQ(S_OK, m_list.LoadSource(DiscFile("no/such/place")));
    EXPECT_EQ(0u, m_list.GetCount());
    EXPECT_EQ(std::vector<UINT>{IDS_RIP_CANNOT_LOAD}, g_messages);
}

} // namespace
