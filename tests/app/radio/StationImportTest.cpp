/*
 * Checks ImportStationSource, which reads a .pls, .m3u or .asx playlist into a CStationList, with
 * the same playlists taken from disk, over HTTP and over FTP. The fixture writes the files into
 * one folder, and Source turns a name into a path or a server URL, so a single test body covers
 * the three kinds of source. The tests look at the number of stations added, the stations
 * themselves, the out pointer, the server's request log and the temporary folder, which has to end
 * up empty. Cases that need one particular source, such as a held download or a FIFO, stand
 * outside the fixture.
 */
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "support/Fifo.h"
#include "support/PlaylistServer.h"
#include "support/RefusedNotes.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <future>
#include <zlib.h>

namespace {

// Entries are numbered from 1, so the first station gives File1, Title1 and SplitMode1. SplitMode
// 2 differs from the 3 that stations have without it, which lets a test see whether the file's
// attributes were taken.
std::string PlsText(const std::vector<std::pair<std::string, std::string>>& stations)
{
    std::string text = "[playlist]\r\nnumberofentries=" + std::to_string(stations.size()) + "\r\n";
    for (size_t i = 0; i < stations.size(); ++i)
        text += "File" + std::to_string(i + 1) + "=" + stations[i].first + "\r\nTitle" + std::to_string(i + 1) +
                "=" + stations[i].second + "\r\nSplitMode" + std::to_string(i + 1) + "=2\r\n";
    return text;
}

void WriteGzip(const std::string& path, const std::string& text)
{
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    // gzclose writes out what zlib still buffers, so the file is complete only after this call.
    gzclose(file);
}

// Where a test's playlists come from: the folder itself, or a server of it.
class ImportSource : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        m_folder = m_env.File("served");
        std::filesystem::create_directories(m_folder);
        if (GetParam() != "file") {
            m_server = std::make_unique<PlaylistServer>(GetParam(), m_folder, m_env.File("requests.log"));
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs
            // against a server that did not start.
            ASSERT_TRUE(m_server->IsRunning());
        }
    }
    void Serve(const std::string& name, const std::string& text) { WriteWholeFile(m_folder + "/" + name, text); }
    std::string Source(const std::string& name) const
    {
        // Without a server the plain path is given, which is how the "file" runs reach the same
        // folder.
        return m_server ? m_server->Url(name) : m_folder + "/" + name;
    }
    // The files asked for, without their status.
    std::vector<std::string> Fetched() const
    {
        // Each entry is a line of the server's log, path and then status, as in "/list.pls.gz
        // 200". The "file" runs have no log and give an empty list.
        std::vector<std::string> names;
        if (m_server)
            for (const std::string& line : m_server->Requests())
                names.push_back(line);
        return names;
    }
    // FTP answers 550 for a file it cannot give, where HTTP answers 404.
    std::string Missing() const { return GetParam() == "ftp" ? "550" : "404"; }

    // Members are destroyed in reverse order, so the server goes before the environment that holds
    // its folder and log.
    RadioTestEnv m_env;
    std::string m_folder;
    std::unique_ptr<PlaylistServer> m_server;
};

} // namespace

TEST_P(ImportSource, APlsWithAGzipSiblingIsReadFromTheSibling)
{
    Serve("list.pls", PlsText({{"http://plain/1", "Plain"}}));
    // The two files hold different stations, so the count alone tells which was read: 2 for the
    // sibling, 1 for the plain file.
    WriteGzip(m_folder + "/list.pls.gz", PlsText({{"http://packed/1", "One"}, {"http://packed/2", "Two"}}));
    CStationList list(m_env.File("Station.pls"));
    StationRecord* out = nullptr;
    int added = ImportStationSource(list, Source("list.pls"), 0x4, &out);
    if (GetParam() == "file") {
        // A local file is read as it stands.
        EXPECT_EQ(added, 1);
        return;
    }
    EXPECT_EQ(added, 2);
    EXPECT_EQ(StationTexts(list), (std::vector<std::string>{"http://packed/1", "http://packed/2"}));
    EXPECT_EQ(list.GetStationAt(1)->favorites, 0x4u);
    EXPECT_EQ(list.GetStationAt(1)->splitMode, 2);
    EXPECT_EQ(out, nullptr);
    // The sibling is asked for first, and once it is found the plain file is not requested at all.
    EXPECT_EQ(Fetched(), (std::vector<std::string>{"/list.pls.gz 200"}));
    EXPECT_TRUE(m_env.TempIsEmpty());
}

TEST_P(ImportSource, WithoutAGzipSiblingThePlainPlsIsFetched)
{
    Serve("plain.pls", PlsText({{"http://plain/1", "Plain"}}));
    CStationList list(m_env.File("Station.pls"));
    EXPECT_EQ(ImportStationSource(list, Source("plain.pls"), 0, nullptr), 1);
    EXPECT_EQ(list.GetStationAt(0)->title, "Plain");
    if (m_server) {
        // The order matters here: the plain file is asked for only after the sibling was refused.
        EXPECT_EQ(Fetched(), (std::vector<std::string>{"/plain.pls.gz " + Missing(), "/plain.pls 200"}));
    }
    EXPECT_TRUE(m_env.TempIsEmpty());
}

TEST_P(ImportSource, AMissingPlaylistAddsNothingAndLeavesNoTemporaryFile)
{
    CStationList list(m_env.File("Station.pls"));
    // A non-null marker that is never dereferenced; the null check below then proves that the
    // import itself cleared the pointer.
    StationRecord* out = reinterpret_cast<StationRecord*>(1);
    EXPECT_EQ(ImportStationSource(list, Source("gone.pls"), 0, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(m_env.TempIsEmpty());
}

TEST_P(ImportSource, M3uAndAsxPlaylists)
{
    // The first address keeps its upper-case scheme and ends at the semicolon; the second is found
    // inside a line and ends at the comma. The line without an address adds nothing, which makes 2
    // stations.
    Serve("list.m3u", "#EXTM3U\r\n#EXTINF:-1,Radio\r\nHTTP://one.example:8000/live;more text\r\n"
                      "no address here\r\nsee http://two.example/x, and more\n");
    // Of the two references only the http one becomes a station, although its tag is in upper case
    // and has blanks around the equals sign.
    Serve("list.asx", "<ASX version=\"3.0\">\r\n<Title>Radio Wm</Title>\r\n<Entry>\r\n"
                      "<ref href=\"mms://wm.example/first\"/>\r\n<REF HREF = \"http://wm.example/live\"/>\r\n"
                      "</Entry>\r\n</ASX>\r\n");
    CStationList list(m_env.File("Station.pls"));
    // Imported while a favourites group is shown: these entries join no
    // group (only a ".pls" import gives its entries the group).
    EXPECT_EQ(ImportStationSource(list, Source("list.m3u"), 0x4, nullptr), 2);
    EXPECT_EQ(ImportStationSource(list, Source("list.asx"), 0x4, nullptr), 1);
    EXPECT_EQ(StationTexts(list), (std::vector<std::string>{"HTTP://one.example:8000/live", "http://two.example/x",
                                                    "http://wm.example/live"}));
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetStationAt(i)->favorites, 0u) << i;
    // The .asx was imported last, so its station stands at index 2, after the two of the .m3u. It
    // gets its own type and split values, while the .m3u stations have split mode 3 and overlap
    // 10.
    const StationRecord& wm = *list.GetStationAt(2);
    EXPECT_EQ(wm.title, "Radio Wm");
    EXPECT_EQ(wm.type, "wm");
    EXPECT_EQ(wm.splitMode, 1);
    EXPECT_EQ(wm.splitSize, 2000);
    EXPECT_EQ(list.GetStationAt(0)->splitMode, 3);
    EXPECT_EQ(list.GetStationAt(0)->overlap, 10);
    EXPECT_TRUE(m_env.TempIsEmpty());
}

TEST_P(ImportSource, AKnownUrlIsMergedNotDuplicated)
{
    for (bool update : {false, true}) {
        SCOPED_TRACE(update);
        WriteProfileInt("Settings", "UpdateAttributes", update ? 1 : 0);
        Serve("known.pls", PlsText({{"http://known/1", "New title"}}));
        // Each pass has a list file of its own, so the second does not start with the station of
        // the first.
        CStationList list(m_env.File(update ? "a.pls" : "b.pls"));
        StationValues known;
        known.url = "http://known/1";
        known.title = "Old title";
        known.favorites = 0x1;
        StationRecord* station = list.AddStation(known, true, false);
        StationRecord* out = nullptr;
        // The return value counts new stations only, so a merge gives 0 and the known station
        // comes back through out.
        EXPECT_EQ(ImportStationSource(list, Source("known.pls"), 0x2, &out), 0);
        EXPECT_EQ(out, station);
        EXPECT_EQ(list.GetCount(), 1);
        // The group bits are joined: 0x1 from the known station and 0x2 from the import give 0x3.
        EXPECT_EQ(station->favorites, 0x3u);
        EXPECT_EQ(station->title, "Old title");
        // UpdateAttributes decides whether the file's SplitMode 2 replaces the station's 3; the
        // old title stays either way.
        EXPECT_EQ(station->splitMode, update ? 2 : 3);
    }
}

// Lines that are no addresses (a control inside, no scheme or host, binary
// junk) are left out and counted; the others are still taken.
TEST_P(ImportSource, EntriesThatAreNoAddressesAreLeftOutAndCounted)
{
    const std::string junk = "\x8B\x08\x00\xFF\xFE\x13\x9A\x01";
    // The NUL is added as a one-character string because a literal would end at it. Tab, NUL and
    // junk lines make the 3 left out; the #EXTM3U line is not counted.
    Serve("mixed.m3u", "#EXTM3U\n" + std::string("http://tab.example/a\tb\n") + "http://nul.example/a" +
                           std::string(1, '\0') + "b\n" + junk + "\n" + "http://good.example/live\n");
    Serve("mixed.pls", "[playlist]\r\nnumberofentries=4\r\nFile1=" + junk + "\r\nFile2=http://a.example/\x01x\r\n" +
                           "File3=a.example/no-scheme\r\nFile4=http://good.example/pls\r\n");
    Serve("bad.asx", "<ASX version=\"3.0\"><Entry><Ref href=\"http://\"/></Entry></ASX>\n");
    CStationList list(m_env.File("Station.pls"));
    const std::tuple<std::string, int, int> table[] = {
        {"mixed.m3u", 1, 3}, {"mixed.pls", 1, 3}, {"bad.asx", 0, 1}};
    for (const auto& [name, added, leftOut] : table) {
        // Starts at -1 so that a count the import never wrote cannot pass for a real one.
        int counted = -1;
        EXPECT_EQ(ImportStationSource(list, Source(name), 0, nullptr, &counted), added) << name;
        EXPECT_EQ(counted, leftOut) << name;
    }
    // All three imports went into the same list, so it holds one good entry from each of the first
    // two files.
    EXPECT_EQ(StationTexts(list), (std::vector<std::string>{"http://good.example/live", "http://good.example/pls"}));
}

// However well it packs, a playlist past a few megabytes is not read: its
// stations stay out and no large temporary file is written.
TEST_P(ImportSource, APlaylistPastTheSizeCapIsNotRead)
{
    // The padding is 9 << 20, or 9,437,184, semicolons. The valid station stands before it, so a
    // result of 0 shows that the file is refused whole and not read up to the cap.
    const std::string padded = PlsText({{"http://padded/1", "Padded"}}) + std::string(9 << 20, ';') + "\r\n";
    Serve("padded.pls", padded);
    // Both forms are past the cap once unpacked, so falling back from the sibling to the plain
    // file gains nothing either.
    WriteGzip(m_folder + "/padded.pls.gz", padded);
    CStationList list(m_env.File("Station.pls"));
    EXPECT_EQ(ImportStationSource(list, Source("padded.pls"), 0, nullptr), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(m_env.TempIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportSource, ::testing::Values("file", "http", "ftp"));

TEST(StationImport, AnHttpErrorIsAFailedImport)
{
    RadioTestEnv env;
    std::string folder = env.File("served");
    std::filesystem::create_directories(folder);
    PlaylistServer server("http", folder, env.File("requests.log"));
    CStationList list(env.File("Station.pls"));
    EXPECT_EQ(ImportStationSource(list, server.Url("nothing.m3u"), 0, nullptr), 0);
    EXPECT_EQ(ImportStationSource(list, server.Url("page.html"), 0, nullptr), 0);
    // One request for two imports: the .m3u is asked for without trying a .gz first, and the .html
    // name is refused before any request.
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/nothing.m3u 404"}));
    EXPECT_TRUE(env.TempIsEmpty());
}

// A playlist that can no longer be noted once downloaded (its note names
// the file the download put in place of the scratch file) is no playlist:
// nothing is added, and no file stays.
TEST(StationImport, APlaylistWhoseNoteCannotBeWrittenAddsNothing)
{
    RefusedNotes notes;
    RadioTestEnv env;
    const std::string folder = env.File("served");
    std::filesystem::create_directories(folder);
    WriteWholeFile(folder + "/lista.m3u", "http://one.example/live\n");
    // The .hold file makes the server keep its answer back until the .release file appears, which
    // gives the test a fixed point in the middle of the download.
    WriteWholeFile(folder + "/lista.m3u.hold", "");
    PlaylistServer server("http", folder, env.File("requests.log"));
    ASSERT_TRUE(server.IsRunning());
    CStationList list(env.File("Station.pls"));
    // The import blocks while the answer is held, so it runs on a thread of its own and leaves
    // this one free to refuse the notes and release the server.
    auto added = std::async(std::launch::async, [&] { return ImportStationSource(list, server.Url("lista.m3u"), 0, nullptr); });
    ASSERT_TRUE(WaitUntil([&] { return server.Logged("/lista.m3u held"); }, std::chrono::seconds(60)))
        << "the download never came";
    // Refusing only now lets the notes made before the request go through, so it is the later one
    // that fails. It has to come before the release, or the import could finish first.
    notes.Refuse();
    WriteWholeFile(folder + "/lista.m3u.release", "");
    // get() waits for the import to end, so the checks below do not race with its thread.
    EXPECT_EQ(added.get(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(env.TempIsEmpty()) << "an un-noted file stayed";
}

// The command line, another start's hand-over, a drop on the list and the
// import's dialog all import through here: a FIFO of each kind is refused
// at once and adds nothing.
TEST(StationImport, AFifoOfEachKindIsRefusedAtOnce)
{
    RadioTestEnv env;
    for (const char* name : {"emisoras.pls", "emisoras.m3u", "emisoras.asx"}) {
        SCOPED_TRACE(name);
        Fifo fifo(name);
        CStationList list(env.File("Station.pls"));
        // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
        // does here; an import that simply opened the path would hang.
        EXPECT_EQ(fifo.Within([&] { return ImportStationSource(list, fifo.Path(), 0, nullptr); }), 0);
        EXPECT_EQ(list.GetCount(), 0);
    }
}
