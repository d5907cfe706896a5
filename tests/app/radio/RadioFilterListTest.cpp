/*
 * Checks how the track filter is stored in its binary file, described to the user and sent to the
 * radio. Replace sets the entries and the enabled flag and gets them to disk, and a second
 * RadioFilterList on the same path shows what a new start would read. What reaches the radio is
 * seen through FakeStationRadio, whose call record is shared by its instances and so has to be
 * cleared before each use. An entry is given as tag, excluding flag and text, while the file
 * stores the excluding flag before the tag.
 */
#include "app/radio/RadioFilterList.h"
#include "app/radio/FakeStationRadio.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "support/CommandOutput.h"
#include "support/Fifo.h"

#include <sstream>

#include <sys/stat.h>

namespace {

// Returns the calls that Apply makes on a fresh fake radio. The record is static, so without the
// clearing it would still hold the calls of an earlier use.
std::vector<std::string> AppliedEntries(const RadioFilterList& list)
{
    FakeStationRadio::Calls().clear();
    FakeStationRadio radio;
    list.Apply(&radio);
    return FakeStationRadio::Calls();
}

// An independent reader of the file, with Python's struct module.
constexpr const char* kDecoder = R"(import struct, sys
d = open(sys.argv[1], 'rb').read()
version, enabled, count = struct.unpack_from('<III', d, 0)
pos = 12
print(version, enabled, count)
for i in range(count):
    excludes, tag = struct.unpack_from('<II', d, pos); pos += 8
    n = d[pos]; pos += 1
    if n == 0xFF:
        n, = struct.unpack_from('<H', d, pos); pos += 2
        if n == 0xFFFF:
            n, = struct.unpack_from('<I', d, pos); pos += 4
    text = d[pos:pos + n]; pos += n
    print(excludes, tag, n, text[:1].decode() if n else '-', text[-1:].decode() if n else '-')
print('rest', len(d) - pos)
)";

} // namespace

// The lengths sit on both sides of each change in the length prefix. Up to 254 one byte is enough;
// 255 is the marker FF itself, so it is stored as FF followed by 16 bits; 65534 is the largest
// 16-bit length, since FFFF announces 32 bits, as needed for 70000.
TEST(RadioFilterFile, TextLengthsRoundTripAndMatchAnIndependentDecoder)
{
    RadioTestEnv env;
    std::string path = env.File("Filter.wrf");
    std::vector<RadioFilterEntry> entries;
    std::ostringstream expected;
    const size_t lengths[] = {0, 254, 255, 300, 65533, 65534, 70000};
    expected << "1 1 " << std::size(lengths) << "\n";
    for (size_t i = 0; i < std::size(lengths); ++i) {
        // Each text has its own letter and ends in Z, so a length that is off by one shows up as a
        // wrong first or last character. For i = 1 the entry is tag 1, not excluding, 254 bytes,
        // and the decoder must print "0 1 254 b Z".
        std::string text(lengths[i], static_cast<char>('a' + i));
        if (!text.empty())
            text.back() = 'Z';
        entries.push_back({static_cast<LONG>(i % 2), static_cast<LONG>((i + 1) % 2), text});
        expected << (i + 1) % 2 << " " << i % 2 << " " << lengths[i] << " "
                 << (text.empty() ? "-" : text.substr(0, 1)) << " " << (text.empty() ? "-" : "Z") << "\n";
    }
    expected << "rest 0\n";
    {
        RadioFilterList list(path);
        list.Replace(entries, true);
    }
    WriteWholeFile(env.File("decode.py"), kDecoder);
    EXPECT_EQ(CommandOutput("/usr/bin/python3 " + env.File("decode.py") + " " + path), expected.str());
    std::string bytes = ReadWholeFile(path);
    // The header is three little-endian 32-bit numbers: version 1, enabled 1, count 7. The
    // explicit length 12 is needed because the literal contains NULs.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\1\0\0\0\1\0\0\0\7\0\0\0", 12));
    RadioFilterList again(path);
    EXPECT_EQ(again.GetEntries(), entries);
    EXPECT_TRUE(again.IsEnabled());
}

// Enabled without entries differs from disabled: both are described as "Apagar", but here the
// radio gets no call, while a disabled filter sends one that clears.
TEST(RadioFilterFile, AMissingFileIsAnEmptyEnabledFilterThatSendsNothing)
{
    RadioTestEnv env;
    RadioFilterList list(env.File("Filter.wrf"));
    EXPECT_TRUE(list.IsEnabled());
    EXPECT_EQ(list.GetDescription(), "Apagar");
    EXPECT_TRUE(AppliedEntries(list).empty());
}

// The stored "live" entry must not be sent while the filter is off; the single clearing call takes
// its place.
TEST(RadioFilterFile, DisabledSendsTheClearingEntry)
{
    RadioTestEnv env;
    RadioFilterList list(env.File("Filter.wrf"));
    list.Replace({{1, 1, "live"}}, false);
    EXPECT_EQ(list.GetDescription(), "Apagar");
    EXPECT_EQ(AppliedEntries(list), (std::vector<std::string>{"AddTrackFilterEntry(0,,1)"}));
}

// The tag goes out as a quoted number one higher than the stored one: tag 1, the title, is sent as
// '2' and tag 0, the artist, as '1'. The last argument is the excluding flag.
TEST(RadioFilterFile, EntriesAreDescribedAndSentInOrder)
{
    RadioTestEnv env;
    RadioFilterList list(env.File("Filter.wrf"));
    list.Replace({{1, 1, "live"}, {0, 0, "Bach"}}, true);
    EXPECT_EQ(list.GetDescription(), "Titulo No contiene 'live' ; Artista Contenidos 'Bach'");
    EXPECT_EQ(AppliedEntries(list),
              (std::vector<std::string>{"AddTrackFilterEntry('2',live,1)", "AddTrackFilterEntry('1',Bach,0)"}));
}

// A file that cannot be decoded gives a disabled filter, unlike a missing one, which gives an
// enabled one. In the row with the overlong text, the length bytes FF, FF FF, 00 00 01 00 promise
// 65536 bytes and the file ends right there.
TEST(RadioFilterFile, ADamagedFileReadsEmptyAndDisabledAndIsKept)
{
    RadioTestEnv env;
    std::string path = env.File("Filter.wrf");
    std::vector<BYTE> good = RadioFilterList::Encode({{0, 1, "some text"}}, true);
    const std::pair<const char*, std::string> damaged[] = {
        {"truncated", std::string(good.begin(), good.end() - 3)},
        {"huge count", std::string("\1\0\0\0\1\0\0\0\xFF\xFF\xFF\x7F", 12) + "\0\0\0\0\0\0\0\0\0"},
        {"text longer than the file", std::string("\1\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\0\0\1\0", 27)},
        {"another version", std::string("\2\0\0\0\1\0\0\0\0\0\0\0", 12)},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        WriteWholeFile(path, bytes);
        {
            RadioFilterList list(path);
            EXPECT_TRUE(list.GetEntries().empty());
            EXPECT_FALSE(list.IsEnabled());
        }
        // The list has been destroyed by now, so this also shows that leaving does not write an
        // empty filter over the damaged file.
        EXPECT_EQ(ReadWholeFile(path), bytes);
    }
    {
        // Only a real change replaces the damaged file; after Replace the path holds a normal
        // filter again.
        RadioFilterList list(path);
        list.Replace({{0, 0, "new"}}, true);
    }
    EXPECT_EQ(RadioFilterList(path).GetEntries(), (std::vector<RadioFilterEntry>{{0, 0, "new"}}));
}

// A FIFO at a radio data file the start reads is refused at once, never
// waited on: the start goes on with an empty list and leaves the FIFO as
// it is.
TEST(RadioFilterFile, AFifoAtARadioDataFileDoesNotHoldTheStart)
{
    {
        Fifo fifo("Filter.wrf");
        // Within gives no value if the load is still waiting. The list is destroyed inside the
        // lambda, so the stat below also sees what its leaving save did.
        auto entries = fifo.Within([&] {
            RadioFilterList list(fifo.Path());
            return list.GetEntries().size();
        });
        ASSERT_TRUE(entries.has_value()) << "the filter's load waited on the FIFO";
        EXPECT_EQ(*entries, 0u);
        struct stat st {};
        ASSERT_EQ(::stat(fifo.Path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the leaving save wrote over what it could not read";
    }
    Fifo fifo("Station.pls");
    auto stations = fifo.Within([&] { return CStationList(fifo.Path()).GetCount(); });
    ASSERT_TRUE(stations.has_value()) << "the station list's load waited on the FIFO";
    EXPECT_EQ(*stations, 0);
}
