// The stock parser, splitter and decoders over fixtures made by ffmpeg and
// sox: what they decode equals ffmpeg's own decoding of the same file.
#include "GraphFixture.h"

#include "platform/dshow/DShowGuids.h"
#include "support/MediaFixtures.h"
#include "support/PcmCollector.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string FfmpegPcm(const std::string& file)
{
    return Run("ffmpeg -v error -nostdin -i '" + file + "' -f s16le -acodec pcm_s16le -");
}

REFERENCE_TIME FfprobeDuration(const std::string& file)
{
    std::string text = Run("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 '" + file + "'");
    return REFERENCE_TIME(std::llround(std::atof(text.c_str()) * kUnitsPerSecond));
}

class DecodeTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        ASSERT_FALSE(MediaFixtures::Folder().empty()) << "the media fixtures could not be made";
        dshow::SetConnectCandidates(dshow::StockConnectCandidates());
        ComPtr<IMediaFilter> filter;
        graph.As(IID_IMediaFilter, filter);
        filter->SetSyncSource(nullptr);
    }

    // Loads the file and connects it to the collector through the candidates.
    HRESULT Build(const std::string& file)
    {
        ComPtr<IFileSourceFilter> load;
        HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSourceFilter,
                                      load.PutVoid());
        if (SUCCEEDED(hr))
            hr = load->Load(ToWideText(file).c_str(), nullptr);
        if (FAILED(hr))
            return hr;
        load.As(IID_IBaseFilter, reader);
        graph->AddFilter(reader.Get(), u"Reader");
        collector = Add(new synthetic::CPcmCollector(), u"Collector");
        return graph->Connect(Pin(reader.Get(), PINDIR_OUTPUT), Pin(collector, PINDIR_INPUT));
    }

    HRESULT RunToEnd()
    {
        HRESULT hr = control->Run();
        if (FAILED(hr))
            return hr;
        LONG code = 0;
        hr = events->WaitForCompletion(20000, &code);
        return FAILED(hr) ? hr : (code == EC_COMPLETE ? S_OK : E_FAIL);
    }

    ComPtr<IBaseFilter> reader;
    synthetic::CPcmCollector* collector = nullptr;
};

struct Fixture {
    const char* file;
    bool exact; // the very samples, else the same count
};

TEST_F(DecodeTest, DecodesAsFfmpegDoesAndReportsFfprobesDuration)
{
    const Fixture fixtures[] = {{"tone.wav", true}, {"adpcm.wav", true}, {"tone.au", true},
                                {"tone.aiff", true}, {"tone.mp3", false}, {"tone.mp2", false}};
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        TearDown();
        SetUp();
        std::string file = MediaFile(f.file);
        ASSERT_EQ(S_OK, Build(file));
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
        EXPECT_NEAR(double(FfprobeDuration(file)), double(duration), 20.0);
        ASSERT_EQ(S_OK, RunToEnd());
        std::string expected = FfmpegPcm(file), got = collector->Data();
        ASSERT_EQ(expected.size(), got.size());
        if (f.exact) {
            EXPECT_TRUE(expected == got);
        }
        control->Stop();
    }
}

TEST_F(DecodeTest, ASeekToTheMiddleGivesTheSamplesFromThere)
{
    for (const char* name : {"tone.wav", "tone.mp3"}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        std::string file = MediaFile(name);
        ASSERT_EQ(S_OK, Build(file));
        LONGLONG middle = kUnitsPerSecond;
        ASSERT_EQ(S_OK, seeking->SetPositions(&middle, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
        ASSERT_EQ(S_OK, RunToEnd());
        std::string expected = FfmpegPcm(file).substr(44100 * 4), got = collector->Data();
        if (std::string(name) == "tone.wav") {
            EXPECT_TRUE(expected == got);
        } else { // the decoder starts again at a frame boundary before the point
            EXPECT_NEAR(double(expected.size()), double(got.size()), 1152 * 4 * 2);
        }
        control->Stop();
    }
}

} // namespace
