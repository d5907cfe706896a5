// The pin readers of the media-type families and the connection manager,
// over synthetic pins.
#include "medialib/DSLibCnManager.h"
#include "medialib/DSLibMediaTypes.h"
#include "platform/dshow/StreamSubtype.h"
#include "support/OfferingFilter.h"

#include <cstring>
#include <gtest/gtest.h>

using dshow::MakeFourCC;
using synthetic::COfferingFilter;
using synthetic::MakeType;

namespace {


// Builds a video type around a zeroed format block whose size matches the format GUID.
// FORMAT_VideoInfo2 gets a VIDEOINFOHEADER2; every other GUID, the default included, gets the
// shorter VIDEOINFOHEADER, so a format with a larger block needs its own MakeType call.
CMediaType Video(REFGUID sub, REFGUID format = FORMAT_VideoInfo)
{
    if (format == FORMAT_VideoInfo2) {
        VIDEOINFOHEADER2 v2{};
        return MakeType(MEDIATYPE_Video, sub, format, &v2, sizeof(v2));
    }
    VIDEOINFOHEADER v{};
    return MakeType(MEDIATYPE_Video, sub, format, &v, sizeof(v));
}

// Each row writes one header into a block of a chosen size and reads it back through a pin. For
// the older header the aspect comes from the target rectangle, then the source rectangle, then the
// bitmap size: a 640x0 target has no height, so the 720x576 source is used. The newer header's own
// aspect counts only when both halves are set, so 0:9 falls back to the 720x576 bitmap. The sizes
// 104 and 136 are the full MPEG1VIDEOINFO and MPEG2VIDEOINFO structures; anything shorter gives
// S_FALSE.
TEST(VideoHeaderTest, FormatAndAspectRules)
{
    struct Case {
        const char* name;
        GUID format;
        ULONG size;
        RECT source, target;
        LONG width, height;
        DWORD aspectX, aspectY; // in a VIDEOINFOHEADER2 block
        HRESULT result;
        DWORD wantX, wantY;
    } cases[] = {
        {"v1 target", FORMAT_VideoInfo, 88, {0, 0, 720, 576}, {0, 0, 640, 480}, 352, 288, 0, 0, S_OK, 640, 480},
        {"v1 source", FORMAT_VideoInfo, 88, {0, 0, 720, 576}, {0, 0, 640, 0}, 352, 288, 0, 0, S_OK, 720, 576},
        {"mpeg1 bitmap", FORMAT_MPEGVideo, 104, {}, {}, 352, 288, 0, 0, S_OK, 352, 288},
        {"mpeg1 short", FORMAT_MPEGVideo, 100, {}, {}, 352, 288, 0, 0, S_FALSE, 0, 0},
        {"v2 aspect", FORMAT_VideoInfo2, 112, {}, {}, 720, 576, 16, 9, S_OK, 16, 9},
        {"v2 no aspect", FORMAT_VideoInfo2, 112, {}, {}, 720, 576, 0, 9, S_OK, 720, 576},
        {"mpeg2 long", FORMAT_MPEG2Video, 136, {}, {}, 720, 576, 4, 3, S_OK, 4, 3},
        {"mpeg2 short", FORMAT_MPEG2Video, 135, {}, {}, 720, 576, 4, 3, S_FALSE, 0, 0},
        {"wave", FORMAT_WaveFormatEx, 112, {}, {}, 1, 1, 1, 1, S_FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector starts zeroed, and no row is smaller than the header copied into it. The copy
        // therefore always takes sizeof(h) bytes, and what follows, such as the last 16 of 104
        // bytes, stays zero.
        std::vector<BYTE> block(c.size);
        bool v2 = c.format == FORMAT_VideoInfo2 || c.format == FORMAT_MPEG2Video;
        if (v2) {
            VIDEOINFOHEADER2 h{c.source, c.target, 0, 0, 400000, 0, 0, c.aspectX, c.aspectY, 0, 0, {}};
            h.bmiHeader.biWidth = c.width;
            h.bmiHeader.biHeight = c.height;
            std::memcpy(block.data(), &h, std::min<std::size_t>(c.size, sizeof(h)));
        } else {
            VIDEOINFOHEADER h{c.source, c.target, 0, 0, 400000, {}};
            h.bmiHeader.biWidth = c.width;
            h.bmiHeader.biHeight = c.height;
            std::memcpy(block.data(), &h, std::min<std::size_t>(c.size, sizeof(h)));
        }
        // The pin is a raw pointer that belongs to the filter, so the filter variable has to stay
        // in scope while the pin is read.
        IPin* pin;
        auto filter = COfferingFilter::WithOutput({MakeType(MEDIATYPE_Video, GUID_NULL, c.format, block.data(), c.size)}, &pin);
        VideoHeader header;
        ASSERT_EQ(c.result, GetVideoHeader(pin, &header));
        // These two run for refused rows too, where the aspect has to read 0:0. The frame time and
        // width below are compared only when a header was delivered.
        EXPECT_EQ(c.wantX, header.dwPictAspectRatioX);
        EXPECT_EQ(c.wantY, header.dwPictAspectRatioY);
        if (c.result == S_OK) {
            EXPECT_EQ(400000, header.AvgTimePerFrame);
            EXPECT_EQ(c.width, header.bmiHeader.biWidth);
        }
    }
}

// The kind tells the carrier apart: 1 for interleaved, 2 for DV video, 0 for no DV type. A block
// of the wrong length still reports S_OK and its kind, but with an all-zero info block, so a
// caller can't take S_OK as proof that DV details were present.
TEST(DvInfoTest, CopiesOnlyAnExact32ByteBlock)
{
    BYTE dv[33];
    // Byte i holds i + 1, so a full copy starts with 1 and ends with 32. The extra byte at the end
    // lets one row offer 33 bytes.
    for (int i = 0; i < 33; ++i)
        dv[i] = BYTE(i + 1);
    struct Case {
        CMediaType mt;
        HRESULT result;
        int kind;
        BYTE first;
    } cases[] = {
        {MakeType(MEDIATYPE_Video, dshow::SubtypeFromTag(MakeFourCC("dvsd")), FORMAT_DvInfo, dv, 32), S_OK, 2, 1},
        {MakeType(MEDIATYPE_Interleaved, dshow::SubtypeFromTag(MakeFourCC("dvsd")), FORMAT_DvInfo, dv, 32), S_OK, 1, 1},
        {MakeType(MEDIATYPE_Video, dshow::SubtypeFromTag(MakeFourCC("DVSD")), FORMAT_DvInfo, dv, 33), S_OK, 2, 0},
        {MakeType(MEDIATYPE_Video, MEDIASUBTYPE_YUY2, FORMAT_DvInfo, dv, 32), S_FALSE, 0, 0},
    };
    for (auto& c : cases) {
        IPin* pin;
        auto filter = COfferingFilter::WithOutput({c.mt}, &pin);
        int kind = -1;
        BYTE info[32];
        // The 0xEE fill shows whether the reader clears the block itself: rows without a copy
        // expect 0 in the first and last byte, which a reader that left the buffer alone would
        // fail.
        std::memset(info, 0xEE, sizeof(info));
        EXPECT_EQ(c.result, GetDvInfo(pin, &kind, info));
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.first, info[0]);
        EXPECT_EQ(c.first ? 32 : 0, info[31]);
    }
}

// The video type is offered ahead of the PCM one, so the first-type reader has to return YUY2
// while the wave reader has to go past it. The block align of 4 is 2 channels of 16 bits, 2 * 16 /
// 8.
TEST(PinReaderTest, FirstTypeAndWaveFormat)
{
    CMediaType pcm = MakePcmMediaType(2, 44100, 16);
    IPin* pin;
    auto filter = COfferingFilter::WithOutput({Video(MEDIASUBTYPE_YUY2), pcm}, &pin);
    CMediaType first;
    ASSERT_EQ(S_OK, GetFirstMediaType(pin, &first));
    EXPECT_EQ(MEDIASUBTYPE_YUY2, first.subtype);
    WAVEFORMATEX wave{};
    ASSERT_EQ(S_OK, GetWaveFormat(pin, &wave));
    EXPECT_EQ(44100u, wave.nSamplesPerSec);
    EXPECT_EQ(4, wave.nBlockAlign);

    auto* input = new COfferingFilter();
    IPin* in = input->AddPin(PINDIR_INPUT, {pcm});
    ComPtr<IBaseFilter> hold;
    // Asking for the interface gives hold a reference to the filter made with new, which it
    // releases at the end of the test.
    input->NonDelegatingQueryInterface(IID_IBaseFilter, hold.PutVoid());
    // The input pin does offer a PCM type, so S_FALSE here comes from its direction and not from
    // an empty list.
    EXPECT_EQ(S_FALSE, GetFirstMediaType(in, &first));
    IPin* empty;
    auto none = COfferingFilter::WithOutput({}, &empty);
    EXPECT_EQ(S_FALSE, GetFirstMediaType(empty, &first));
    EXPECT_EQ(S_FALSE, GetWaveFormat(empty, &wave));
    EXPECT_EQ(E_POINTER, GetFirstMediaType(nullptr, &first));
}

// Codes are compared by exact case, and case can decide the family: XVID belongs to the DivX
// group, xvid to the MPEG-4 Part 2 group, and neither counts in the other.
TEST(FourCCFamilyTest, MembersKeepTheirCase)
{
    EXPECT_EQ(0, IsMsMpeg4FourCC(MakeFourCC("mp4S")));
    EXPECT_EQ(1, IsMsMpeg4FourCC(MakeFourCC("mp4s")));
    EXPECT_EQ(0, IsMsMpeg4FourCC(MakeFourCC("mmg4")));
    EXPECT_EQ(0, IsDivXFourCC(MakeFourCC("DX50")));
    EXPECT_EQ(1, IsDivXFourCC(MakeFourCC("XVID")));
    EXPECT_EQ(0, IsMpeg4Part2FourCC(MakeFourCC("XVID")));
    EXPECT_EQ(1, IsMpeg4Part2FourCC(MakeFourCC("xvid")));

    VIDEOINFOHEADER v{};
    v.bmiHeader.biCompression = MakeFourCC("XVID");
    // The subtype is GUID_NULL, so the code can only come from biCompression in the format block.
    // A readable header with a foreign code gives S_FALSE, while a type without a video header
    // gives E_FAIL.
    CMediaType xvid = MakeType(MEDIATYPE_Video, GUID_NULL, FORMAT_VideoInfo, &v, sizeof(v));
    DWORD fourCC = 0;
    EXPECT_EQ(S_OK, GetMpeg4FourCC(&xvid, &fourCC));
    EXPECT_EQ(MakeFourCC("XVID"), fourCC);
    v.bmiHeader.biCompression = MakeFourCC("MJPG");
    CMediaType mjpg = MakeType(MEDIATYPE_Video, GUID_NULL, FORMAT_VideoInfo, &v, sizeof(v));
    EXPECT_EQ(S_FALSE, GetMpeg4FourCC(&mjpg, &fourCC));
    CMediaType wave = MakePcmMediaType(1, 8000, 8);
    EXPECT_EQ(E_FAIL, GetMpeg4FourCC(&wave, &fourCC));
    EXPECT_EQ(E_POINTER, GetMpeg4FourCC(nullptr, &fourCC));

    EXPECT_TRUE(IsUncompressedSubtype(MEDIASUBTYPE_PCM));
    EXPECT_TRUE(IsUncompressedSubtype(MEDIASUBTYPE_ARGB32));
    EXPECT_TRUE(IsUncompressedSubtype(dshow::SubtypeFromTag(MakeFourCC("YV12"))));
    EXPECT_FALSE(IsUncompressedSubtype(dshow::SubtypeFromTag(WAVE_FORMAT_MPEGLAYER3)));
    EXPECT_FALSE(IsUncompressedSubtype(MEDIASUBTYPE_MPEG1Video));
}

// YUY2 and YV12 win over an RGB24 type offered before them, but only among FORMAT_VideoInfo types:
// with VIDEOINFOHEADER2 alone the first offer stays, even with YUY2 behind it. Audio also keeps
// its first offer, although PCM follows. An unknown kind still has a preferred type.
TEST(ConnectionFormatsTest, KindAndPreferredType)
{
    struct Case {
        const char* name;
        std::vector<CMediaType> types;
        int kind;
        GUID preferred;
    } cases[] = {
        {"RGB24 then YUY2", {Video(MEDIASUBTYPE_RGB24), Video(MEDIASUBTYPE_YUY2)}, kStreamVideo, MEDIASUBTYPE_YUY2},
        {"YV12 before RGB24", {Video(MEDIASUBTYPE_RGB24), Video(MEDIASUBTYPE_YV12)}, kStreamVideo, MEDIASUBTYPE_YV12},
        {"VIDEOINFOHEADER2 only",
         {Video(MEDIASUBTYPE_RGB24, FORMAT_VideoInfo2), Video(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo2)},
         kStreamVideo,
         MEDIASUBTYPE_RGB24},
        {"sub-picture", {MakeType(MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE)}, kStreamSubpicture,
         MEDIASUBTYPE_DVD_SUBPICTURE},
        {"audio keeps first", {MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Audio), MakePcmMediaType(2, 44100, 16)},
         kStreamAudio, MEDIASUBTYPE_MPEG1Audio},
        {"text", {MakeType(MEDIATYPE_Text, GUID_NULL)}, kStreamText, GUID_NULL},
        {"stream", {MakeType(MEDIATYPE_Stream, MEDIASUBTYPE_WAVE)}, kStreamUnknown, MEDIASUBTYPE_WAVE},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPin* pin;
        auto filter = COfferingFilter::WithOutput(c.types, &pin);
        CDSLibConnectionFormats formats;
        ASSERT_EQ(S_OK, formats.SetPin(pin));
        EXPECT_EQ(c.kind, formats.GetKind());
        ASSERT_NE(nullptr, formats.GetPreferredType());
        EXPECT_EQ(c.preferred, formats.GetPreferredType()->subtype);
    }
    CDSLibConnectionFormats formats;
    IPin* empty;
    auto none = COfferingFilter::WithOutput({}, &empty);
    // A pin without types is a failure here, unlike the S_FALSE of GetFirstMediaType, and leaves
    // no preferred type. GetPreferredType can thus return null and needs a check before it is
    // dereferenced.
    EXPECT_EQ(E_FAIL, formats.SetPin(empty));
    EXPECT_EQ(nullptr, formats.GetPreferredType());
    EXPECT_EQ(E_POINTER, formats.SetPin(nullptr));
}

class CnManagerTest : public ::testing::Test {
protected:
    // Offers the types on a new pin and files its record under the next index, which is the pin's
    // place in pins. The ASSERT leaves only this helper, not the calling test, so after a failure
    // filters holds one entry more than pins.
    void Add(std::vector<CMediaType> types)
    {
        IPin* pin;
        filters.push_back(COfferingFilter::WithOutput(std::move(types), &pin));
        CDSLibCnPin record;
        ASSERT_EQ(S_OK, record.SetFromPin(pin, static_cast<int>(pins.size())));
        pins.push_back(pin);
        manager.AddPin(record);
    }
    // Declared before manager and so destroyed after it: the manager drops its records while the
    // filters still exist. The raw pointers in pins hold no reference and rely on these.
    std::vector<ComPtr<IBaseFilter>> filters;
    std::vector<IPin*> pins;
    CDSLibCnManager manager;
};

// An index counts within its kind: the audio pins are pins[1] and pins[3], so audio index 1 is
// pins[3]. The kind -1 means every pin for GetPinCount only; GetPin finds nothing under it.
TEST_F(CnManagerTest, CountsAndFindsPinsByKind)
{
    Add({Video(MEDIASUBTYPE_YUY2)});
    Add({MakePcmMediaType(2, 44100, 16)});
    Add({MakeType(MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE)});
    Add({MakePcmMediaType(1, 8000, 16)});

    EXPECT_EQ(4, manager.GetPinCount(-1));
    EXPECT_EQ(1, manager.GetPinCount(kStreamVideo));
    EXPECT_EQ(2, manager.GetPinCount(kStreamAudio));
    EXPECT_EQ(1, manager.GetPinCount(kStreamSubpicture));
    EXPECT_EQ(0, manager.GetPinCount(7));
    EXPECT_EQ(pins[3], manager.GetPin(kStreamAudio, 1));
    EXPECT_EQ(pins[2], manager.GetPin(kStreamSubpicture, 0));
    EXPECT_EQ(nullptr, manager.GetPin(-1, 0));
    EXPECT_EQ(nullptr, manager.GetPin(kStreamVideo, 1));
    EXPECT_EQ(MEDIASUBTYPE_PCM, manager.GetPinPreferredType(kStreamAudio, 1)->subtype);

    EXPECT_EQ(1, manager.IsPinEnabled(kStreamAudio, 1));
    EXPECT_EQ(0, manager.SetPinEnabled(kStreamAudio, false, 1));
    EXPECT_EQ(0, manager.IsPinEnabled(kStreamAudio, 1));
    EXPECT_EQ(1, manager.IsPinEnabled(kStreamAudio, 0));
    // SetPinEnabled returns 0 here although no pin was switched, and 1 for a kind that has no
    // pins, as with kind 9 or after ClearPins. A 0 doesn't prove that the index existed.
    EXPECT_EQ(0, manager.SetPinEnabled(kStreamAudio, false, 5)) << "a missing index changes nothing";
    EXPECT_EQ(1, manager.IsPinEnabled(kStreamAudio, 0));
    EXPECT_EQ(1, manager.SetPinEnabled(9, false, 0));

    manager.ClearPins();
    EXPECT_EQ(0, manager.GetPinCount(-1));
    EXPECT_EQ(1, manager.SetPinEnabled(kStreamAudio, false, 0));
}

TEST_F(CnManagerTest, RecordsHoldTheirOwnPinReference)
{
    IPin* pin;
    auto filter = COfferingFilter::WithOutput({MakePcmMediaType(2, 44100, 16)}, &pin);
    CDSLibCnPin record;
    EXPECT_EQ(1, record.SetEnabled(false)) << "no pin held";
    ASSERT_EQ(S_OK, record.SetFromPin(pin, 3));
    manager.AddPin(record);
    // Both other owners let go only after AddPin has made its copy. From here on the raw pin is
    // valid solely through the manager's reference.
    record.Reset();
    filter.Reset();
    // The manager's copy keeps the filter alive.
    EXPECT_EQ(kStreamAudio, StreamKindOf(*manager.GetPinPreferredType(kStreamAudio, 0)));
    // Calling into the pin itself, not just reading the stored type, shows that the object behind
    // the pointer is still alive.
    EXPECT_EQ(PINDIR_OUTPUT, [&] {
        PIN_DIRECTION dir;
        manager.GetPin(kStreamAudio, 0)->QueryDirection(&dir);
        return dir;
    }());
}

} // namespace
