/*
 * Exercises CStationListCtrl, the list window over a CStationList, together with the URL order,
 * the station search and the save made when the window is destroyed. The fixture creates the
 * control under a hidden-state-free parent and collects its errors and notices in vectors instead
 * of showing them. Stations go into the underlying list first and become rows through Filter, so
 * row checks depend on the filter last set. Exports are read back with Python's configparser,
 * which knows nothing of the program's own reader.
 */
#include "app/radio/DlgSearchStation.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationListCtrl.h"
#include "app/radio/StationOrder.h"
#include "app/radio/StationPlayer.h"
#include "platform/ui/UiDispatcher.h"
#include "support/CommandOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The list's parent window.
class Parent : public CWnd {
public:
    // SetUiThread comes before CreateEx, so the thread is set by the time the first window is
    // made.
    Parent()
    {
        ui::SetUiThread();
        CreateEx(0, "StationListParent", "", WS_POPUP, RECT{0, 0, 600, 300}, nullptr, 0);
    }
};

// Fields not named here keep the defaults of StationValues.
StationValues Station(const std::string& url, const std::string& title = "", DWORD favorites = 0)
{
    StationValues values;
    values.url = url;
    values.title = title;
    values.favorites = favorites;
    return values;
}

class StationListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resources are registered before Create, which builds the control.
        RegisterStationListResources();
        ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 580, 280}, &parent, IDC_STATION_LIST));
        // The callbacks are set before LoadStations, so a message from loading would be collected
        // too.
        list.showError = [this](UINT id) { errors.push_back(id); };
        list.showNotice = [this](const std::string& text) { notices.push_back(text); };
        list.LoadStations(env.File("Station.pls"), 0);
    }
    // Stations straight into the list, then shown through the filter.
    void Add(std::initializer_list<StationValues> stations, DWORD filter = 0)
    {
        // This bypasses the control, whose rows follow only with the Filter call below; filter 0
        // shows stations of every group and of none.
        for (const StationValues& values : stations)
            list.GetStationList().AddStation(values, false, false);
        list.Filter(filter);
    }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list.GetItemCount(); ++row)
            texts.push_back(list.GetItemText(row, column));
        return texts;
    }

    RadioTestEnv env;
    Parent parent;
    CStationListCtrl list;
    std::vector<UINT> errors;
    std::vector<std::string> notices;
};

} // namespace

TEST_F(StationListCtrlTest, AddUrlTable)
{
    // Groups are bits in the order they were added: "Jazz" is 1 and "Rock" is 2, the values used
    // for favorites and Filter below.
    ASSERT_EQ(list.GetStationList().AddFavorite("Jazz"), S_OK);
    ASSERT_EQ(list.GetStationList().AddFavorite("Rock"), S_OK);
    Add({Station("http://known.example:8000/live", "Known", 1)});
    WriteWholeFile(env.File("two.m3u"), "http://m3u.example/a\nhttp://m3u.example/b\n");

    // An unsupported scheme and a missing one are both refused with 1, and each reports error
    // 2297.
    EXPECT_EQ(list.AddUrl("mms://wm.example/stream"), 1);
    EXPECT_EQ(list.AddUrl("  radio.example/stream"), 1);
    EXPECT_EQ(errors, (std::vector<UINT>{2297, 2297}));

    list.Filter(2); // group "Rock"
    EXPECT_EQ(list.AddUrl(" http://new.example/stream/ "), 0);
    StationRecord* added = list.FindByUrl("http://new.example/stream");
    ASSERT_NE(added, nullptr) << "trailing slash and blanks are cut";
    // The new station joins the group being shown, here bit 2, and is selected.
    EXPECT_EQ(added->favorites, 2u);
    EXPECT_EQ(added->splitMode, 3);
    EXPECT_EQ(added->overlap, 10);
    EXPECT_EQ(list.GetStation(), added);

    // Only the case of the scheme differs from the known URL, so this becomes a second station.
    EXPECT_EQ(list.AddUrl("HTTP://known.example:8000/live"), 0) << "URLs compare exactly";
    // An exact repeat gives E_FAIL but still has an effect: the known station is selected and
    // joins the shown group, so its 1 becomes 3.
    EXPECT_EQ(list.AddUrl("http://known.example:8000/live"), E_FAIL);
    StationRecord* known = list.FindByUrl("http://known.example:8000/live");
    ASSERT_NE(known, nullptr) << "it joined the group shown";
    EXPECT_EQ(known->favorites, 3u);
    EXPECT_EQ(list.GetStation(), known);

    // The .m3u ending sends the URL to the import, which fails; the lookup below shows that the
    // URL was not kept as a station.
    EXPECT_EQ(list.AddUrl(env.File("two.m3u").insert(0, "http://127.0.0.1:9/")), E_FAIL)
        << "a playlist URL is imported, not added";
    EXPECT_EQ(list.FindByUrl("http://127.0.0.1:9/" + env.File("two.m3u")), nullptr);
    EXPECT_TRUE(list.GetStationList().IsModified());
}

TEST_F(StationListCtrlTest, ImportSelectsTheLastStationOrTheKnownOne)
{
    Add({Station("http://m3u.example/a", "A")});
    WriteWholeFile(env.File("two.m3u"), "http://m3u.example/a\nhttp://m3u.example/b\nhttp://m3u.example/c\n");
    WriteWholeFile(env.File("known.m3u"), "http://m3u.example/a\n");
    WriteWholeFile(env.File("empty.m3u"), "");
    // Here 0 means success and is no count. The file has one known and two new stations, so 1 row
    // becomes 3 and the last new one is selected.
    EXPECT_EQ(list.ImportFile(env.File("two.m3u")), 0);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetStation()->url, "http://m3u.example/c");
    // Nothing new is added, yet this is a success, because the known station can be selected.
    EXPECT_EQ(list.ImportFile(env.File("known.m3u")), 0);
    EXPECT_EQ(list.GetStation()->url, "http://m3u.example/a");
    // With neither a new nor a known station there is nothing to select, and the import counts as
    // failed.
    EXPECT_EQ(list.ImportFile(env.File("empty.m3u")), E_FAIL);
}

TEST_F(StationListCtrlTest, ImportTellsHowManyEntriesWereLeftOut)
{
    WriteWholeFile(env.File("good.m3u"), "http://m3u.example/a\n");
    WriteWholeFile(env.File("mixed.m3u"), "http://m3u.example/b\tc\nnot an address\nhttp://m3u.example/d\n");
    EXPECT_EQ(list.ImportFile(env.File("good.m3u")), 0);
    // A file without refused lines gives no notice, so the one checked below comes from the second
    // import alone.
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(list.ImportFile(env.File("mixed.m3u")), 0);
    // The line with the tab and the one without an address make 2; the third line is still added.
    EXPECT_EQ(notices, std::vector<std::string>{
                           "Entradas de la lista que no son direcciones válidas y no se han añadido: 2"});
    EXPECT_EQ(list.GetItemCount(), 2);
}

TEST_F(StationListCtrlTest, UrlOrderComparesNumbersByValue)
{
    // As text "10" sorts before "9" and "100" before "99"; by value they come after. Letters
    // compare without case, and a URL that is the start of another comes first. The last pair has
    // 30 digits, more than a 64-bit integer holds, so the comparison must not convert digit runs
    // to one.
    const std::pair<const char*, const char*> less[] = {
        {"http://a.example:8000/", "http://a.example:8010/"},
        {"http://10.0.0.9/", "http://10.0.0.10/"},
        {"http://radio.example:99/", "http://radio.example:100/"},
        {"http://A.example/", "http://b.example/"},
        {"http://x.example/1", "http://x.example/1a"},
        {"http://x.example:123456789012345678901234567890/", "http://x.example:123456789012345678901234567891/"},
    };
    for (auto [a, b] : less) {
        EXPECT_LT(CompareStationUrls(a, b), 0) << a << " < " << b;
        EXPECT_GT(CompareStationUrls(b, a), 0) << b << " > " << a;
    }
    // Leading zeros and case make no difference, so 08000 equals 8000.
    EXPECT_EQ(CompareStationUrls("http://X.example:08000", "http://x.example:8000"), 0);
}

// std::sort and its relatives have undefined behaviour with a comparison that breaks these rules,
// so changes to CompareStationUrls must keep them.
TEST_F(StationListCtrlTest, UrlOrderIsAStrictWeakOrdering)
{
    // The seed is fixed and no distribution is used, so every run gets the same URLs and a failure
    // can be repeated.
    std::mt19937 random(27);
    // Few characters make clashes likely: leading zeros, digit runs of different length, and "a"
    // against "A".
    const std::string alphabet = "09a.:/A1";
    // 60 URLs of 1 to 8 characters give 60 * 60 * 60 = 216,000 triples.
    std::vector<std::string> urls(60);
    for (std::string& url : urls)
        for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n)
            url += alphabet[random() % alphabet.size()];
    auto less = [](const std::string& a, const std::string& b) { return CompareStationUrls(a, b) < 0; };
    for (const std::string& a : urls) {
        EXPECT_FALSE(less(a, a));
        for (const std::string& b : urls) {
            EXPECT_FALSE(less(a, b) && less(b, a)) << a << " " << b;
            for (const std::string& c : urls) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a << " " << b << " " << c;
                }
                // Two URLs are equivalent when neither is less than the other. If a matches b and
                // b matches c, a has to match c as well.
                const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
                if (ab && bc) {
                    EXPECT_TRUE(!less(a, c) && !less(c, a)) << "equivalence is transitive";
                }
            }
        }
    }
}

TEST_F(StationListCtrlTest, SortsByColumnsAndKeepsTheSelection)
{
    StationValues fast = Station("http://s.example:8010/", "beta"), slow = Station("http://s.example:8000/", "Alpha");
    fast.bitrate = "128", slow.bitrate = "64";
    Add({fast, slow, Station("http://s.example:900/", "gamma")});
    // SelectRow picks the first row and SetRowSelected adds to the selection, so "beta" and
    // "gamma" are selected.
    list.SelectRow(0, TRUE);
    list.SetRowSelected(2, TRUE);
    list.SortStations(2, true);
    // Port 900 comes first because the column uses the numeric URL order; plain text would put it
    // last.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"http://s.example:900/", "http://s.example:8000/",
                                                   "http://s.example:8010/"}));
    ASSERT_EQ(list.GetSelectedStations().size(), 2u);
    // The selection follows the stations, not the row numbers. It is listed in row order, so
    // "gamma", now in row 0, comes before "beta" in row 2.
    EXPECT_EQ(list.GetSelectedStations()[0]->title, "gamma");
    EXPECT_EQ(list.GetSelectedStations()[1]->title, "beta");
    list.SortStations(4, false);
    // Sorted as numbers: as text "64" would stand above "128" in descending order. The empty
    // bitrate goes last.
    EXPECT_EQ(Column(4), (std::vector<std::string>{"128", "64", ""}));
    list.SortStations(1, true);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST_F(StationListCtrlTest, ExportKeepsTheFileGroupNamesWithFavoritesZero)
{
    ASSERT_EQ(list.GetStationList().AddFavorite("Mine"), S_OK);
    Add({Station("http://e.example/1", "One", 1), Station("http://e.example/2", "Two", 1)});
    const std::string target = env.File("export.pls");
    // The target already holds a station and two group names. Export replaces the first and keeps
    // the second, and the list's own group "Mine" does not appear in it.
    WriteWholeFile(target, "[playlist]\r\nnumberofentries=1\r\nFile1=http://old.example/\r\n"
                           "[Favorites]\r\nnumberofentries=2\r\nFavorite1=Theirs\r\nFavorite2=Others\r\n");
    ASSERT_EQ(list.ExportAll(target), S_OK);
    // configparser lower-cases option names, hence file1 for File1. With interpolation off, a
    // percent sign in a value is read as it stands.
    const std::string script = "import configparser,sys\n"
                               "c=configparser.ConfigParser(interpolation=None)\n"
                               "c.read(sys.argv[1])\n"
                               "p=c['playlist']\n"
                               "print(p['numberofentries'],p['file1'],p['title2'],p['favorites1'],p['favorites2'],"
                               "c['favorites']['favorite1'],c['favorites']['favorite2'])\n";
    WriteWholeFile(env.File("read.py"), script);
    EXPECT_EQ(CommandOutput("/usr/bin/python3 " + env.File("read.py") + " " + target),
              "2 http://e.example/1 Two 0 0 Theirs Others\n");
    list.SelectRow(1, TRUE);
    // The same target is written again with one station, so the count drops from 2 to 1 and the
    // entry is renumbered to File1.
    ASSERT_EQ(list.ExportSelection(target), S_OK);
    EXPECT_EQ(CommandOutput("/usr/bin/python3 -c \"import configparser,sys;c=configparser.ConfigParser("
                            "interpolation=None);c.read(sys.argv[1]);print(c['playlist']['numberofentries'],"
                            "c['playlist']['file1'])\" " +
                            target),
              "1 http://e.example/2\n");
}

TEST_F(StationListCtrlTest, SelectionOperationsTakeEverySelectedRow)
{
    Add({Station("http://m.example/1", "One"), Station("http://m.example/2", "Two"),
         Station("http://m.example/3", "Three")});
    // The rows are selected in the order 2, 0, but GetStation and the export go by row, so "One"
    // comes first in both.
    list.SelectRow(2, TRUE);
    list.SetRowSelected(0, TRUE);
    EXPECT_EQ(list.GetSelectedCount(), 2);
    EXPECT_EQ(list.GetStation()->title, "One") << "the first selected row";
    // The argument is a group bit, not an index; the unselected middle station keeps 0.
    list.AddSelectionToFavorite(4);
    EXPECT_EQ(list.GetStationList().GetStationAt(0)->favorites, 4u);
    EXPECT_EQ(list.GetStationList().GetStationAt(1)->favorites, 0u);
    EXPECT_EQ(list.GetStationList().GetStationAt(2)->favorites, 4u);
    const std::string target = env.File("selection.pls");
    ASSERT_EQ(list.ExportSelection(target), S_OK);
    EXPECT_EQ(CommandOutput("/usr/bin/python3 -c \"import configparser,sys;c=configparser.ConfigParser("
                            "interpolation=None);c.read(sys.argv[1]);p=c['playlist'];print(p['numberofentries'],"
                            "p['title1'],p['title2'],p['favorites2'])\" " +
                            target),
              "2 One Three 0\n")
        << "in row order, favourites 0";
}

TEST_F(StationListCtrlTest, DeleteRowSelectsTheNeighbourAndKeepsThePlayingStation)
{
    Add({Station("http://d.example/1"), Station("http://d.example/2"), Station("http://d.example/3")});
    list.SelectRow(2, TRUE);
    // DeleteRow gives 0 when the row is gone and 1 when it refuses.
    EXPECT_EQ(list.DeleteRow(2), 0);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetSelectedRow(), 1) << "the new last row";
    EXPECT_EQ(list.GetStationList().GetCount(), 2);

    StationPlayer* playing = list.GetPlayer(0, true);
    list.GetStationList().SetCurrentPlayer(playing);
    // Row 0 is refused because its station is the current player's, and row 5 because there is no
    // such row.
    EXPECT_EQ(list.DeleteRow(0), 1);
    EXPECT_EQ(list.DeleteRow(5), 1);
    EXPECT_EQ(list.GetItemCount(), 2);
    // Clears the mark before the fixture takes the list down.
    list.GetStationList().SetCurrentPlayer(nullptr);
}

TEST_F(StationListCtrlTest, RefreshRowTakesThePlayersFields)
{
    Add({Station("http://r.example/1")});
    StationPlayer* player = list.GetPlayer(0, true);
    player->m_title = "From stream";
    player->m_genre = "Jazz";
    player->m_bitrate = "128";
    player->m_type = "mp3";
    player->m_url = "http://r.example/moved";
    // With false the row takes the bitrate and fills an empty title, but the station keeps its own
    // URL.
    ASSERT_EQ(list.RefreshRow(player, false), S_OK);
    EXPECT_EQ(list.GetItemText(0, 1), "From stream") << "an empty name is filled";
    EXPECT_EQ(list.GetItemText(0, 2), "http://r.example/1");
    EXPECT_EQ(list.GetItemText(0, 4), "128");
    player->m_title = "Second";
    // The title is no longer empty, so "Second" is not taken until the call with true, which
    // overwrites title and URL.
    list.RefreshRow(player, false);
    EXPECT_EQ(list.GetItemText(0, 1), "From stream");
    list.RefreshRow(player, true);
    EXPECT_EQ(list.GetItemText(0, 1), "Second");
    EXPECT_EQ(list.GetItemText(0, 2), "http://r.example/moved");
    // The status text lives in the station record, and RefreshStatus brings it into column 0.
    player->GetStation()->statusText = "Parado";
    ASSERT_EQ(list.RefreshStatus(player), S_OK);
    EXPECT_EQ(list.GetItemText(0, 0), "Parado");
    // The station is in no group, so filter 4 hides it and there is no row left to refresh.
    list.Filter(4);
    EXPECT_EQ(list.RefreshRow(player, true), E_FAIL) << "no row shows it";
}

TEST_F(StationListCtrlTest, ContextMenuOffersGroupsAndRemovalByFilter)
{
    ASSERT_EQ(list.GetStationList().AddFavorite("Jazz"), S_OK);
    // The menu is built anew on each call, so the ids reflect the filter set at that moment.
    auto ids = [&] {
        std::vector<UINT> found;
        for (const auto& item : list.ContextMenuItems())
            found.push_back(item.first);
        return found;
    };
    auto has = [](const std::vector<UINT>& v, UINT id) { return std::find(v.begin(), v.end(), id) != v.end(); };
    EXPECT_TRUE(has(ids(), 100));
    // Item 32831 is offered only while a group is shown: neither the full view nor the search
    // results have it, and filter 1 does.
    EXPECT_FALSE(has(ids(), 32831));
    list.Filter(kSearchResultsMask);
    EXPECT_FALSE(has(ids(), 32831));
    list.Filter(1);
    EXPECT_TRUE(has(ids(), 32831));
}

TEST(StationSearchText, MatchesAfterPreparingBothTexts)
{
    StationSearch search;
    search.text = "jazzradio";
    // Both texts lose their blanks and their case, so "thejazzradio" contains "jazzradio".
    EXPECT_TRUE(search.Matches("The Jazz Radio"));
    search.ignoreBlanks = false;
    EXPECT_FALSE(search.Matches("The Jazz Radio"));
    search.ignoreBlanks = true, search.ignoreCase = false;
    // With case kept, "TheJazzRadio" does not contain "jazzradio".
    EXPECT_FALSE(search.Matches("The Jazz Radio"));
    // Tab, carriage return and line feed count as blanks too.
    EXPECT_TRUE(search.Matches("jazz\tradio\r\n"));
}

TEST(StationListClosing, AFailedLastSaveIsReportedAndTriedAgainWhileTheUserAsks)
{
    RadioTestEnv env;
    Parent parent;
    RegisterStationListResources();
    const std::filesystem::path folder = env.File("gone");
    const std::string path = (folder / "Station.pls").string();
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry);
        std::filesystem::create_directories(folder);
        // Declared outside the inner block, because the callback still writes to it while the
        // control is being destroyed.
        std::vector<std::string> asked;
        {
            CStationListCtrl list;
            ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 580, 280}, &parent, IDC_STATION_LIST));
            list.LoadStations(path, 0);
            list.GetStationList().AddStation(Station("http://kept.example/live"), true, false);
            // The data folder goes away: the save at the end cannot write.
            std::filesystem::remove_all(folder);
            list.askRetrySave = [&](const std::string& file) {
                // Returning true asks for another try, which works because the folder has just
                // been made again. Returning false gives up, and the station is lost.
                asked.push_back(file);
                if (retry)
                    std::filesystem::create_directories(folder);
                return retry;
            };
        }
        // One question in each pass: the retry succeeds and is not followed by another, and a
        // refusal ends the matter.
        EXPECT_EQ(asked, std::vector<std::string>{path});
        EXPECT_EQ(CStationList(path).GetCount(), retry ? 1 : 0);
    }
}
