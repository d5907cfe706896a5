/*
 * Tables of cases for the rules behind the burn form: which write speeds it offers, how it trims a
 * volume name, which files an audio compilation takes, and when a start is refused. The rules are
 * plain functions, so no window, drive or disc is needed. Limits are tested on both sides, with
 * the last accepted value next to the first refused one.
 */
#include "app/disc/BurnFormRules.h"

#include <gtest/gtest.h>

using namespace BurnFormRules;

TEST(BurnFormRules, OffersWriteSpeedsAboveSingleSpeedForTheMedium) {
    struct Row { std::vector<DWORD> speeds; int media; std::vector<std::string> texts; };
    // The text is the speed divided by the medium's unit, to one decimal with a zero decimal
    // dropped: 4234 / 1385 = 3.06 gives 3.1x, 2822 / 1385 = 2.04 gives 2x, and 7056 / 176.4 gives
    // 40x.
    const Row rows[] = {
        {{4234, 1385, 11080}, 6, {"3.1x", "8x"}},        // DVD: 1385 KB/s is 1x, not offered
        {{7056, 5292, 176}, 3, {"40x", "30x"}},          // CD: 176 KB/s is below 1x
        {{4234}, 4, {"24x"}},                            // a DVD-ROM counts on the CD unit
        {{2822}, 21, {"2x"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> texts;
        for (const SpeedItem& item : SpeedItems(r.speeds, r.media)) texts.push_back(item.text);
        EXPECT_EQ(texts, r.texts) << r.media;
    }
    // The item keeps the drive's own figure, not one worked back from the rounded text.
    EXPECT_EQ(SpeedItems({7056}, 3).at(0).speed, 7056u);
}

TEST(BurnFormRules, VolumeNamesLoseForbiddenCharactersAndStopAtSixteen) {
    EXPECT_EQ(FilterVolumeName("abcdefghijklmnopqrst"), "abcdefghijklmnop");
    EXPECT_EQ(FilterVolumeName("a:b"), "ab");
    EXPECT_EQ(FilterVolumeName("a\\b/c*d?e\"f<g>h|i"), "abcdefghi");
    // The limit counts characters, not bytes: 16 of these 18 letters stay, which is 32 bytes in
    // UTF-8.
    EXPECT_EQ(FilterVolumeName("ÁéíóúñÁéíóúñÁéíóúñ"), "ÁéíóúñÁéíóúñÁéíó");
    EXPECT_EQ(FilterVolumeName("MyDisc"), "MyDisc");
}

TEST(BurnFormRules, AudioCompilationsTakeOnlyAudioExtensions) {
    struct Row { const char* path; bool audio; bool accepted; };
    // The whole extension must match in either case, so .w and .wm fail; a dot in a folder name
    // does not count.
    const Row rows[] = {
        {"/m/song.wav", true, true}, {"/m/SONG.MP3", true, true}, {"/m/song.w", true, false},
        {"/m/song.wm", true, false}, {"/m/song.mp3.", true, false}, {"/m/song.asf", true, true},
        {"/m/song", true, false},    {"/m.d/song", true, false},  {"/m/song.flac", true, false},
        {"/m/song", false, true},    {"/m/folder", false, true},
    };
    for (const Row& r : rows) EXPECT_EQ(AcceptsPath(r.path, r.audio), r.accepted) << r.path;
}

TEST(BurnFormRules, StartIsRefusedOverTheMediumOrWithoutFilesOrDuringAnotherJob) {
    constexpr ULONGLONG MB = 1 << 20;
    struct Row { ULONGLONG bytes; int scale; size_t entries; bool busy; UINT refusal; };
    const Row rows[] = {
        {860 * MB, 0, 1, false, 0}, {861 * MB, 0, 1, false, 2358},
        {4370 * MB, 1, 1, false, 0}, {4371 * MB, 1, 1, false, 2358},
        {7910 * MB, 2, 1, false, 0}, {7911 * MB, 2, 1, false, 2358},
        {0, 0, 0, false, 30058}, {MB, 0, 3, true, 2111},
    };
    for (const Row& r : rows) EXPECT_EQ(StartRefusal(r.bytes, r.scale, r.entries, r.busy), r.refusal) << r.bytes / MB;
    EXPECT_EQ(GaugeScale(5), 1);
    EXPECT_EQ(GaugeScale(14), 2);
    EXPECT_EQ(GaugeScale(4), 0);
    // One minute of audio, 10,584,000 bytes, counts as 9,216,000: each 2352-byte sector is charged
    // as 2048.
    EXPECT_EQ(AudioDiscBytes(2352ull * 75 * 60), 2048ull * 75 * 60);
}
