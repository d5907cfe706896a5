// Texts from outside the program: playlists, station files and the filter
// file written by other programs, in other encodings and with control
// characters, end up as clean UTF-8 in the station list.
#include "app/radio/RadioFilterList.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationText.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::string_literals;

// Each raw text goes through both cleaners, which treat control characters differently: the text
// cleaner drops them, while the address cleaner cuts them off at the ends, spaces included, and
// writes an inner one as an escape. So the NUL inside "Ra\0dio\x01\x7F" becomes %00 in the
// address, and the two bytes at its end vanish from both results. Bytes that are not valid UTF-8
// are read one by one as Windows-1252, so C3 28 comes out as "Ã(".
TEST(StationText, CleansEachClassOfOutsideText)
{
    // The rows hold std::string because one of them contains a NUL, which would end a plain C
    // string. "\xD1" and "and" are separate literals because a hex escape would otherwise take the
    // "a" as another digit.
    const std::tuple<std::string, std::string, std::string> table[] = {
        // raw, as a text, as an address
        {"Radio Ñandú", "Radio Ñandú", "Radio%20Ñandú"},
        {"Radio \xD1" "and\xFA", "Radio Ñandú", "Radio%20Ñandú"},              // Latin-1
        {"\x93Jazz\x94 \x80 \x85", "“Jazz” € …", "“Jazz”%20€%20…"},        // Windows-1252
        {"Ra\0dio\x01\x7F"s, "Radio", "Ra%00dio"},                         // controls
        {"  \thttp://a.example/live \r", "  http://a.example/live ", "http://a.example/live"},
        {"http://a.example/\xC2\x85x", "http://a.example/x", "http://a.example/%C2%85x"}, // C1 in UTF-8
        {"\xC3\x28", "Ã(", "Ã("},                                          // a broken sequence
        {"\xED\xA0\x80", "í\xC2\xA0€", "í\xC2\xA0€"},                         // a surrogate is no UTF-8
    };
    for (const auto& [raw, text, url] : table) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(CleanStationText(raw), text);
        EXPECT_EQ(CleanStationUrl(raw), url);
    }
}

// References are decoded in one pass and the result is not read again, so "&amp;amp;" gives
// "&amp;" and not "&". Unknown names, code point 0, a surrogate, a number above the Unicode range
// and a lone ampersand stay exactly as written.
TEST(StationText, DecodesXmlReferences)
{
    const std::pair<const char*, const char*> table[] = {
        {"a=1&amp;b=2", "a=1&b=2"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"Caf&#233; &#x20AC;&#X1F3B5;", "Café €🎵"},
        {"R&B &unknown; &#0; &#xD800; &#99999999; &", "R&B &unknown; &#0; &#xD800; &#99999999; &"},
        {"&amp;amp;", "&amp;"},
    };
    for (const auto& [raw, decoded] : table)
        EXPECT_EQ(DecodeXmlEntities(raw), decoded) << raw;
}

// An escaped control is refused like a raw one: the tab in "x\ty" becomes %09 in CleanStationUrl
// and the address then fails, as does a %7f that was already in the text. Escapes of printable
// text such as %20 or %C3%A9 pass, but not within the host, where "a b" turns into "a%20b". A port
// or a user name without a host is not enough.
TEST(StationText, AnAddressHasASchemeAHostAndNoControl)
{
    const std::pair<std::string, bool> table[] = {
        {"http://a.example/live", true},
        {"HTTP://one.example:8000/live;x", true},
        {"mms://user:pw@wm.example/first", true},
        {"http://[::1]:8000/", true},
        {"http://a.example/caf%C3%A9%20bar", true},
        {CleanStationUrl("http://a.example/x\ty"), false},
        {CleanStationUrl("http://a.example/x\0y"s), false},
        {CleanStationUrl("http://a.example/\xC2\x85x"), false},
        {"http://a.example/%7f", false},
        {"a.example/live", false},
        {"://a.example/", false},
        {"1http://a.example/", false},
        {"http://", false},
        {"http://:8000/x", false},
        {"http://user@/x", false},
        {CleanStationUrl("http://a b/"), false},
        {"", false},
    };
    for (const auto& [url, address] : table)
        EXPECT_EQ(IsStationAddress(url), address) << url;
}

// Three playlist formats go into one list, so the expected texts follow the order of import: ASX,
// M3U, PLS.
TEST(OutsideText, ImportedPlaylistsGiveCleanStations)
{
    RadioTestEnv env;
    const std::string asx = env.File("entities.asx"), m3u = env.File("latin1.m3u"), pls = env.File("controls.pls");
    WriteWholeFile(asx, "<ASX version=\"3.0\">\r\n<Title>Rock &amp; Pop: \xAB" "Cl\xE1sicos\xBB</Title>\r\n"
                        "<Entry><Ref href=\"http://asx.example/live?a=1&amp;b=2\"/></Entry>\r\n</ASX>\r\n");
    WriteWholeFile(m3u, "#EXTINF:-1,Se\xF1" "al\nhttp://m3u.example/se\xF1" "al\n");
    // The s suffix covers the joined literal and keeps the NUL inside Title1; without it the file
    // would end after "Uno".
    WriteWholeFile(pls, "[playlist]\r\nnumberofentries=1\r\nFile1=  http://pls.example/live\r\n"
                        "Title1=Uno\0Dos\x02\r\nGenre1=Ac\xFAstico\r\n"s);
    CStationList list(env.File("Station.pls"));
    for (const std::string& source : {asx, m3u, pls})
        EXPECT_EQ(ImportStationSource(list, source, 0, nullptr), 1) << source;
    EXPECT_EQ(StationTexts(list), (std::vector<std::string>{"http://asx.example/live?a=1&b=2", "http://m3u.example/señal",
                                                    "http://pls.example/live"}));
    // The empty second title belongs to the M3U station: its #EXTINF name is not taken over as a
    // title.
    EXPECT_EQ(StationTexts(list, &StationValues::title), (std::vector<std::string>{"Rock & Pop: «Clásicos»", "", "UnoDos"}));
    EXPECT_EQ(list.GetStationAt(2)->genre, "Acústico");
    // Saved and read back as the same UTF-8.
    ASSERT_EQ(list.Save(), S_OK);
    // The constructor reads the file. The first list is still alive here, so only the explicit
    // Save above can have written what is read.
    CStationList reloaded(env.File("Station.pls"));
    EXPECT_EQ(StationTexts(reloaded), StationTexts(list));
    EXPECT_EQ(StationTexts(reloaded, &StationValues::title), StationTexts(list, &StationValues::title));
}

// The name starts with "http" but has no scheme separator, so it has to be opened from disk.
TEST(OutsideText, AFileNamedLikeAnAddressIsReadAsAFile)
{
    RadioTestEnv env;
    const std::filesystem::path folder = env.File("lists");
    std::filesystem::create_directories(folder);
    WriteWholeFile((folder / "httpstations.m3u").string(), "http://named.example/live\n");
    // The import gets a bare relative name, which is found only from inside its folder. The
    // current folder belongs to the whole process, so it is put back right after the import.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    CStationList list(env.File("Station.pls"));
    const int added = ImportStationSource(list, "httpstations.m3u", 0, nullptr);
    std::filesystem::current_path(old);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(StationTexts(list), std::vector<std::string>{"http://named.example/live"});
}

// Latin-1 bytes and a control character go in, and the check is made on a second list read from
// the file. It therefore holds whether the conversion happens on writing or on reading.
TEST(OutsideText, FilterTextsInTheOldEncodingAreReadAsUtf8)
{
    RadioTestEnv env;
    const std::string path = env.File("Filter.wrf");
    {
        RadioFilterList filter(path);
        filter.Replace({{0, 1, "Ni\xF1os\x01"}, {1, 2, "Canci\xF3n"}}, true);
    }
    RadioFilterList reread(path);
    ASSERT_EQ(reread.GetEntries().size(), 2u);
    EXPECT_EQ(reread.GetEntries()[0].text, "Niños");
    EXPECT_EQ(reread.GetEntries()[1].text, "Canción");
}

// Constructing each list is what removes the leftovers beside its file. Names with six characters
// after ".tmp-" go, while ".tmp-kept", with four, must survive because another program may own it.
TEST(OutsideText, TemporaryFilesOfACutSaveAreRemovedAtTheNextStart)
{
    RadioTestEnv env;
    const std::string stations = env.File("Station.pls"), filter = env.File("Filter.wrf");
    for (const std::string& left : {stations + ".tmp-Ab12Cd", filter + ".tmp-Zz99Yy"})
        WriteWholeFile(left, "half written");
    WriteWholeFile(stations + ".tmp-kept", "not ours");
    CStationList list(stations);
    RadioFilterList filterList(filter);
    EXPECT_FALSE(std::filesystem::exists(stations + ".tmp-Ab12Cd"));
    EXPECT_FALSE(std::filesystem::exists(filter + ".tmp-Zz99Yy"));
    EXPECT_TRUE(std::filesystem::exists(stations + ".tmp-kept"));
}
