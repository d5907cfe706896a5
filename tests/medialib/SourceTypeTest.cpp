/*
 * Checks how a path is classified as a disc, a container or a sound file, and how a file extension
 * is swapped. The classification tests share a fixture class that enters a COM apartment and
 * requires the media files on disk before a test body runs. A table then compares the reported
 * type and the resolved path for each source, and further tests cover refusals, which have to come
 * back without waiting and without half-written results. The extension test works on strings alone
 * and needs neither COM nor the files.
 */
#include "medialib/DSLibSourceType.h"
#include "platform/com/Apartment.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/win/WideText.h"
#include "support/Fifo.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

namespace {

class SourceTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, so CoUninitialize
        // also balances this call when the fixtures are missing.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_FALSE(MediaFixtures::Folder().empty()) << "the media fixtures could not be made";
    }
    void TearDown() override { CoUninitialize(); }
};

struct Case {
    const char* path;
    GUID type;
    const char* outPath; // relative to the fixtures
};

TEST_F(SourceTypeTest, ClassifiesEachFixtureWithItsOutPath)
{
    // A marker that no source type equals. It separates a type that was never written, as for the
    // plain dvdvr folder, from GUID_NULL, which is written for files such as notes.txt that match
    // nothing. Both cases return S_OK, so callers have to set the type before the call.
    const GUID untouched = {0x1234, 0, 0, {}};
    const Case cases[] = {
        {"dvd", SOURCETYPE_DVD, "dvd/VIDEO_TS/VIDEO_TS.IFO"},
        {"dvd/VIDEO_TS/", SOURCETYPE_DVD, "dvd/VIDEO_TS/VIDEO_TS.IFO"},
        {"title03", SOURCETYPE_DVD, "title03/VTS_03_0.IFO"},
        {"lower", SOURCETYPE_DVD, "lower/video_ts.ifo"},
        {"lower/video_ts.ifo", SOURCETYPE_DVD, "lower/video_ts.ifo"},
        {"lower/vts_01_0.ifo", SOURCETYPE_DVD, "lower/vts_01_0.ifo"},
        {"dvd.iso", SOURCETYPE_DVD, "dvd.iso"},
        {"dvdvr/DVD_RTAV", SOURCETYPE_DVDVR, "dvdvr/DVD_RTAV/VR_MANGR.IFO"},
        {"dvdvr/DVD_RTAV/VR_MANGR.IFO", SOURCETYPE_DVDVR, "dvdvr/DVD_RTAV/VR_MANGR.IFO"},
        {"dvdvr", untouched, "dvdvr/"},
        {"cd.cue", SOURCETYPE_AudioCD, "cd.cue"},
        {"clip.3gp", SOURCETYPE_MP4, "clip.3gp"},
        {"tone.wav", MEDIASUBTYPE_WAVE, "tone.wav"},
        {"adpcm.wav", MEDIASUBTYPE_WAVE, "adpcm.wav"},
        {"tone.au", MEDIASUBTYPE_AU, "tone.au"},
        {"tone.aiff", MEDIASUBTYPE_AIFF, "tone.aiff"},
        {"tone.mp3", MEDIASUBTYPE_MPEG1Audio, "tone.mp3"},
        {"tone.mp2", MEDIASUBTYPE_MPEG1Audio, "tone.mp2"},
        {"tone.ogg", MEDIASUBTYPE_Ogg, "tone.ogg"},
        {"tone.wma", MEDIASUBTYPE_Asf, "tone.wma"},
        {"mpeg1.mpg", MEDIASUBTYPE_MPEG1System, "mpeg1.mpg"},
        {"dvd.mpg", MEDIASUBTYPE_MPEG2_PROGRAM, "dvd.mpg"},
        {"video.ts", MEDIASUBTYPE_MPEG2_TRANSPORT, "video.ts"},
        {"video.avi", MEDIASUBTYPE_Avi, "video.avi"},
        {"cd.bin", GUID_NULL, "cd.bin"},
        {"notes.txt", GUID_NULL, "notes.txt"},
    };
    // Folders resolve to the IFO file inside them with its case on disk kept, as lower does; files
    // come back as their own path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GUID type = untouched;
        WCHAR out[1024] = {};
        ASSERT_EQ(S_OK, ClassifySource(ToWideText(MediaFile(c.path)).c_str(), &type, out, 1024));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(MediaFile(c.outPath), ToNarrowText(out));
    }
}

// Null pointers give E_POINTER and an empty path E_FAIL. The last two calls pass no out buffer,
// and the IFO one still fails with E_FAIL, for its name.
TEST_F(SourceTypeTest, RefusesBadArgumentsAndUnknownIfoNames)
{
    GUID type;
    WCHAR out[8];
    EXPECT_EQ(E_POINTER, ClassifySource(nullptr, &type, out, 8));
    EXPECT_EQ(E_POINTER, ClassifySource(u"x", nullptr, out, 8));
    EXPECT_EQ(E_FAIL, ClassifySource(u"", &type, out, 8));
    EXPECT_EQ(E_FAIL, ClassifySource(u"/nowhere/MENU.IFO", &type, nullptr, 0));
    EXPECT_TRUE(FAILED(ClassifySource(u"/nowhere/missing.wav", &type, nullptr, 0)));
}

// A FIFO named like an image, a cue sheet or a sound file is refused at
// once: nothing that looks into it waits on it.
TEST_F(SourceTypeTest, AFifoIsRefusedAtOnce)
{
    for (const char* name : {"disco.iso", "disco.cue", "tema.mp3"}) {
        SCOPED_TRACE(name);
        Fifo fifo(name);
        GUID type;
        // Widened beforehand, so that classification is the only work done inside Within. A plain
        // open of a FIFO for reading blocks until a writer appears.
        const WideString path = ToWideText(fifo.Path());
        EXPECT_EQ(fifo.Within([&] { return ClassifySource(path.c_str(), &type, nullptr, 0); }), E_FAIL);
    }
}

TEST_F(SourceTypeTest, AnOutPathThatDoesNotFitIsRefusedNotCut)
{
    WideString path = ToWideText(MediaFile("dvd"));
    GUID type = GUID_NULL;
    // Room for the folder path and its terminator only. The result would add
    // /VIDEO_TS/VIDEO_TS.IFO, 22 characters more, so the call has to fail with both the type and
    // the buffer untouched.
    std::vector<WCHAR> out(path.size() + 1, u'#');
    EXPECT_EQ(E_INVALIDARG, ClassifySource(path.c_str(), &type, out.data(), out.size()));
    EXPECT_EQ(GUID_NULL, type);
    EXPECT_EQ(u'#', out[0]);
}

// Only the last dot of the file name starts an extension: b.tar.gz becomes b.tar.zip, and the dot
// in the folder music.d is passed over, so .ogg is appended.
TEST(ReplaceExtensionTest, ReplacesOrAppendsAndNeverCuts)
{
    struct {
        const char16_t* path;
        const char16_t* extension;
        const char16_t* result;
    } cases[] = {
        {u"/music/song.wav", u".mp3", u"/music/song.mp3"},
        {u"/music/song", u".mp3", u"/music/song.mp3"},
        {u"/music.d/song", u".ogg", u"/music.d/song.ogg"},
        {u"/a/b.tar.gz", u".zip", u"/a/b.tar.zip"},
    };
    for (auto& c : cases) {
        WCHAR buffer[64] = {};
        // Copies the characters without a terminator; the zeroed buffer supplies it.
        std::char_traits<WCHAR>::copy(buffer, c.path, WideLength(c.path));
        ASSERT_EQ(S_OK, ReplaceExtension(buffer, 64, c.extension));
        EXPECT_EQ(WideString(c.result), WideString(buffer));
    }
    // The path fills the buffer exactly, 11 characters and the terminator. With .flac it would
    // need 13, so the call is refused and the old text stays.
    WCHAR small[12] = u"/a/song.wav";
    EXPECT_EQ(E_INVALIDARG, ReplaceExtension(small, 12, u".flac"));
    EXPECT_EQ(WideString(u"/a/song.wav"), WideString(small));
    EXPECT_EQ(E_POINTER, ReplaceExtension(nullptr, 12, u".mp3"));
}

} // namespace
