// The conversion records: the task's quality clamp, durations, reset and
// copies, the tag list's replacement, order and cut texts, the segment's
// chapters.
#include "medialib/DSLibDvdAudioTask.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sets only the two times; every other field keeps the value a new segment starts with, so a test
// can add chapters or a source afterwards.
DvdAudioSegment Segment(LONGLONG start, LONGLONG end)
{
    DvdAudioSegment segment;
    segment.start = start;
    segment.end = end;
    return segment;
}

TEST(DvdAudioTaskTest, QualityIsClampedAsAnUnsignedNumber)
{
    // The stored range is 100 to 1000 and the parameter is a ULONG. So -1 arrives as 4294967295
    // and ends at the upper limit; compared as a signed number it would have ended at 100. The
    // values 100 and 640 lie inside the range and pass through as they are.
    struct Case {
        ULONG given;
        ULONG stored;
    } cases[] = {{50, 100}, {5000, 1000}, {ULONG(-1), 1000}, {100, 100}, {640, 640}};
    for (const Case& c : cases) {
        DvdAudioTask task;
        task.SetQuality(c.given);
        EXPECT_EQ(c.stored, task.quality) << c.given;
    }
}

TEST(DvdAudioTaskTest, TotalDurationFollowsTheSegmentsAndResetKeepsThem)
{
    DvdAudioTask task;
    // A total of -1 means nothing has been added yet, which is different from the 0 that a
    // zero-length segment gives.
    EXPECT_EQ(-1, task.totalDuration);
    task.AddSegment(Segment(-1, -1)); // unknown times: a zero-length segment
    EXPECT_EQ(0, task.totalDuration);
    // 50 - 10 = 40 is added to the 0 left by the unknown segment. Had that segment left the total
    // at -1, the sum would read 39.
    task.AddSegment(Segment(10, 50));
    EXPECT_EQ(40, task.totalDuration);
    task.SetOutputFile("out.mp3");
    task.SetAudioFormat(192, 2, 44100);
    task.tags.SetComment("title", "x");
    // Reset puts the texts, format, quality, tags and total back but leaves the segment list
    // alone, so the total reads -1 while two segments are still held.
    task.Reset();
    EXPECT_EQ("", task.GetOutputFile());
    EXPECT_EQ(-1, task.totalDuration);
    // The variables start at 0 so that the -1 values below can only have come from GetAudioFormat.
    LONG kbits = 0, channels = 0, rate = 0;
    task.GetAudioFormat(&kbits, &channels, &rate);
    EXPECT_EQ(-1, kbits);
    EXPECT_EQ(-1, channels);
    EXPECT_EQ(-1, rate);
    EXPECT_EQ(1000u, task.quality);
    int count = -1;
    task.tags.GetCount(&count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(2u, task.segments.size());
    task.ClearSegments();
    EXPECT_EQ(nullptr, task.GetSegment(0));
    EXPECT_EQ(-1, task.totalDuration);
    EXPECT_EQ(E_POINTER, task.SetOutputFile(nullptr));
}

TEST(DvdAudioTaskTest, SetCommentReplacesInPlaceAndNamesAreCaseSensitive)
{
    CDSLibMediaComment tags;
    EXPECT_EQ(E_POINTER, tags.SetComment(nullptr, "v"));
    EXPECT_EQ(E_POINTER, tags.SetComment("n", nullptr));
    tags.SetComment("title", "one");
    tags.SetComment("artist", "band");
    // A name already in the list keeps its place and gets the new value, so "title" stays at index
    // 0. "Title" differs in case and is appended, which makes the order title, artist, Title.
    tags.SetComment("title", "two");
    tags.SetComment("Title", "other");
    int count = 0;
    tags.GetCount(&count);
    ASSERT_EQ(3, count);
    char name[20], value[20];
    ASSERT_EQ(S_OK, tags.GetComment(0, name, sizeof(name), value, sizeof(value)));
    EXPECT_STREQ("title", name);
    EXPECT_STREQ("two", value);
    ASSERT_EQ(S_OK, tags.GetComment(2, name, sizeof(name), value, sizeof(value)));
    EXPECT_STREQ("Title", name);
    // An index equal to the count is a plain failure, while a null buffer or count pointer is
    // reported as E_POINTER.
    EXPECT_EQ(E_FAIL, tags.GetComment(3, name, sizeof(name), value, sizeof(value)));
    EXPECT_EQ(E_POINTER, tags.GetComment(0, nullptr, 0, value, sizeof(value)));
    EXPECT_EQ(E_POINTER, tags.GetCount(nullptr));
}

TEST(DvdAudioTaskTest, GetCommentCutsAtACharacterBoundary)
{
    CDSLibMediaComment tags;
    // The name has 29 one-byte characters, so a 20-byte buffer takes 19 and the terminator. In the
    // value "ö" and "ß" take two bytes each: "Größe " is 8 bytes, twice that is 16, and "Gr" makes
    // 18.
    tags.SetComment("a-name-of-thirty-characters-x", "Größe Größe Größe Größe");
    char name[20], value[20];
    ASSERT_EQ(S_OK, tags.GetComment(0, name, sizeof(name), value, sizeof(value)));
    EXPECT_EQ(19u, std::strlen(name));
    EXPECT_STREQ("Größe Größe Gr", value); // the next "ö" would end at byte 20: cut before it
}

TEST(DvdAudioTaskTest, ACopiedTaskOwnsItsTagsAndSegments)
{
    DvdAudioTask task;
    task.tags.SetComment("title", "first");
    DvdAudioSegment segment = Segment(0, 10);
    segment.AddChapter(4);
    task.AddSegment(segment);
    DvdAudioTask copy = task;
    // The original is changed only after the copy is made. One tag is overwritten, one is added
    // and a chapter is written inside a nested vector, so sharing at any of these levels would
    // show up in the copy.
    task.tags.SetComment("title", "changed");
    task.tags.SetComment("album", "more");
    task.segments[0].chapters[0] = 9;
    int count = 0;
    copy.tags.GetCount(&count);
    char name[20], value[20];
    copy.tags.GetComment(0, name, sizeof(name), value, sizeof(value));
    EXPECT_EQ(1, count);
    EXPECT_STREQ("first", value);
    EXPECT_EQ(4, copy.GetSegment(0)->GetChapter(0));
    DvdAudioTask assigned;
    // Assignment is checked apart from copy construction because its target already holds lists of
    // its own.
    assigned = copy;
    assigned.tags.GetCount(&count);
    EXPECT_EQ(1, count);
}

TEST(DvdAudioTaskTest, ASegmentAnswersChaptersAndItsKind)
{
    DvdAudioSegment segment;
    EXPECT_EQ(-1, segment.GetChapter(0));
    segment.AddChapter(2);
    EXPECT_EQ(2, segment.GetChapter(0));
    EXPECT_EQ(-1, segment.GetChapter(1));
    // A new segment is neither a DVD nor an audio CD until its source kind is set.
    EXPECT_FALSE(segment.IsDvd() || segment.IsAudioCd());
    segment.sourceKind = kAudioCdSegmentSource;
    EXPECT_TRUE(segment.IsAudioCd());
    segment.SetSourcePath(nullptr);
    EXPECT_EQ("", segment.sourcePath);
    // Unlike the task's Reset, which keeps its segments, this one empties the chapter list too.
    segment.Reset();
    EXPECT_EQ(1, segment.enabled);
    EXPECT_EQ(-1, segment.title);
    EXPECT_TRUE(segment.chapters.empty());
}

} // namespace
