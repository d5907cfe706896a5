// The audio encoder as the audio file converter uses it: tagged files made
// by ffmpeg, described through the encoder's outer unknown and compared
// with ffprobe; the refusals of its operations and a started encoder's
// destruction.
#include "Mp3Chain.h"
#include "medialib/DSLibAudioEncoder.h"
#include "medialib/DSLibFiltersManager.h"
#include "platform/com/Module.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/StockClasses.h"
#include "platform/win/WinErrors.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Narrow text of a BSTR, freed.
std::string Take(BSTR text)
{
    // A null BSTR gives an empty string, and SysFreeString accepts null, so a getter that left its
    // pointer unset needs no check by the caller.
    std::string narrow = text ? ToNarrowText(WideString(text)) : std::string();
    SysFreeString(text);
    return narrow;
}

using mp3chain::Probe;

class AudioEncoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mp3chain::UseProgramFilters(); }

    // A tagged tone of that many seconds in the file, made by ffmpeg.
    std::string Make(const std::string& name, const std::string& codec, int seconds = 2)
    {
        // The path is quoted for the shell, and the file lies in the fixture's own folder, so
        // tests can use the same names without meeting each other's files.
        const std::string path = dir.file(name);
        CommandOutput("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=" + std::to_string(seconds) +
                      ":sample_rate=44100' -ac 2 -metadata title='Song Title' -metadata artist='The Author' " + codec +
                      " '" + path + "' 2>&1");
        return path;
    }

    TempDir dir;
};

TEST_F(AudioEncoderTest, DescribesTaggedFilesThroughItsOuterUnknown)
{
    // The format tag identifies the codec in the stream's description, so each row pairs the
    // ffmpeg encoder with the tag its file has to show.
    const struct {
        const char* name;
        const char* codec;
        uint16_t tag;
    } cases[] = {{"tagged.wav", "-c:a pcm_s16le", 0x0001},
                 {"tagged.mp3", "-c:a libmp3lame -b:a 128k", 0x0055},
                 {"tagged.ogg", "-c:a libvorbis", 0x674F},
                 {"tagged.wma", "-c:a wmav2 -b:a 128k", 0x0161}};
    for (const auto& c : cases) {
        const std::string path = Make(c.name, c.codec);
        HRESULT hr = E_FAIL;
        // Both records are declared ahead of the encoder that is given their addresses, so they
        // are still there when it is destroyed, also when an assertion leaves the loop body early.
        EncoderProgressInfo progress;
        EncoderCompletionInfo completion;
        auto encoder = std::make_unique<CDSLibAudioEncoder>(&hr, &progress, &completion);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(encoder->SetSourceFile(ToWideText(path).c_str()), S_OK) << c.name;
        // The pointer is borrowed: it is not released here and is used only while the encoder
        // lives. Both interfaces are asked from it, because the encoder presents its parts as one
        // COM object.
        IUnknown* outer = encoder->GetOwner();
        ComPtr<IDSLibSourceMediaInfo> info;
        ComPtr<IAMMediaContent> content;
        ASSERT_EQ(outer->QueryInterface(IID_IDSLibSourceMediaInfo, info.PutVoid()), S_OK);
        ASSERT_EQ(outer->QueryInterface(IID_IAMMediaContent, content.PutVoid()), S_OK);

        AudioStreamInfo stream{};
        ASSERT_EQ(info->GetAudioStreamInfo(0, &stream), S_OK) << c.name;
        EXPECT_EQ(stream.formatTag, c.tag) << c.name;
        // The expected values are read from the file by ffprobe, so the encoder's description is
        // checked against an independent reader and not against the numbers given to ffmpeg.
        EXPECT_EQ(std::to_string(stream.channels), Probe(path, "stream=channels")) << c.name;
        EXPECT_EQ(std::to_string(stream.samplesPerSec), Probe(path, "stream=sample_rate")) << c.name;
        EXPECT_NEAR(stream.duration, std::stod(Probe(path, "format=duration")), 0.1) << c.name;
        BSTR title = nullptr;
        BSTR author = nullptr;
        ASSERT_EQ(content->get_Title(&title), S_OK) << c.name;
        ASSERT_EQ(content->get_AuthorName(&author), S_OK) << c.name;
        // For the Vorbis file only the success of the two getters is required, not the text. The
        // strings belong to the caller in both branches, so the other one still passes them
        // through Take to free them.
        if (c.tag != 0x674F) {
            EXPECT_EQ(Take(title), "Song Title") << c.name;
            EXPECT_EQ(Take(author), "The Author") << c.name;
        } else {
            Take(title);
            Take(author);
        }

        // Positions are in units of 100 ns, so dividing by 1e7 gives seconds: a two-second file
        // has a duration near 20000000.
        LONGLONG position = -1, duration = 0;
        EXPECT_TRUE(SUCCEEDED(encoder->GetPositions(&position, &duration))) << c.name;
        EXPECT_NEAR(duration / 1e7, stream.duration, 0.1) << c.name;
        // The interfaces point into the encoder's object, so they are given up before the encoder
        // itself goes.
        info.Reset();
        content.Reset();
        encoder.reset();
    }
}

TEST_F(AudioEncoderTest, RefusesWhatItCannotDo)
{
    HRESULT hr = E_FAIL;
    CDSLibAudioEncoder encoder(&hr, nullptr, nullptr);
    ASSERT_EQ(hr, S_OK);
    LONG kind = -2;
    encoder.GetWriterType(&kind);
    // A new encoder already has the wave writer, without any call to SetWriterType.
    EXPECT_EQ(kind, CDSLibAudioEncoder::kWaveWriter);
    EXPECT_EQ(encoder.SetWriterType(1), E_FAIL);
    EXPECT_EQ(encoder.SetWriterType(CDSLibAudioEncoder::kWaveWriter), S_OK);
    // The output's extension has to fit the writer, and its case does not matter: .mp3 is refused
    // and .WAV is accepted.
    EXPECT_EQ(encoder.SetOutputFile(ToWideText(dir.file("out.mp3")).c_str(), 1), E_INVALIDARG);
    EXPECT_EQ(encoder.SetOutputFile(ToWideText(dir.file("out.WAV")).c_str(), 1), S_OK);
    // Stopping and seeking need a run; before one they answer with a state error and do not
    // succeed silently.
    EXPECT_EQ(encoder.StopEncoding(), VFW_E_WRONG_STATE);
    EXPECT_EQ(encoder.Seek(0), VFW_E_WRONG_STATE);
    EXPECT_EQ(encoder.SetCompletionCallback(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(encoder.SetProgressWindow(nullptr, 0, 100), E_POINTER);

    // The catalogue calls go by index, and the wave format is the writer's only entry, so index 1
    // is already past the end.
    DSLibCatalogueEntry entry;
    ASSERT_EQ(encoder.GetSourceCatalogueEntry(0, &entry), S_OK);
    EXPECT_STREQ(entry.name, "File source");
    ASSERT_EQ(encoder.GetWriterCatalogueEntry(0, &entry), S_OK);
    EXPECT_STREQ(entry.name, "MS Wave file format");
    EXPECT_EQ(encoder.GetWriterCatalogueEntry(1, &entry), E_FAIL);

    // The codec selector answers through the encoder (from its writer).
    ComPtr<IDSLibAudioCodecSelector> codecs;
    EXPECT_EQ(encoder.GetOwner()->QueryInterface(IID_IDSLibAudioCodecSelector, codecs.PutVoid()), S_OK);
    ComPtr<IDSLibBaseAudioRenderer> audio;
    EXPECT_EQ(encoder.GetOwner()->QueryInterface(IID_IDSLibBaseAudioRenderer, audio.PutVoid()), S_OK);
    // The outer unknown does not pass on every interface of the parts behind it: a base filter is
    // refused.
    ComPtr<IBaseFilter> none;
    EXPECT_EQ(encoder.GetOwner()->QueryInterface(IID_IBaseFilter, none.PutVoid()), E_NOINTERFACE);

    // A refused source type does not leave the former one in place. The kind becomes -1, and the
    // next two calls fail because of it until a valid type is set again.
    EXPECT_EQ(encoder.SetSourceType(3), E_FAIL);
    encoder.GetSourceType(&kind);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(encoder.SetSourceFile(u"/nonexistent.wav"), E_FAIL) << "no source kind";
    EXPECT_EQ(encoder.StartEncoding(), E_POINTER) << "no source";
    EXPECT_EQ(encoder.SetSourceType(CDSLibAudioEncoder::kFileSource), S_OK);
}

TEST_F(AudioEncoderTest, DestroyingAStartedEncoderReturnsAtOnce)
{
    // Twenty seconds give a run long enough to be still going when the encoder is destroyed.
    const std::string path = Make("long.wav", "-c:a pcm_s16le", 20);
    HRESULT hr = E_FAIL;
    auto encoder = std::make_unique<CDSLibAudioEncoder>(&hr, nullptr, nullptr);
    ASSERT_EQ(encoder->SetSourceFile(ToWideText(path).c_str()), S_OK);
    ASSERT_EQ(encoder->SetOutputFile(ToWideText(dir.file("out.wav")).c_str(), 1), S_OK);
    // The counters are atomic because the callbacks come from the encoder's own threads while the
    // test reads them.
    struct Seen {
        std::atomic<int> progress{0};
        std::atomic<int> completions{0};
    } seen;
    // Lambdas without captures convert to plain function pointers, so the counters travel through
    // the context argument.
    encoder->SetProgressCallback([](EncoderProgressInfo*, void* c) { ++static_cast<Seen*>(c)->progress; }, &seen, 10);
    encoder->SetCompletionCallback([](EncoderCompletionInfo*, void* c) { ++static_cast<Seen*>(c)->completions; },
                                   &seen);
    EXPECT_EQ(encoder->StartEncoding(), S_OK);
    // The worker runs the graph and the poller reports.
    EXPECT_TRUE(WaitUntil([&] {
        LONG state = 0;
        encoder->GetState(&state);
        return state == CDSLibBaseEncoder::kStateRunning && seen.progress.load() > 0;
    }));
    // The reset is explicit so that the encoder ends while the counters still exist. They are
    // declared after it and would otherwise be destroyed first, although the stopped run still
    // reports its completion to them.
    encoder.reset();
    // Twenty seconds, encoded as they play, are far from written when the
    // run is stopped: an encoder whose end waited for the run would leave
    // the whole file.
    std::error_code none;
    // The overload with an error code does not throw when there is no output file. That outcome
    // counts as a pass, so the code is tested before the size, which means nothing after an error.
    // The source holds about 3.5 million bytes, which puts the limit near 1.76 million.
    const auto written = std::filesystem::file_size(dir.file("out.wav"), none);
    EXPECT_TRUE(none || written < std::filesystem::file_size(path) / 2) << "the end waited for the run";
    EXPECT_EQ(seen.completions.load(), 1) << "the stopped run completes once";
}

// A WAV writer whose output cannot be finished, as on a full disk.
class UnfinishableWriter : public CDSLibWaveWriter {
public:
    using CDSLibWaveWriter::CDSLibWaveWriter;
    HRESULT FinishFile() override { return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT); }
};

class UnfinishableEncoder : public CDSLibAudioEncoder {
public:
    // While the base constructor runs, a virtual call cannot reach this class's MakeWriter. The
    // writer type is therefore set once more here, when the override is in effect, to replace the
    // ordinary writer. A failure of the base constructor is kept in hr and skips this step.
    UnfinishableEncoder(HRESULT* hr, EncoderCompletionInfo* completion) : CDSLibAudioEncoder(hr, nullptr, completion)
    {
        if (SUCCEEDED(*hr))
            *hr = SetWriterType(kWaveWriter);
    }

protected:
    // The kind is ignored: whatever writer type is set, this encoder gets the unfinishable one,
    // built on the same owner and graph as an ordinary writer.
    std::unique_ptr<CDSLibBaseWriter> MakeWriter(LONG) override
    {
        HRESULT hr = S_OK;
        return std::make_unique<UnfinishableWriter>(GetOwner(), &hr, &m_graph);
    }
};

// The run's end: a stopped run completes with the graph's code, one whose
// writer cannot finish its output completes as aborted by an error.
TEST_F(AudioEncoderTest, AnOutputThatCannotBeFinishedEndsTheRunFailed)
{
    const std::string path = Make("tone.wav", "-c:a pcm_s16le");
    // Both rounds take the same steps with the same source, so a different event code can only
    // come from the writer.
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "unfinishable writer" : "WAV writer");
        HRESULT hr = E_FAIL;
        // The record is declared before the encoder, so it can still be read after the encoder's
        // destruction, as the last check does.
        EncoderCompletionInfo completion;
        std::unique_ptr<CDSLibAudioEncoder> encoder =
            failing ? std::make_unique<UnfinishableEncoder>(&hr, &completion)
                    : std::make_unique<CDSLibAudioEncoder>(&hr, nullptr, &completion);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(encoder->SetSourceFile(ToWideText(path).c_str()), S_OK);
        ASSERT_EQ(encoder->SetOutputFile(ToWideText(dir.file("out.wav")).c_str(), 1), S_OK);
        // The start value of -1 stands for a callback that was never called, since 0 is the code
        // expected from the run that is simply stopped.
        std::atomic<LONG> seen{-1};
        encoder->SetCompletionCallback(
            [](EncoderCompletionInfo* c, void* s) { static_cast<std::atomic<LONG>*>(s)->store(c->GetEventCode()); },
            &seen);
        ASSERT_TRUE(SUCCEEDED(encoder->StartEncoding())); // S_FALSE: no progress poller without a callback
        // The run must be under way before it is stopped, or there would be no output to finish.
        EXPECT_TRUE(WaitUntil([&] {
            LONG state = 0;
            encoder->GetState(&state);
            return state == CDSLibBaseEncoder::kStateRunning;
        }));
        // Destruction stops the run, finishes the file and delivers the completion before it
        // returns, so the result can be read on the next line without waiting.
        encoder.reset();
        // The code given to the callback and the one left in the caller's completion record have
        // to agree.
        EXPECT_EQ(seen.load(), failing ? EC_ERRORABORT : 0);
        EXPECT_EQ(completion.GetEventCode(), seen.load());
    }
}

TEST_F(AudioEncoderTest, DamagedFilesGiveAnError)
{
    const std::string mp3 = Make("cut.mp3", "-c:a libmp3lame");
    const std::string ogg = Make("cut.ogg", "-c:a libvorbis");
    const std::string wma = Make("cut.wma", "-c:a wmav2");
    // 300 bytes keep the start of each file, enough to be taken for its format, but cut off nearly
    // all of its content.
    for (const std::string& path : {mp3, ogg, wma})
        std::filesystem::resize_file(path, 300);
    const std::string empty = dir.file("empty.wav");
    std::ofstream(empty).close();
    const std::string bogus = dir.file("bogus.wav");
    {
        std::ofstream out(bogus, std::ios::binary);
        // Both the RIFF size and the fmt chunk's size read 0x7FFFFFFF in little-endian order,
        // while the file ends right after them at 20 bytes. A parser that believed the chunk size
        // would try to read or allocate 2 GB.
        const char header[] = "RIFF\xff\xff\xff\x7fWAVEfmt \xff\xff\xff\x7f";
        // One byte less than the array's size leaves out the literal's terminating zero.
        out.write(header, sizeof header - 1);
    }
    for (const std::string& path : {mp3, ogg, wma, empty, bogus}) {
        HRESULT hr = E_FAIL;
        CDSLibAudioEncoder encoder(&hr, nullptr, nullptr);
        const HRESULT loaded = encoder.SetSourceFile(ToWideText(path).c_str());
        ComPtr<IDSLibSourceMediaInfo> info;
        // The information interface is available even after a failed load, so a caller can ask it
        // and has to get nothing.
        ASSERT_EQ(encoder.GetOwner()->QueryInterface(IID_IDSLibSourceMediaInfo, info.PutVoid()), S_OK);
        // The record starts zeroed, so the zeros checked below show that the call filled in
        // nothing.
        AudioStreamInfo stream{};
        EXPECT_TRUE(FAILED(loaded)) << path;
        // Nothing of the damaged file is described.
        info->GetAudioStreamInfo(0, &stream);
        EXPECT_EQ(stream.formatTag, 0) << path;
        EXPECT_EQ(stream.samplesPerSec, 0u) << path;
    }
}

} // namespace
