// The encoder preview as encoders make it: built and destroyed on the
// encoder's graph without a display or a sound server.
#include "medialib/DSLibEncoderPreview.h"
#include "medialib/DSLibGraph.h"
#include "support/OfferingFilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using synthetic::COfferingFilter;
using synthetic::MakeType;

namespace {

int FilterCount(CDSLibGraph& graph)
{
    ComPtr<IEnumFilters> list;
    graph.GetFilterGraph()->EnumFilters(list.Put());
    int count = 0;
    IBaseFilter* filter = nullptr;
    while (list->Next(1, &filter, nullptr) == S_OK) {
        ++count;
        filter->Release();
    }
    return count;
}

class EncoderPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        setenv("PULSE_SERVER", "unix:/nonexistent/pulse", 1);
    }
    CDSLibGraph graph;
};

TEST_F(EncoderPreviewTest, LeavesNoFilterInTheGraph)
{
    {
        HRESULT hr = E_FAIL;
        CDSLibEncoderPreview preview(&hr, &graph, nullptr, 0);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(preview.Disconnect(), S_OK);
        EXPECT_EQ(preview.HasAudioRenderer(), E_POINTER) << "no renderer made yet";
    }
    EXPECT_EQ(FilterCount(graph), 0);
}

TEST_F(EncoderPreviewTest, AnswersThroughTheRenderers)
{
    CDSLibEncoderPreview preview(nullptr, &graph, nullptr, 0);
    void* out = nullptr;
    ASSERT_EQ(preview.NonDelegatingQueryInterface(IID_IDSLibBaseVideoRenderer, &out), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(static_cast<IDSLibBaseVideoRenderer*>(out)->GetRendererClsid(&clsid), 1) << "no renderer";
    ASSERT_EQ(preview.NonDelegatingQueryInterface(IID_IDSLibBaseAudioRenderer, &out), S_OK);
    LONG volume = 0;
    EXPECT_TRUE(FAILED(static_cast<IDSLibBaseAudioRenderer*>(out)->GetVolume(&volume))) << "no audio filter";
    ASSERT_EQ(preview.NonDelegatingQueryInterface(IID_IDSLibPreviewContols, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDSLibPreviewContols*>(&preview));
    EXPECT_EQ(preview.NonDelegatingQueryInterface(IID_IBaseFilter, &out), E_NOINTERFACE);
    EXPECT_EQ(preview.NonDelegatingQueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // The faces hand QueryInterface to the preview.
    EXPECT_EQ(static_cast<IDSLibPreviewContols*>(&preview)->QueryInterface(IID_IDSLibBaseVideoRenderer, &out), S_OK);
}

TEST_F(EncoderPreviewTest, ModesAndRecords)
{
    CDSLibEncoderPreview preview(nullptr, &graph, nullptr, 0);
    EXPECT_EQ(preview.SetMode(0), S_FALSE);
    EXPECT_EQ(preview.SetMode(1), S_OK);
    EXPECT_EQ(preview.GetMode(), 1);

    BYTE first[CDSLibEncoderPreview::kFirstRecordSize];
    BYTE second[CDSLibEncoderPreview::kSecondRecordSize];
    std::memset(first, 0x11, sizeof first);
    std::memset(second, 0x22, sizeof second);
    preview.SetRecords(first, second);
    BYTE readFirst[sizeof first] = {};
    BYTE readSecond[sizeof second] = {};
    preview.GetRecords(readFirst, readSecond);
    EXPECT_EQ(std::memcmp(readFirst, first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(readSecond, second, sizeof second), 0);
    preview.SetRecords(nullptr, second);
    preview.GetRecords(readFirst, nullptr);
    const BYTE zeros[sizeof first] = {};
    EXPECT_EQ(std::memcmp(readFirst, zeros, sizeof first), 0);

    IDSLibCnManager* pins = nullptr;
    EXPECT_EQ(preview.GetConnectionManager(&pins), S_OK);
    EXPECT_EQ(pins, static_cast<IDSLibCnManager*>(&preview));
    LONG index = 0;
    EXPECT_EQ(preview.GetStreamIndex(&index), S_OK);
    EXPECT_EQ(index, -1);
    BOOL flag = TRUE;
    EXPECT_EQ(preview.GetFlag(&flag), S_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(preview.CheckArgument(nullptr), E_POINTER);
}

TEST_F(EncoderPreviewTest, ConnectRefusals)
{
    CDSLibEncoderPreview preview(nullptr, &graph, nullptr, 0);
    EXPECT_EQ(preview.Connect(nullptr, 0), E_POINTER);
    // A pin set with audio only has no video output for preview mode.
    IPin* audio = nullptr;
    ComPtr<IBaseFilter> source = COfferingFilter::WithOutput({MakePcmMediaType(2, 44100, 16)}, &audio);
    CDSLibCnManager set;
    CDSLibCnPin record;
    ASSERT_EQ(record.SetFromPin(audio, 0), S_OK);
    set.AddPin(record);
    EXPECT_EQ(preview.Connect(&set, 0), E_INVALIDARG);
    preview.SetMode(2);
    EXPECT_EQ(preview.Connect(&set, 0), E_FAIL);
    // Resuming in state 2 without an owner has no source to connect.
    preview.SetMode(0);
    const LONG state = 2;
    EXPECT_EQ(preview.Resume(&state), E_POINTER);
    EXPECT_EQ(FilterCount(graph), 0);
}

} // namespace
