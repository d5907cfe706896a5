/*
 * Checks the station list as a file and in memory: what it writes, what it accepts from other
 * writers, and what stays on disk when a save fails or has nothing to change. Constructing a
 * CStationList reads its file, Save writes it, and the destructor writes changes that are still
 * unsaved, which is why many lists live in an inner block before the file is examined. The small
 * list built by FillSmallList is the common sample for the golden file, the round trip and the
 * Python reader. Groups of favourites are bits in each station: group 1 is 0x1, group 2 is 0x2,
 * group 3 is 0x4.
 */
#include "app/radio/RadioFilterList.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "support/CommandOutput.h"
#include "support/FailingCommit.h"
#include "support/Unprivileged.h"
#include "vrx/VRXTrace.h"

#include <chrono>
#include <functional>
#include <sys/stat.h>

namespace {

// The test run has to set MELODARA_SOURCE_DIR to the root of the source tree.
std::string Fixture(const std::string& name)
{
    return std::string(std::getenv("MELODARA_SOURCE_DIR")) + "/tests/fixtures/radio/" + name;
}

// Leaves the title format and both split values at their defaults, while RadioTwo sets exactly
// those, so the two together cover set and unset fields. Favourites 3 means groups 1 and 2.
StationValues RadioOne()
{
    StationValues v;
    v.url = "http://radio.example/one";
    v.title = "Radio One";
    v.type = "mp3";
    v.genre = "Jazz";
    v.bitrate = "128";
    v.offset = -2;
    v.overlap = 7;
    v.favorites = 3;
    v.rating = 4;
    v.blackList = "Ad|News";
    return v;
}

StationValues RadioTwo()
{
    StationValues v;
    v.url = "http://radio.example/two";
    v.titleFormat = "%2 (%1)";
    v.splitSize = 600;
    v.splitMode = 1;
    // Group 2 together with the top bit, which belongs to no group. Written as an unsigned number
    // it is 2147483650; a signed conversion would make it negative.
    v.favorites = 0x80000002u;
    return v;
}

// The order matters: the golden file and the Python test rely on Jazz and Rock being groups 1 and
// 2, and on the two stations having the numbers 1 and 2.
void FillSmallList(CStationList& list)
{
    list.AddFavorite("Jazz");
    list.AddFavorite("Rock");
    list.AddStation(RadioOne(), true, false);
    list.AddStation(RadioTwo(), true, false);
}

// Compares field by field so that a failure names the field. A field added to StationValues has to
// be added here too, or the round trip will not notice its loss.
void ExpectSameValues(const StationValues& a, const StationValues& b)
{
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.bitrate, b.bitrate);
    EXPECT_EQ(a.genre, b.genre);
    EXPECT_EQ(a.titleFormat, b.titleFormat);
    EXPECT_EQ(a.blackList, b.blackList);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.overlap, b.overlap);
    EXPECT_EQ(a.favorites, b.favorites);
    EXPECT_EQ(a.rating, b.rating);
    EXPECT_EQ(a.splitSize, b.splitSize);
    EXPECT_EQ(a.splitMode, b.splitMode);
}

} // namespace

// The files are compared byte for byte, so a change to key order, line ends or defaults in the
// writer needs new fixtures.
TEST(StationFile, WritesTheGoldenFiles)
{
    RadioTestEnv env;
    {
        CStationList list(env.File("Station.pls"));
        FillSmallList(list);
        ASSERT_EQ(list.Save(), S_OK);
        EXPECT_FALSE(list.IsModified());
        EXPECT_EQ(ReadWholeFile(env.File("Station.pls")), ReadWholeFile(Fixture("station-small.pls")));
    }
    CStationList empty(env.File("Empty.pls"));
    ASSERT_EQ(empty.Save(), S_OK);
    EXPECT_EQ(ReadWholeFile(env.File("Empty.pls")), ReadWholeFile(Fixture("station-empty.pls")));
}

// There is no Save in the first block; the destructor writes the file. The third station has an
// address of over 9000 characters, and control characters in its title that would break the line
// format.
TEST(StationFile, RoundTripsEveryValue)
{
    RadioTestEnv env;
    std::string path = env.File("Station.pls");
    StationValues odd = RadioOne();
    odd.url = "http://radio.example/long?" + std::string(9000, 'q');
    odd.title = "Tab\there\r\nand line";
    {
        CStationList list(path);
        FillSmallList(list);
        list.AddStation(odd, true, false);
    }
    CStationList list(path);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_FALSE(list.IsModified());
    ExpectSameValues(*list.GetStationAt(0), RadioOne());
    ExpectSameValues(*list.GetStationAt(1), RadioTwo());
    // Tab, CR and LF each become one space, so the line break leaves two spaces.
    odd.title = "Tab here  and line";
    ExpectSameValues(*list.GetStationAt(2), odd);
    EXPECT_EQ(list.GetPlsFile().GetFavoriteName(1), "Jazz");
    EXPECT_EQ(list.GetPlsFile().GetFavoriteName(2), "Rock");
    std::string first = ReadWholeFile(path);
    ASSERT_EQ(list.Save(), S_OK);
    EXPECT_EQ(ReadWholeFile(path), first);
}

TEST(StationFile, PythonConfigParserReadsIt)
{
    RadioTestEnv env;
    {
        CStationList list(env.File("Station.pls"));
        FillSmallList(list);
    }
    // Interpolation is off because configparser would otherwise treat the % in "%2 (%1)" as its
    // own syntax. It also lowers the case of keys but not of section names, so the sections must
    // be written as "favorites" and "playlist".
    std::string script = "import configparser,sys\n"
                         "c=configparser.ConfigParser(interpolation=None)\n"
                         "c.read(sys.argv[1])\n"
                         "print(c['favorites']['numberofentries'],c['favorites']['favorite2'],"
                         "c['playlist']['numberofentries'],c['playlist']['title1'],c['playlist']['titleformat2'],"
                         "c['playlist']['favorites2'])\n";
    WriteWholeFile(env.File("read.py"), script);
    std::string out = CommandOutput("/usr/bin/python3 " + env.File("read.py") + " " + env.File("Station.pls"));
    EXPECT_EQ(out, "2 Rock 2 Radio One %2 (%1) 2147483650\n");
}

// One input for the reader: the file's text, the addresses expected in list order, and an optional
// closer look at the list.
struct ReaderCase {
    const char* name;
    const char* text;
    std::vector<std::string> urls;
    std::function<void(const CStationList&)> check;
};

TEST(StationFile, ReaderTable)
{
    // Stations are ordered by their number and not by their place in the file, so File3 before
    // File1 still gives a, c, and Title2 without a File2 makes no station. The count is only an
    // upper bound: with 5, File5 is read and File6 is not. A count that does not fit 32 bits gives
    // no stations at all.
    const ReaderCase cases[] = {
        {"counted three, File lines for 1 and 3",
         "[playlist]\r\nnumberofentries=3\r\nFile3=http://c\r\nTitle2=lost\r\nFile1=http://a\r\n",
         {"http://a", "http://c"},
         nullptr},
        {"TitleFormat without %, empty SplitMode, no Offset",
         "[playlist]\nnumberofentries=1\nFile1=http://a\nTitleFormat1=plain\nSplitMode1=\n",
         {"http://a"},
         [](const CStationList& l) {
             // A format without a % would name every track alike, so the default takes its place.
             // An empty SplitMode counts as missing and gives 3; a missing overlap gives 10.
             EXPECT_EQ(l.GetStationAt(0)->titleFormat, "%1 - %2");
             EXPECT_EQ(l.GetStationAt(0)->splitMode, 3);
             EXPECT_EQ(l.GetStationAt(0)->offset, 0);
             EXPECT_EQ(l.GetStationAt(0)->overlap, 10);
         }},
        {"TitleFormat and SplitMode before File are reset",
         "[playlist]\nnumberofentries=1\nTitleFormat1=%2\nSplitMode1=1\nFile1=http://a\n",
         {"http://a"},
         [](const CStationList& l) {
             // The File line starts the entry with default values, so what came before it for the
             // same number is lost.
             EXPECT_EQ(l.GetStationAt(0)->titleFormat, "%1 - %2");
             EXPECT_EQ(l.GetStationAt(0)->splitMode, 3);
         }},
        {"[Favorites] with a capital F, a byte-order mark and mixed-case keys",
         "\xEF\xBB\xBF[Favorites]\r\nNumberOfEntries=2\r\nFavorite1=Jazz\r\nfavorite2=Rock\r\n"
         "[PLAYLIST]\r\nnumberofentries=1\r\nfile1=http://a\r\nFAVORITES1=2\r\n",
         {"http://a"},
         [](const CStationList& l) {
             EXPECT_EQ(l.GetPlsFile().GetFavoriteCount(), 2);
             EXPECT_EQ(l.GetPlsFile().GetFavoriteName(2), "Rock");
             // The value is a mask and not a group number: 2 stands for the second group, Rock.
             EXPECT_EQ(l.GetStationAt(0)->favorites, 2u);
         }},
        {"a count of 2,000,000,000 with two entries",
         "[playlist]\nnumberofentries=2000000000\nFile1=http://a\nFile1999999999=http://z\n",
         {"http://a", "http://z"},
         nullptr},
        {"negative, zero and oversized indexes and counts make no entry",
         "[playlist]\nnumberofentries=5\nFile0=http://zero\nFile-1=http://neg\nFile99999999999=http://big\n"
         "File6=http://beyond\nFile5=http://ok\n",
         {"http://ok"},
         nullptr},
        {"a count beyond 32 bits", "[playlist]\nnumberofentries=99999999999\nFile1=http://a\n", {}, nullptr},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        RadioTestEnv env;
        WriteWholeFile(env.File("s.pls"), c.text);
        CStationList list(env.File("s.pls")); // a reader that counted to a count it was told would not return
        std::vector<std::string> urls;
        for (int i = 0; i < list.GetCount(); ++i)
            urls.push_back(list.GetStationAt(i)->url);
        EXPECT_EQ(urls, c.urls);
        // The checks use station 0 without testing it, so they are skipped for an empty list; the
        // comparison above has already failed in that case.
        if (c.check && list.GetCount() > 0)
            c.check(list);
    }
}

// No line break separates the address from "File2=", so all of it is the value of File1. A reader
// that took the line in pieces could find a second station in the rest.
TEST(StationFile, ALongLineIsReadWhole)
{
    RadioTestEnv env;
    std::string url = "http://a/" + std::string(10000, 'x');
    WriteWholeFile(env.File("s.pls"), "[playlist]\nnumberofentries=2\nFile1=" + url + "File2=http://b\n");
    CStationList list(env.File("s.pls"));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetStationAt(0)->url, url + "File2=http://b");
}

// The folder loses its write permission, which would not stop root, so the save runs unprivileged.
// The trace goes to a folder of its own that everyone may write to.
TEST(StationFile, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    RadioTestEnv env;
    std::string folder = env.File("locked");
    std::string tracePath = env.File("trace/trace.txt");
    ::chmod(env.Folder().c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    ::mkdir(env.File("trace").c_str(), 0777);
    ::chmod(env.File("trace").c_str(), 0777);
    std::string path = folder + "/Station.pls";
    {
        CStationList list(path);
        FillSmallList(list);
    }
    std::string old = ReadWholeFile(path);
    ::chmod(folder.c_str(), 0555);
    // The outcome comes back as a number: 1 if Save did not return E_FAIL, 2 if the list no longer
    // counts as modified, 0 if both are right. Keeping the flag is what allows a later save to try
    // again.
    int result = RunUnprivileged([&] {
        theTrace.SetMode(CVRXTrace::ModeOn | CVRXTrace::ModeFile);
        theTrace.SetMask(0xFFFFFFFF);
        theTrace.SetFilePath(tracePath);
        CStationList list(path);
        // Gives the list something to save; an unchanged list would not need to touch the file.
        list.AddFavorite("Pop");
        if (list.Save() != E_FAIL)
            return 1;
        if (!list.IsModified())
            return 2;
        return 0;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadWholeFile(path), old);
    // 0x80004005 is E_FAIL. The text also names the place in StationList.cpp that reports the
    // error, so adding or removing code above that place means changing it here.
    EXPECT_NE(ReadWholeFile(tracePath).find("StationList.cpp(419) : error 0x80004005"), std::string::npos);
}

// The station list and the track filter are saved through the atomic
// writer: a save whose sync or rename fails leaves each file as it was.
TEST(StationFile, SavesThatFailAtTheLastStepKeepTheFilesWhole)
{
    RadioTestEnv env;
    const std::string stations = env.File("Station.pls"), filter = env.File("Filter.wrf");
    // Each case builds its list inside the lambda, so loading, changing, saving and destroying all
    // happen in one call.
    const struct {
        const char* name;
        std::string path;
        std::function<HRESULT()> save;
    } cases[] = {
        {"station list", stations, [&] {
             CStationList list(stations);
             FillSmallList(list);
             return list.Save();
         }},
        {"track filter", filter, [&] {
             RadioFilterList list(filter);
             list.Replace({{0, 1, "live"}}, true);
             return list.Save();
         }},
    };
    for (FailingCommit::Step step : FailingCommit::kSteps)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + FailingCommit::Name(step));
            // The old content has to be in place before FailingCommit starts, and is written anew
            // for every pair of step and file.
            WriteWholeFile(c.path, "the old file");
            FailingCommit failing(step);
            EXPECT_TRUE(FAILED(c.save()));
            // At least one and not exactly one: the list's destructor runs inside save() as well,
            // while commits still fail, and may try again.
            EXPECT_GE(failing.Attempts(), 1);
            EXPECT_TRUE(KeptWhole(c.path, "the old file"));
        }
}

// A save that would write what the file holds leaves it alone: a list read
// and saved again (the filter saves as it goes), then one changed.
TEST(StationFile, SavesThatChangeNothingLeaveTheFilesAlone)
{
    RadioTestEnv env;
    const std::string stations = env.File("Station.pls"), filter = env.File("Filter.wrf");
    const struct {
        const char* name;
        std::string path;
        std::function<void(bool change)> save;
    } cases[] = {
        {"station list", stations, [&](bool change) {
             CStationList list(stations);
             StationValues three = RadioOne();
             three.url = "http://radio.example/three";
             if (change)
                 list.AddStation(three, true, false);
             else if (list.GetCount() == 0)
                 FillSmallList(list);
             EXPECT_EQ(list.Save(), S_OK);
         }},
        {"track filter", filter, [&](bool change) {
             RadioFilterList list(filter);
             list.Replace({{0, change ? 0 : 1, "live"}}, true);
         }},
    };
    // If stat fails, the zeroed structure gives inode 0, which the ASSERT_NE below catches before
    // two failures could pass as "unchanged".
    auto inode = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.save(false);
        const ino_t written = inode(c.path);
        ASSERT_NE(written, 0u);
        c.save(false);
        EXPECT_EQ(inode(c.path), written) << "rewritten without a change";
        c.save(true);
        EXPECT_NE(inode(c.path), written);
    }
}

// Removing group 2 (Rock, 0x2) moves the later groups down one bit, so that they keep their names:
// the station in Pop goes from 0x4 to 0x2, the one in Jazz and Rock from 0x3 to 0x1, the one only
// in Rock to 0. The top bit is no group and must stay where it is.
TEST(StationFavorites, RemovingAGroupKeepsTheLaterGroupsByName)
{
    RadioTestEnv env;
    CStationList list(env.File("s.pls"));
    for (const char* name : {"Jazz", "Rock", "Pop"})
        list.AddFavorite(name);
    StationValues a, b, c;
    a.url = "http://a";
    a.favorites = 0x1 | 0x2;
    b.url = "http://b";
    b.favorites = 0x4 | 0x80000000u;
    c.url = "http://c";
    c.favorites = 0x2;
    for (const StationValues& v : {a, b, c})
        list.AddStation(v, true, false);
    EXPECT_EQ(list.IsFavoriteInUse(0x2), 1);
    ASSERT_EQ(list.RemoveFavorites(0x2), S_OK);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(list.GetPlsFile().GetFavoriteCount(), 2);
    EXPECT_EQ(list.GetPlsFile().GetFavoriteName(2), "Pop");
    EXPECT_EQ(list.GetStationAt(0)->favorites, 0x1u);
    EXPECT_EQ(list.GetStationAt(1)->favorites, 0x2u | 0x80000000u);
    EXPECT_EQ(list.GetStationAt(2)->favorites, 0u);
    // No station may still carry the old bit of Pop, or it would join whichever group is added
    // third.
    EXPECT_EQ(list.IsFavoriteInUse(0x4), 0);
}

// Groups 1 to 31 use the bits 0x1 to 0x40000000. The top bit is not available to a group, so the
// next one is refused and the count stays as it was.
TEST(StationFavorites, AThirtySecondGroupIsRefused)
{
    RadioTestEnv env;
    CStationList list(env.File("s.pls"));
    int group = 0;
    for (int n = 1; n <= 31; ++n) {
        ASSERT_EQ(list.AddFavorite("G" + std::to_string(n), &group), S_OK);
        EXPECT_EQ(group, n);
    }
    EXPECT_EQ(list.AddFavorite("one too many", &group), E_FAIL);
    EXPECT_EQ(list.GetPlsFile().GetFavoriteCount(), 31);
}

// Adding a known address with both flags set merges into the existing station and returns null;
// GetLastTouched then tells which station it was. With both flags off, the same address becomes a
// second station.
TEST(StationList, AddMergeRemoveAndLookUp)
{
    RadioTestEnv env;
    CStationList list(env.File("s.pls"));
    StationRecord* one = list.AddStation(RadioOne(), true, false);
    ASSERT_NE(one, nullptr);
    StationValues again = RadioTwo();
    again.url = RadioOne().url;
    again.title = "Renamed";
    EXPECT_EQ(list.AddStation(again, true, true), nullptr);
    EXPECT_EQ(list.GetLastTouched(), one);
    // The merge keeps the title the station already has, takes over the split mode, and joins the
    // favourites with OR: 0x3 and 0x80000002 give 0x80000003.
    EXPECT_EQ(one->title, "Radio One");
    EXPECT_EQ(one->splitMode, 1);
    EXPECT_EQ(one->favorites, 3u | 0x80000002u);
    EXPECT_NE(list.AddStation(again, false, false), nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    // The comparison of addresses is case-sensitive, even in the scheme.
    EXPECT_EQ(list.FindStationByUrl("HTTP://radio.example/one"), nullptr);
    // With two stations the valid indexes are 0 and 1; the count itself already gives null.
    EXPECT_EQ(list.GetStationAt(2), nullptr);
    EXPECT_EQ(list.RemoveStation(one), 1);
    EXPECT_EQ(list.RemoveStation(one), 0);
    // The second station has moved up to index 0, so indexes held from before a removal no longer
    // fit.
    EXPECT_EQ(list.GetStationAt(0)->title, "Renamed");
}
