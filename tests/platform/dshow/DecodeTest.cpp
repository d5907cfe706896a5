// The stock parser, splitter and decoders over fixtures made by ffmpeg and
// sox: what they decode equals ffmpeg's own decoding of the same file.
#include "GraphFixture.h"

#include "platform/dshow/DShowGuids.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"
#include "support/PcmCollector.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// Asks for headerless little-endian 16-bit samples on standard output, so the size of the returned
// string is the PCM byte count and it can be compared with the collector's data directly.
std::string FfmpegPcm(const std::string& file)
{
    return CommandOutput("ffmpeg -v error -nostdin -i '" + file + "' -f s16le -acodec pcm_s16le -");
}

// ffprobe prints seconds as decimal text, which is scaled to 100 ns units and rounded: "2.000000"
// becomes 20000000. Text that is no number gives 0.
REFERENCE_TIME FfprobeDuration(const std::string& file)
{
    std::string text = CommandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 '" + file + "'");
    return REFERENCE_TIME(std::llround(std::atof(text.c_str()) * kUnitsPerSecond));
}

class DecodeTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        ASSERT_FALSE(MediaFixtures::Folder().empty()) << "the media fixtures could not be made";
        // Must follow the base SetUp, which empties the candidate list.
        dshow::SetConnectCandidates(dshow::StockConnectCandidates());
        ComPtr<IMediaFilter> filter;
        graph.As(IID_IMediaFilter, filter);
        // Without a clock nothing paces the stream, so a file decodes as fast as the filters can
        // work.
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
        // A refused file returns before the collector is made, so callers may read it only after
        // Build has succeeded.
        if (FAILED(hr))
            return hr;
        load.As(IID_IBaseFilter, reader);
        graph->AddFilter(reader.Get(), u"Reader");
        collector = Add(new synthetic::CPcmCollector(), u"Collector");
        return graph->Connect(Pin(reader.Get(), PINDIR_OUTPUT), Pin(collector, PINDIR_INPUT));
    }

    // Runs the graph until its final event, for at most 20 seconds. S_OK means the stream
    // completed; an end by another event, such as an error abort, becomes E_FAIL, and a failed
    // wait keeps its own code.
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
    // Not owned here: the graph holds the reference, so the pointer is good only as long as the
    // graph built with it.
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
        // The framework has already called SetUp once, so each round first tears that graph down
        // and builds a new one. This keeps the calls paired and gives each file an empty
        // collector.
        TearDown();
        SetUp();
        std::string file = MediaFile(f.file);
        ASSERT_EQ(S_OK, Build(file));
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
        // The tolerance of 20 units is 2 microseconds; ffprobe's six decimals resolve one
        // microsecond, which is 10 units.
        EXPECT_NEAR(double(FfprobeDuration(file)), double(duration), 20.0);
        ASSERT_EQ(S_OK, RunToEnd());
        std::string expected = FfmpegPcm(file), got = collector->Data();
        // The byte count must match for every fixture; only the exact ones go on to the comparison
        // of contents.
        ASSERT_EQ(expected.size(), got.size());
        if (f.exact) {
            EXPECT_TRUE(expected == got);
        }
        control->Stop();
    }
}

// Stereo at 44.1 kHz, then mono at 22.05 kHz, then 48 kHz: the decoder
// keeps the type it connected with and converts the rest to it.
TEST_F(DecodeTest, AStreamWhoseLayoutChangesIsConvertedToItsFirstLayout)
{
    std::string file = MediaFile("layout-change.mp3");
    ASSERT_EQ(S_OK, Build(file));
    ASSERT_EQ(S_OK, RunToEnd());
    AM_MEDIA_TYPE mt{};
    // Read after the run, so it shows the type still in force once the layout changes have gone
    // through. The call hands over a copy whose format block must be freed, hence FreeMediaType
    // below.
    ASSERT_EQ(S_OK, Pin(collector, PINDIR_INPUT)->ConnectionMediaType(&mt));
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    EXPECT_EQ(wf->nChannels, 2);
    EXPECT_EQ(wf->nSamplesPerSec, 44100u);
    FreeMediaType(mt);
    // The sizes may differ by a tenth of a second of 44.1 kHz 16-bit stereo: 44100 * 4 * 0.1 =
    // 17640 bytes.
    EXPECT_NEAR(double(FfmpegPcm(file).size()), double(collector->Data().size()), 44100 * 4 * 0.1);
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
        // The seek comes before the first Run, so the collector receives nothing from the part
        // that is skipped.
        ASSERT_EQ(S_OK, seeking->SetPositions(&middle, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
        ASSERT_EQ(S_OK, RunToEnd());
        // Drops the first second of the reference, 44100 frames of 4 bytes or 176400 bytes, to
        // match a seek to one second.
        std::string expected = FfmpegPcm(file).substr(44100 * 4), got = collector->Data();
        if (std::string(name) == "tone.wav") {
            EXPECT_TRUE(expected == got);
        } else { // the decoder starts again at a frame boundary before the point
            // An MPEG audio frame of this kind holds 1152 samples per channel, so the allowance is
            // two frames: 1152 * 4 * 2 = 9216 bytes.
            EXPECT_NEAR(double(expected.size()), double(got.size()), 1152 * 4 * 2);
        }
        control->Stop();
    }
}

} // namespace

namespace {

// Writes the lowest byte first, as RIFF fields are stored: 0x7FFFFFFF becomes FF FF FF 7F. The
// string must already reach at least four bytes past the offset.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// Writes the highest byte first, as AU and AIFF fields are stored: 0x7FFFFFF0 becomes 7F FF FF F0.
void PutBe32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * (3 - i)));
}

// Bytes that look like nothing in particular.
std::string Garbage(std::size_t size)
{
    std::string bytes(size, '\0');
    // The fixed seed makes the same bytes on every run, so a failure can be repeated. The unsigned
    // state wraps on overflow, and each byte comes from bits 16 to 23.
    std::uint32_t state = 12345;
    for (char& c : bytes)
        c = char((state = state * 1103515245 + 12345) >> 16);
    return bytes;
}

// One way to spoil a good fixture: make receives the whole content of the file called from and
// returns the content to be written under name.
struct Damage {
    const char* name;
    const char* from;
    std::string (*make)(std::string original);
    std::size_t mostBytes; // of PCM the file can give
};

TEST_F(DecodeTest, DamagedFilesFailOrGiveWhatIsThere)
{
    // Two seconds of 44.1 kHz 16-bit stereo: 2 * 44100 * 4 bytes.
    const std::size_t whole = 352800;
    // With a 44-byte WAV header, offset 16 is the size of the fmt chunk and 40 that of the data
    // chunk; offset 4 in AU is where the data starts. The truncated WAV keeps 1001 data bytes,
    // which hold 250 whole 4-byte frames, so at most 1000 bytes may come out.
    const Damage cases[] = {
        {"empty.wav", "tone.wav", [](std::string) { return std::string(); }, 0},
        {"header-only.wav", "tone.wav", [](std::string s) { return s.substr(0, 44); }, 0},
        {"truncated.wav", "tone.wav", [](std::string s) { return s.substr(0, 44 + 1001); }, 1000},
        {"huge-fmt.wav", "tone.wav", [](std::string s) { Put32(s, 16, 0xFFFFFFF0); return s; }, 0},
        {"tiny-fmt.wav", "tone.wav", [](std::string s) { Put32(s, 16, 8); return s; }, whole},
        {"huge-data.wav", "tone.wav", [](std::string s) { Put32(s, 40, 0x7FFFFFFF); return s; }, whole},
        {"garbage.wav", "tone.wav", [](std::string s) { return s.substr(0, 44) + Garbage(5000); }, 5000},
        {"truncated.adpcm.wav", "adpcm.wav", [](std::string s) { return s.substr(0, 5000); }, whole},
        {"far-offset.au", "tone.au", [](std::string s) { PutBe32(s, 4, 0x7FFFFFF0); return s; }, 0},
        {"far-offset.aiff", "tone.aiff", [](std::string s) { PutBe32(s, 46, 0x7FFFFFF0); return s; }, 0},
        {"half.mp3", "tone.mp3", [](std::string s) { return s.substr(0, s.size() / 2); }, whole},
        {"garbage.mp3", "tone.mp3", [](std::string s) { return s.substr(0, 2000) + Garbage(20000); }, whole},
        {"garbage.mp2", "tone.mp2", [](std::string s) { return s.substr(0, 1000) + Garbage(20000); }, whole * 2},
    };
    TempDir dir;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        std::string file = dir.file(d.name);
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // written before Build opens it.
        std::ofstream(file, std::ios::binary) << d.make(ReadWholeFile(MediaFile(d.from)));
        HRESULT hr = Build(file);
        if (FAILED(hr))
            continue; // refused with an HRESULT
        HRESULT ran = RunToEnd();
        EXPECT_TRUE(ran == S_OK || FAILED(ran)) << std::hex << ran;
        // An upper limit only: giving less is accepted, and the limit also holds when the run
        // ended in an error.
        EXPECT_LE(collector->Data().size(), d.mostBytes);
        control->Stop();
    }
}

} // namespace
