/*
 * Checks the stock COM classes as a client meets them, made through CoCreateInstance and used
 * through their interfaces: the device enumerator, the DMO wrapper, the media detector and the ASF
 * reader, together with the table of GUID names. The fixture enters a single-threaded apartment
 * and registers the classes before a test body runs, because creation depends on both. Objects are
 * held by local pointers in the test bodies, so they are released before TearDown leaves the
 * apartment.
 */
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/AsfReader.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/dshow/DmoWrapper.h"
#include "platform/dshow/GuidNames.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/StockClasses.h"
#include "platform/dshow/StreamSubtype.h"
#include "support/DetectorFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class StockSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // An empty path is how missing fixtures show; stopping here keeps the tests from reporting
        // load errors that have nothing to do with the classes.
        ASSERT_FALSE(DetectorFile("").empty()) << "the detector fixtures could not be made";
        dshow::RegisterStockClasses();
    }
    void TearDown() override { CoUninitialize(); }

    // Creates an in-process object and returns it owned. A failure is only recorded, since a fatal
    // assertion cannot stand in a function that returns a value; the pointer then comes back null,
    // so callers assert it before use.
    template <class T>
    ComPtr<T> Create(REFCLSID clsid, REFIID iid)
    {
        ComPtr<T> object;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid()));
        return object;
    }
};

TEST(GuidNames, NameTheTypesOfTheRuntime)
{
    EXPECT_STREQ("MEDIASUBTYPE_WAVE", dshow::GuidName(MEDIASUBTYPE_WAVE));
    EXPECT_STREQ("FORMAT_WaveFormatEx", dshow::GuidName(FORMAT_WaveFormatEx));
    EXPECT_STREQ("MEDIASUBTYPE_MP3", dshow::GuidName(dshow::SubtypeFromTag(0x55)));
    EXPECT_STREQ("GUID_NULL", dshow::GuidName(GUID_NULL));
    // A GUID outside the table gives a fixed text, not a null pointer, so the result can be
    // printed unchecked.
    EXPECT_STREQ("Unknown GUID Name", dshow::GuidName(GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}));
}

TEST_F(StockSourcesTest, ACategoryWithoutDevicesIsEmpty)
{
    auto devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum);
    ASSERT_TRUE(devices);
    // {33D9A760-90C8-11D0-BD43-00A0C911CE86}: the video compressors, none here.
    const CLSID videoCompressors = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
    // Starts as a junk non-null pointer that is never followed: only then does the null check
    // below prove that the call cleared its output.
    IEnumMoniker* codecs = reinterpret_cast<IEnumMoniker*>(this);
    // S_FALSE passes SUCCEEDED, so a caller has to test for it or for the null enumerator before
    // enumerating.
    EXPECT_EQ(S_FALSE, devices->CreateClassEnumerator(videoCompressors, &codecs, 0));
    EXPECT_EQ(nullptr, codecs);
    EXPECT_EQ(E_POINTER, devices->CreateClassEnumerator(CLSID_CAcmCoClassManager, nullptr, 0));
}

TEST_F(StockSourcesTest, TheDmoWrapperTakesOnlyTheWmaDecoderOnce)
{
    auto wrapper = Create<IDMOWrapperFilter>(CLSID_DMOWrapperFilter, IID_IDMOWrapperFilter);
    ASSERT_TRUE(wrapper);
    // The category is checked along with the class. This refusal leaves the wrapper unset, so the
    // next Init still succeeds, and the one after it fails because a decoder is already held.
    EXPECT_EQ(VFW_E_NOT_FOUND, wrapper->Init(CLSID_CWMADecMediaObject, GUID_NULL));
    EXPECT_EQ(S_OK, wrapper->Init(CLSID_CWMADecMediaObject, DMOCATEGORY_AUDIO_DECODER));
    EXPECT_EQ(E_UNEXPECTED, wrapper->Init(CLSID_CWMADecMediaObject, DMOCATEGORY_AUDIO_DECODER));
}

TEST_F(StockSourcesTest, TheMediaDetectorWritesTheVorbisChannelsAs32Bits)
{
    auto detector = Create<IMediaDet>(CLSID_MediaDet, IID_IMediaDet);
    ASSERT_TRUE(detector);
    WideString path = ToWideText(DetectorFile("tagged.ogg"));
    BSTR name = SysAllocString(path.c_str());
    ASSERT_EQ(S_OK, detector->put_Filename(name));
    SysFreeString(name);
    LONG streams = 0;
    ASSERT_EQ(S_OK, detector->get_OutputStreams(&streams));
    ASSERT_EQ(1, streams);
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(S_OK, detector->get_StreamMediaType(&mt));
    EXPECT_TRUE(mt.formattype == FORMAT_VorbisFormat);
    // Guards the copy below, which takes four 32-bit fields, 16 bytes, from the format block.
    ASSERT_GE(mt.cbFormat, 16u);
    DWORD fields[4];
    std::memcpy(fields, mt.pbFormat, sizeof(fields));
    EXPECT_EQ(2u, fields[0]);
    EXPECT_EQ(44100u, fields[1]);
    FreeMediaType(mt);
    double rate = 0;
    // The only stream is audio, so it has no frame rate, and stream index 1 is already past the
    // end.
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, detector->get_FrameRate(&rate));
    EXPECT_EQ(E_INVALIDARG, detector->put_CurrentStream(1));

    // A failed put_Filename also lets go of the file opened before: the stream count falls from 1
    // to 0.
    name = SysAllocString(u"/nonexistent/file.ogg");
    EXPECT_EQ(VFW_E_NOT_FOUND, detector->put_Filename(name));
    SysFreeString(name);
    ASSERT_EQ(S_OK, detector->get_OutputStreams(&streams));
    EXPECT_EQ(0, streams);
}

TEST_F(StockSourcesTest, TheAsfReaderGivesHeaderAttributesByName)
{
    auto reader = Create<IFileSourceFilter>(CLSID_WMAsfReader, IID_IFileSourceFilter);
    ASSERT_TRUE(reader);
    ASSERT_EQ(S_OK, reader->Load(ToWideText(DetectorFile("tagged.wma")).c_str(), nullptr));
    ComPtr<IWMHeaderInfo> header;
    ASSERT_EQ(S_OK, reader.As(IID_IWMHeaderInfo, header));
    WORD stream = 0, length = 0;
    WMT_ATTR_DATATYPE type;
    // A null buffer asks for the length alone. It is in bytes and counts the terminator: 17
    // characters and one more, at two bytes each, make 36.
    ASSERT_EQ(S_OK, header->GetAttributeByName(&stream, u"Title", &type, nullptr, &length));
    EXPECT_EQ(2u * (std::strlen("Tagged Tone Title") + 1), length);
    WCHAR small[4];
    // The room is given in bytes too: 8 here, too few for the title's 36.
    WORD room = sizeof(small);
    EXPECT_EQ(ASF_E_BUFFERTOOSMALL, header->GetAttributeByName(&stream, u"Title", &type, reinterpret_cast<BYTE*>(small), &room));
    WCHAR text[64];
    room = sizeof(text);
    ASSERT_EQ(S_OK, header->GetAttributeByName(&stream, u"Author", &type, reinterpret_cast<BYTE*>(text), &room));
    EXPECT_EQ("Tone Author", ToNarrowText(text));
    EXPECT_EQ(ASF_E_NOTFOUND, header->GetAttributeByName(&stream, u"Rating", &type, nullptr, &length));
    // A reader loads once; even the same file is refused the second time, so the damaged file
    // below needs a new reader.
    EXPECT_EQ(E_UNEXPECTED, reader->Load(ToWideText(DetectorFile("tagged.wma")).c_str(), nullptr));

    auto damaged = Create<IFileSourceFilter>(CLSID_WMAsfReader, IID_IFileSourceFilter);
    EXPECT_TRUE(FAILED(damaged->Load(ToWideText(DetectorFile("empty.mp3")).c_str(), nullptr)));
}

} // namespace
