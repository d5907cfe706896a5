// The audio-file component as the program meets it: made by class id, its
// methods at fixed places, what it writes read back by ffprobe, ogginfo and
// the bytes of the file, what it reads made by ffmpeg, sox and lame.
#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/AudioFilePtr.h"
#include "platform/audiofile/CutRecording.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TaskMemory.h"
#include "platform/win/WideText.h"
#include "support/ChannelTones.h"
#include "support/CommandOutput.h"
#include "support/FailingSync.h"
#include "support/MethodSlot.h"
#include "support/ProbeText.h"
#include "support/ScopedEnvironment.h"
#include "support/TaggedAudio.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// What ffprobe reports of a file's first audio stream and its format, by
// field name, from one run.
struct Probed {
    // The first value of a name is the one kept, since emplace does not replace an entry.
    std::map<std::string, std::string> fields;
    // The output format gives bare name=value lines without section marks. Each is split at its
    // first equals sign, and a line without one is skipped. If ffprobe fails, the map stays empty.
    explicit Probed(const std::string& path)
    {
        std::istringstream lines(CommandOutput(
            "ffprobe -v error -select_streams a:0 -show_entries "
            "stream=codec_name,sample_rate,channels,bit_rate,start_time:format=duration -of default=nw=1 '" +
            path + "'"));
        for (std::string line; std::getline(lines, line);)
            if (std::size_t eq = line.find('='); eq != std::string::npos)
                fields.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    // A field that ffprobe did not report comes back as an empty string, so a comparison fails
    // with a readable message. Duration() does need its field: std::stod throws on an empty text.
    std::string operator[](const std::string& name) const
    {
        auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    }
    // The length, less the encoder delay ffprobe reports as the start.
    double Duration() const
    {
        // A container without a start time gives N/A or nothing, which counts as 0. With a
        // duration of 2.53 and a start of 0.025 the result is 2.505.
        std::string start = (*this)["start_time"];
        return std::stod((*this)["duration"]) - (start == "N/A" || start.empty() ? 0.0 : std::stod(start));
    }
};

// Frames that ffmpeg decodes from a file, at its own rate and channels.
long PeerFrames(const std::string& path, int channels)
{
    // A sample takes two bytes, so 400000 bytes of stereo are 100000 frames. The error output is
    // dropped to keep it out of the count.
    std::string pcm = CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le -acodec pcm_s16le - 2>/dev/null");
    return long(pcm.size() / (2 * std::size_t(channels)));
}

// Each test gets its own component object and temporary folder, and calls the component through
// its COM interface.
class AudioFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The apartment has to be entered and the class registered before Make() can create an
        // object by its class id.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        audiofile::RegisterAudioFile();
        file = Make();
        ASSERT_TRUE(file);
    }
    void TearDown() override
    {
        // The hiding is set by a free function, not on the object, so it would outlast this test.
        // Undoing it here also covers a test that an ASSERT ended before its own reset.
        audiofile::HideMp3Encoder(false);
        // The last reference has to go before COM is closed for the thread.
        file.Reset();
        CoUninitialize();
    }

    // An ASSERT cannot be used in a function that returns a value, so a failed creation is only
    // recorded here and SetUp() stops on the empty pointer.
    static ComPtr<IAudioFile> Make()
    {
        ComPtr<IAudioFile> made;
        EXPECT_EQ(CoCreateInstance(CLSID_AudioFile, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioFile, made.PutVoid()),
                  S_OK);
        return made;
    }

    LONG LastError()
    {
        // Starts at 1 so that a call which writes nothing is not taken for 0, the value of no
        // error.
        LONG error = 1;
        file->get_LastError(&error);
        return error;
    }

    std::string Name()
    {
        // The component allocates the text and the caller owns it, so it is converted first and
        // then freed with the COM task allocator.
        WCHAR* text = nullptr;
        EXPECT_EQ(file->get_FormatName(&text), S_OK);
        std::string name = ToNarrowText(text);
        CoTaskMemFree(text);
        return name;
    }

    // Writes seconds of a 1 kHz sine, one second a block.
    void WriteSine(int rate, int channels, double seconds)
    {
        // Two and a half seconds at 44100 Hz are 110250 frames, written as blocks of 44100, 44100
        // and 22050 frames.
        long frames = std::lround(rate * seconds);
        for (long at = 0; at < frames; at += rate) {
            long block = std::min<long>(rate, frames - at);
            // The array counts samples, not frames: a stereo block of 44100 frames has 88200
            // elements. The second number is the lower bound.
            SAFEARRAYBOUND bound{ULONG(block * channels), 0};
            SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
            auto* data = static_cast<short*>(array->pvData);
            // The phase comes from the position in the whole sound, at + i, so the sine runs on
            // without a jump where two blocks meet. The same value goes to every channel of a
            // frame.
            for (long i = 0; i < block; ++i)
                for (int c = 0; c < channels; ++c)
                    data[i * channels + c] = short(std::lround(12000 * std::sin(2 * M_PI * 1000.0 * double(at + i) / rate)));
            ASSERT_EQ(file->WriteSamples(&array), S_OK);
            SafeArrayDestroy(array);
        }
    }

    // Writes the 44.1 kHz stereo file's samples into the created file, a
    // second a block, as the converter form does.
    void WriteFileOf(const std::string& source)
    {
        // A second object does the reading, because the fixture's own has the output file open.
        // This wrapper throws a ComError where the plain interface returns a failing code.
        CAudioFilePtr reader;
        reader.CreateInstance();
        reader.OpenRead(source, 0, 1);
        // The samples always arrive as 44.1 kHz stereo. A caller whose output has another rate or
        // channel count must allow conversion before this call.
        ASSERT_EQ(file->SetTransferFormat(44100, 2), S_OK);
        for (;;) {
            SAFEARRAY* block = reader.ReadSamples(44100 * 2);
            // The end is an array without elements, not a null one. It is noted now because the
            // array is gone by the time the loop decides.
            const bool end = block->rgsabound[0].cElements == 0;
            if (!end) {
                EXPECT_EQ(file->WriteSamples(&block), S_OK);
            }
            // Comes before the break so that the empty last block is freed too.
            SafeArrayDestroy(block);
            if (end)
                break;
        }
    }

    // Reads the open file to its end in blocks of a second; the frames read.
    long ReadAll(int channels)
    {
        LONG rate = 0;
        file->get_SampleRate(&rate);
        long samples = 0;
        // The bound turns a reader that never reports its end into a wrong count instead of a test
        // that hangs.
        for (int guard = 0; guard < 100000; ++guard) {
            SAFEARRAY* array = nullptr;
            EXPECT_EQ(file->ReadSamples(rate * channels, &array), S_OK);
            // A failed read may leave no array. It ends the loop like an empty block, after the
            // EXPECT above has recorded the failure.
            if (!array)
                break;
            // The count has to be taken before the array is destroyed.
            long got = long(array->rgsabound[0].cElements);
            SafeArrayDestroy(array);
            if (!got)
                break;
            samples += got;
        }
        // Reads count samples over all channels: 264600 stereo samples are 132300 frames.
        return samples / channels;
    }

    TempDir dir;
    ComPtr<IAudioFile> file;
};

// COM callers reach a method by its position in the interface's table. Inserting, removing or
// moving a method in IAudioFile shifts those after it and breaks callers built for the old order,
// so these numbers must stay.
TEST_F(AudioFileTest, MethodsKeepTheirPlaces)
{
    EXPECT_EQ(slotOf(&IAudioFile::OpenRead), 7u);
    EXPECT_EQ(slotOf(&IAudioFile::Create), 9u);
    EXPECT_EQ(slotOf(&IAudioFile::ReadSamples), 11u);
    EXPECT_EQ(slotOf(&IAudioFile::get_Tag), 12u);
    EXPECT_EQ(slotOf(&IAudioFile::put_Tag), 16u);
    EXPECT_EQ(slotOf(&IAudioFile::IsOggFormatPossible), 14u);
    EXPECT_EQ(slotOf(&IAudioFile::ClearFormat), 17u);
    EXPECT_EQ(slotOf(&IAudioFile::AbandonFile), 18u);
    EXPECT_EQ(slotOf(&IAudioFile::SetWavFormat), 19u);
    EXPECT_EQ(slotOf(&IAudioFile::SetMp2Format), 27u);
    EXPECT_EQ(slotOf(&IAudioFile::SetOggFormat), 30u);
    EXPECT_EQ(slotOf(&IAudioFile::SelectWmaProfile), 31u);
    EXPECT_EQ(slotOf(&IAudioFile::get_Total), 35u);
    EXPECT_EQ(slotOf(&IAudioFile::get_Divisor), 38u);
    EXPECT_EQ(slotOf(&IAudioFile::get_FormatName), 39u);
    EXPECT_EQ(slotOf(&IAudioFile::get_LastError), 43u);
    EXPECT_EQ(slotOf(&IAudioFile::get_SampleRate), 45u);
    EXPECT_EQ(slotOf(&IAudioFile::put_ConvertFormat), 48u);
    EXPECT_EQ(slotOf(&IAudioFile::put_Mp3Encoder), 50u);
}

// One format to write and what ffprobe should say of it. The setters below give the interface's
// calls, whose arguments differ in order and number, one common signature. Tables that do not
// check the codec or the duration leave codec empty or frameSeconds at 0.
struct WriteCase {
    const char* ext;
    HRESULT (*set)(IAudioFile*, LONG rate, LONG channels, LONG kbits);
    // The meaning of kbits depends on the setter: a bit rate for MP2, MP3 and Ogg, a profile
    // number for WMA and unused for WAV. For WMA, rate and channels are only the values expected
    // of the profile.
    LONG rate, channels, kbits;
    const char* codec;
    double frameSeconds; // one codec frame
};

// The sample size is fixed at 16 bits, which is what the expected codec pcm_s16le stands for.
HRESULT SetWav(IAudioFile* f, LONG rate, LONG channels, LONG) { return f->SetWavFormat(rate, channels, 16); }
// The interface takes the bit rate before the channels here and in SetMp3, the other way round
// from SetOgg.
HRESULT SetMp2(IAudioFile* f, LONG rate, LONG channels, LONG kbits) { return f->SetMp2Format(rate, kbits, channels); }
HRESULT SetMp3(IAudioFile* f, LONG rate, LONG channels, LONG kbits) { return f->SetMp3Format(rate, kbits, channels); }
HRESULT SetOgg(IAudioFile* f, LONG rate, LONG channels, LONG kbits)
{
    // The two zeros leave the upper and lower rate limits unset. The last argument has to be -1:
    // OggManagedLimitsReachTheStream shows that 0 is refused.
    return f->SetOggFormat(rate, channels, kbits, 0, 0, -1);
}
// kbits carries the profile.
HRESULT SetWma(IAudioFile* f, LONG, LONG, LONG profile) { return f->SelectWmaProfile(profile); }

// Every case goes through the same object in turn, so this also shows that a closed file leaves it
// ready for another format.
TEST_F(AudioFileTest, WrittenFilesAreWhatWasSet)
{
    const WriteCase cases[] = {
        {".wav", SetWav, 44100, 2, 0, "pcm_s16le", 0.001},
        {".wav", SetWav, 22050, 1, 0, "pcm_s16le", 0.001},
        {".mp3", SetMp3, 44100, 2, 192, "mp3", 1152 / 44100.0},
        {".mp3", SetMp3, 22050, 1, 64, "mp3", 576 / 22050.0},
        {".mp2", SetMp2, 48000, 2, 256, "mp2", 1152 / 48000.0},
        {".mp2", SetMp2, 32000, 1, 96, "mp2", 1152 / 32000.0},
        {".ogg", SetOgg, 44100, 2, 128, "vorbis", 2048 / 44100.0},
        {".ogg", SetOgg, 22050, 1, 64, "vorbis", 2048 / 22050.0},
        {".wma", SetWma, 44100, 2, 15, "wmav2", 2048 / 44100.0},
        {".wma", SetWma, 16000, 1, 44, "wmav2", 2048 / 16000.0},
    };
    // The number keeps the names apart, since each extension occurs twice in the table.
    int n = 0;
    for (const WriteCase& c : cases) {
        std::string path = dir.file("out" + std::to_string(n++) + c.ext);
        SCOPED_TRACE(path);
        ASSERT_EQ(c.set(file.Get(), c.rate, c.channels, c.kbits), S_OK);
        ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
        // The rate and channels are asked of the component, not taken from the table, because a
        // WMA case sets only a profile and the samples must fit what that profile chose.
        LONG rate = 0, channels = 0;
        file->get_SampleRate(&rate);
        file->get_Channels(&channels);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(channels, c.channels);
        WriteSine(rate, channels, 2.5);
        ASSERT_EQ(file->Close(), S_OK);
        const Probed probed(path);
        EXPECT_EQ(probed["codec_name"], c.codec);
        EXPECT_EQ(probed["sample_rate"], std::to_string(c.rate));
        EXPECT_EQ(probed["channels"], std::to_string(c.channels));
        // Only MP2 and MP3 are held to an exact rate: 192 must read as 192000. The WMA value is a
        // profile number, the Ogg value only a nominal rate, and WAV has 0.
        if (c.kbits && c.set != SetWma && c.set != SetOgg) {
            EXPECT_EQ(probed["bit_rate"], std::to_string(c.kbits * 1000));
        }
        double duration = probed.Duration();
        // One codec frame either way is allowed, but a WMA file exactly one frame short fails. At
        // 44.1 kHz a frame is 2048 samples, so the duration must lie above 2.4536 s and at or
        // below 2.5464 s.
        if (c.set == SetWma) {
            EXPECT_TRUE(duration > 2.5 - c.frameSeconds && duration <= 2.5 + c.frameSeconds) << duration;
        } else {
            EXPECT_NEAR(duration, 2.5, c.frameSeconds) << duration;
        }
    }
}

// Whether the file's last MP3 frame or Ogg page is whole: every frame of a
// 128 kbit/s stream at 44.1 kHz is 417 or 418 bytes (the first holds the
// encoder's information), and the pages of an Ogg file follow one another
// to its end.
bool EndsWithAWholeUnit(const std::string& path, const std::string& container)
{
    // The sizes come one to a line without a field name. A frame takes 144 * 128000 / 44100 =
    // 417.96 bytes, hence 417, or 418 with a padding byte. A last frame that was cut would show
    // another size.
    if (container == "mp3") {
        std::istringstream sizes(CommandOutput("ffprobe -v error -select_streams a:0 -show_entries packet=size "
                                               "-of default=nw=1:nk=1 '" + path + "'"));
        std::string size;
        // Reads past the first packet, whose size is not checked.
        std::getline(sizes, size);
        while (std::getline(sizes, size))
            if (size != "417" && size != "418")
                return false;
        return true;
    }
    if (container == "ogg") {
        const std::string bytes = ReadWholeFile(path);
        std::size_t at = 0;
        // Walks from page to page. A page header has 27 bytes, the last of them the number of
        // segments; a table with one length byte per segment follows, then the data. Segments of
        // 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
        while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
            const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
            std::size_t length = 27 + segments;
            // The second condition keeps the reading inside the file when the cut falls in the
            // segment table itself.
            for (std::size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
                length += static_cast<unsigned char>(bytes[at + 27 + i]);
            at += length;
        }
        // A cut last page carries the position past the end, and bytes that are no page stop it
        // before the end. Only whole pages to the last byte give equality.
        return at == bytes.size();
    }
    // Other containers, here WAV, have no unit to check.
    return true;
}

// A recording cut short where the program was killed, at a byte inside a
// frame or a page: the start's finishing (FinishCutRecording) leaves a file
// that decodes without an error, holds what was written of the audio and
// keeps its tags.
TEST_F(AudioFileTest, ARecordingCutShortIsFinishedWholeWithItsTags)
{
    // Points the state folder into the temporary one, so the test does not write into that of the
    // user who runs it.
    ScopedEnvironment state("XDG_STATE_HOME", dir.file("state"));
    const WriteCase cases[] = {
        {".wav", SetWav, 44100, 2, 0, "pcm_s16le", 0},
        {".mp3", SetMp3, 44100, 2, 128, "mp3", 0},
        {".ogg", SetOgg, 44100, 2, 128, "vorbis", 0},
    };
    for (const WriteCase& c : cases) {
        // Stepping over the dot turns ".mp3" into "mp3", the container name that
        // FinishCutRecording and EndsWithAWholeUnit take.
        const std::string path = dir.file(std::string("toma") + c.ext), container = c.ext + 1;
        SCOPED_TRACE(path);
        ASSERT_EQ(c.set(file.Get(), c.rate, c.channels, c.kbits), S_OK);
        // The tag is set before Create, so that it is already in the file when the cut comes.
        ASSERT_EQ(file->put_Tag(kAudioTagTitle, u"Toma cortada"), S_OK);
        ASSERT_EQ(file->Create(ToWideText(path).c_str(), kAudioFileCreateRecording), S_OK);
        WriteSine(c.rate, c.channels, 6);
        // What the disk holds of the recording while it goes, cut inside a unit.
        std::string temp;
        // The recording is still open here and stands under its name plus ".tmp-" and a suffix. It
        // has to be found now, because Close() gives it its final name. The rfind from position 0
        // tests for the prefix only.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind(std::string("toma") + c.ext + ".tmp-", 0) == 0)
                temp = entry.path().string();
        ASSERT_FALSE(temp.empty()) << "no temporary file of the recording";
        const std::string cut = dir.file(std::string("cortada") + c.ext);
        std::string bytes = ReadWholeFile(temp);
        ASSERT_GT(bytes.size(), 40000u) << "nothing of the recording reached the disk";
        // 333 bytes are less than one MP3 frame of 417, and an odd number, so in a WAV file of
        // 4-byte frames the cut also falls inside a frame.
        bytes.resize(bytes.size() - 333);
        std::ofstream(cut, std::ios::binary) << bytes;
        // The whole recording is finished too: its size is the measure for the expected length
        // below.
        ASSERT_EQ(file->Close(), S_OK);

        // Finishing works in place on an open descriptor, which must allow both reading and
        // writing.
        const auto finish = [&](const std::string& target) {
            const int fd = ::open(target.c_str(), O_RDWR);
            ASSERT_GE(fd, 0);
            EXPECT_TRUE(audiofile::FinishCutRecording(fd, container));
            ::close(fd);
        };
        finish(cut);
        // WAV is left out, since zeros after its samples are valid silence and cannot be told from
        // audio.
        if (c.kbits) {
            // The zeros a power cut can leave after the last whole unit, over
            // several blocks of the search for the next one, go and nothing else.
            const std::string zeroed = dir.file(std::string("ceros") + c.ext);
            // The zeros follow a file that has already been finished, so the right result is that
            // file, byte for byte.
            std::ofstream(zeroed, std::ios::binary) << ReadWholeFile(cut) << std::string(200000, '\0');
            finish(zeroed);
            EXPECT_EQ(ReadWholeFile(zeroed), ReadWholeFile(cut)) << "the zeros changed what was kept";
        }
        // ffmpeg decodes the whole file to nowhere and prints only errors, so empty output means
        // that it decoded without one.
        EXPECT_EQ(CommandOutput("ffmpeg -v error -i '" + cut + "' -f null - 2>&1"), "") << "the cut file has errors";
        EXPECT_TRUE(EndsWithAWholeUnit(cut, container));
        const Probed probed(cut);
        EXPECT_EQ(probed["codec_name"], c.codec);
        const double seconds = probed.Duration();
        // The share of bytes kept gives the share of the six seconds: 80000 bytes out of 96000
        // would be 5 s. The size is that of the cut copy before its finishing.
        const double expected = double(bytes.size()) / double(ReadWholeFile(path).size()) * 6;
        EXPECT_NEAR(seconds, expected, 0.3) << "the audio written is not what the file gives";
        // Both places are asked because ffprobe lists the tags of an Ogg file with the stream and
        // those of the other formats with the file.
        EXPECT_EQ(ProbeText(cut, "format_tags=title:stream_tags=title"), "Toma cortada");
    }
}

// A file with a tag and nothing after it that is an MPEG frame (a stream
// the finishing does not know, or a cut inside the tag) is left as it is.
TEST_F(AudioFileTest, ACutMp3WithoutAWholeFrameIsLeftAsItIs)
{
    // The explicit length is needed because the text contains zero bytes, where the string would
    // otherwise end. A 10-byte tag header is followed by 23 bytes (0x17): a 10-byte frame header,
    // one encoding byte and the 12 letters, 33 in all.
    const std::string tag = std::string("ID3\x03\0\0\0\0\0\x17TIT2\0\0\0\x0d\0\0\0Toma cortada", 33);
    // The first input has the whole tag and then bytes that never form a frame sync. The second
    // stops after 20 bytes, just behind the title's frame header and inside the length that the
    // tag declares.
    for (const std::string& bytes : {tag + std::string(50000, '\x11'), tag.substr(0, 20)}) {
        const std::string path = dir.file("sin-tramas.mp3");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // The refusal has to show in the return value and, below, in a file without a changed
        // byte.
        EXPECT_FALSE(audiofile::FinishCutRecording(fd, "mp3"));
        ::close(fd);
        EXPECT_EQ(ReadWholeFile(path), bytes);
    }
}

TEST_F(AudioFileTest, TransferFormatIsConvertedWhenAllowed)
{
    std::string path = dir.file("mono.mp3");
    ASSERT_EQ(file->SetMp3Format(22050, 64, 1), S_OK);
    ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
    // Without permission to convert, a transfer format other than the file's own is refused. The
    // refusal does not spoil the open file: the same call succeeds once conversion is allowed.
    EXPECT_NE(file->SetTransferFormat(48000, 2), S_OK);
    EXPECT_EQ(LastError(), kAudioFileBadArgument);
    ASSERT_EQ(file->put_ConvertFormat(VARIANT_TRUE), S_OK);
    ASSERT_EQ(file->SetTransferFormat(48000, 2), S_OK);
    WriteSine(48000, 2, 3.0);
    ASSERT_EQ(file->Close(), S_OK);
    const Probed probed(path);
    EXPECT_EQ(probed["sample_rate"], "22050");
    EXPECT_EQ(probed["channels"], "1");
    // The length must survive the change from 48 kHz stereo to 22.05 kHz mono within one frame of
    // 576 samples, about 26 ms.
    EXPECT_NEAR(probed.Duration(), 3.0, 576 / 22050.0);
}

// A file abandoned while it is written leaves nothing: what stood under
// its name stays as it was, and no other file is left in the folder.
TEST_F(AudioFileTest, AnAbandonedFileNeverTakesItsName)
{
    const std::string path = dir.file("cut.mp3");
    // A file of the user's already has the name. Its text must still be there at the end.
    std::ofstream(path) << "del usuario";
    ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
    WriteSine(44100, 2, 2.0);
    EXPECT_EQ(file->AbandonFile(), S_OK);
    // Closing after an abandoned file is not an error, so callers can close on every path. A
    // second abandon answers S_FALSE, which is a success code with nothing done.
    EXPECT_EQ(file->Close(), S_OK);
    EXPECT_EQ(file->AbandonFile(), S_FALSE) << "nothing is written any more";
    std::vector<std::string> names;
    // Lists the whole folder, so that a temporary file left behind would show as a second name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"cut.mp3"});
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "del usuario");
}

TEST_F(AudioFileTest, Mp3FileHasNoId3Tag)
{
    std::string path = dir.file("plain.mp3");
    ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK); // the extension's defaults
    WriteSine(44100, 2, 1.0);
    ASSERT_EQ(file->Close(), S_OK);
    std::string bytes = ReadWholeFile(path);
    ASSERT_GT(bytes.size(), 1000u);
    // An ID3v2 tag would stand at the start of the file and an ID3v1 tag in its last 128 bytes,
    // beginning with TAG. Both places are checked.
    EXPECT_NE(bytes.substr(0, 3), "ID3");
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF); // a frame sync first
    EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG");
    EXPECT_EQ(Probed(path)["bit_rate"], "192000");
}

TEST_F(AudioFileTest, OggManagedLimitsReachTheStream)
{
    std::string path = dir.file("managed.ogg");
    // The limits are given as lower, then upper. ogginfo reads them back from the file's own
    // header, so the values are seen to reach the encoder.
    ASSERT_EQ(file->SetOggFormat(44100, 2, 128, 96, 160, -1), S_OK);
    ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
    WriteSine(44100, 2, 2.0);
    ASSERT_EQ(file->Close(), S_OK);
    std::string info = CommandOutput("ogginfo '" + path + "'");
    EXPECT_NE(info.find("Upper bitrate: 160"), std::string::npos) << info;
    EXPECT_NE(info.find("Lower bitrate: 96"), std::string::npos) << info;
    EXPECT_NE(info.find("Nominal bitrate: 128"), std::string::npos) << info;
    EXPECT_NE(file->SetOggFormat(44100, 2, 128, 0, 0, 0), S_OK); // only the rates given
}

// libvorbis is fed as oggenc feeds it, a little at a time (fed a second at
// a time it both takes longer and encodes otherwise): at the same managed
// rate both files decode to the same samples.
TEST_F(AudioFileTest, OggVorbisIsEncodedAsOggencEncodesIt)
{
    const std::string noise = dir.file("noise.wav"), ours = dir.file("ours.ogg"), theirs = dir.file("oggenc.ogg");
    ASSERT_TRUE(tagged::Run("sox -n -r 44100 -c 2 -b 16 '" + noise + "' synth 5 pinknoise sine 300-3000 gain -8"));
    // oggenc gets 192 as nominal, lowest and highest rate. The component gets 192 with both limits
    // at 0, and has to arrive at the same encoding for the sums below to agree.
    ASSERT_TRUE(tagged::Run("oggenc -Q --managed -b 192 -m 192 -M 192 -o '" + theirs + "' '" + noise + "'"));
    ASSERT_EQ(file->put_ConvertFormat(VARIANT_TRUE), S_OK);
    ASSERT_EQ(file->SetOggFormat(44100, 2, 192, 0, 0, -1), S_OK);
    ASSERT_EQ(file->Create(ToWideText(ours).c_str(), 0), S_OK);
    WriteFileOf(noise);
    ASSERT_EQ(file->Close(), S_OK);
    // The decoded samples are compared and not the files, because Ogg pages carry a stream serial
    // number and checksums that may differ between two equal encodings.
    auto decoded = [](const std::string& path) {
        return CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le - | md5sum");
    };
    EXPECT_EQ(decoded(ours), decoded(theirs));
}

TEST_F(AudioFileTest, Mp2JointStereoIsInTheFrameHeaders)
{
    // For MP2 the channels argument also picks the mode: 2 is plain stereo and 3 is joint stereo.
    // Both take two channels of samples.
    for (LONG channels : {2, 3}) {
        std::string path = dir.file("mode" + std::to_string(channels) + ".mp2");
        ASSERT_EQ(file->SetMp2Format(44100, 192, channels), S_OK);
        EXPECT_NE(Name().find(channels == 3 ? "joint stereo" : "stereo"), std::string::npos);
        ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
        WriteSine(44100, 2, 1.0);
        ASSERT_EQ(file->Close(), S_OK);
        std::string bytes = ReadWholeFile(path);
        ASSERT_GT(bytes.size(), 4u);
        ASSERT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
        // The mode is the top two bits of the fourth header byte, so a byte of 0x40 gives 1 and a
        // byte of 0x00 gives 0.
        int mode = static_cast<unsigned char>(bytes[3]) >> 6; // 0 stereo, 1 joint stereo
        EXPECT_EQ(mode, channels == 3 ? 1 : 0);
        EXPECT_EQ(Probed(path)["channels"], "2");
    }
}

TEST_F(AudioFileTest, EveryWmaProfileHasItsOwnNameAndEncodes)
{
    // A set drops duplicates, so 50 entries at the end prove that no two profiles share a name.
    std::set<std::string> names;
    for (LONG p = 1; p <= 50; ++p) {
        ASSERT_EQ(file->SelectWmaProfile(p), S_OK);
        names.insert(Name());
        std::string path = dir.file("p" + std::to_string(p) + ".wma");
        EXPECT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK) << p << " " << Name();
        // Nothing was written: a file without samples must close without an error as well.
        EXPECT_EQ(file->Close(), S_OK);
    }
    EXPECT_EQ(names.size(), 50u);
    // Profiles count from 1 to 50, and the numbers next to both ends are refused.
    EXPECT_NE(file->SelectWmaProfile(0), S_OK);
    EXPECT_NE(file->SelectWmaProfile(51), S_OK);
    EXPECT_EQ(LastError(), kAudioFileBadArgument);
}

TEST_F(AudioFileTest, FormatChecksAskTheEncoders)
{
    // The answers expected alternate from here on, so a call that left the variable untouched
    // would fail its check. An impossible format is an answer of false, not a failing call.
    VARIANT_BOOL possible = VARIANT_FALSE;
    ASSERT_EQ(file->IsMp3FormatPossible(44100, 192, 2, &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_TRUE);
    ASSERT_EQ(file->IsMp3FormatPossible(6000, 32, 1, &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_FALSE);
    ASSERT_EQ(file->IsOggFormatPossible(44100, 2, 192, 0, 0, &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_TRUE);
    // The rate itself is possible; 350 kbit/s is more than the encoder offers at 8 kHz stereo.
    ASSERT_EQ(file->IsOggFormatPossible(8000, 2, 350, 0, 0, &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_FALSE);
}

TEST_F(AudioFileTest, HiddenMp3EncoderGivesNoCodec)
{
    // Acts on the object that already exists, so the component must look at the switch when it is
    // asked and not only when it is made.
    audiofile::HideMp3Encoder(true);
    VARIANT_BOOL possible = VARIANT_TRUE;
    ASSERT_EQ(file->IsMp3FormatPossible(44100, 192, 2, &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_FALSE);
    // Choosing the format still succeeds. The lack of an encoder is reported by Create, the first
    // call that needs one.
    ASSERT_EQ(file->SetMp3Format(44100, 192, 2), S_OK);
    EXPECT_NE(file->Create(ToWideText(dir.file("none.mp3")).c_str(), 0), S_OK);
    EXPECT_EQ(LastError(), kAudioFileNoCodec);
    audiofile::HideMp3Encoder(false);
    // Drops the MP3 format, so that Create has only the file's extension to go by.
    ASSERT_EQ(file->ClearFormat(), S_OK);
    EXPECT_NE(file->Create(ToWideText(dir.file("what.xyz")).c_str(), 0), S_OK); // no format for the extension
    EXPECT_EQ(LastError(), kAudioFileNoCodec);
    EXPECT_EQ(file->Create(ToWideText(dir.file("some.mp3")).c_str(), 0), S_OK);
    // A call that succeeds also clears the code left by the failures before it.
    EXPECT_EQ(LastError(), 0);
}

// The name is also the output file's name, and its extension tells the peer which container to
// make.
struct PeerCase {
    const char* name;
    const char* command; // makes OUT from IN (a sox-made WAV, 44.1 kHz stereo)
    int channels;
};

// Runs the case's peer on the input; the file it made.
std::string MakeWithPeer(const PeerCase& c, const std::string& in, const TempDir& dir)
{
    const std::string out = dir.file(c.name);
    std::string command = c.command;
    // Only the first IN and the first OUT are replaced, so a command must hold each exactly once.
    // Without one, replace throws std::out_of_range. Quoting the paths keeps spaces in them
    // harmless.
    command.replace(command.find("IN"), 2, "'" + in + "'");
    command.replace(command.find("OUT"), 3, "'" + out + "'");
    // The peer's result is not checked here. If it made no file, the caller's OpenRead fails under
    // the name of the case.
    CommandOutput(command + " 2>&1");
    return out;
}

TEST_F(AudioFileTest, ReadsWhatPeersWriteToTheLastSample)
{
    std::string in = dir.file("in.wav");
    // The odd length of 3.0123 s makes the last block a partial one, where a reader could lose
    // samples.
    CommandOutput("sox -n -r 44100 -c 2 -b 16 '" + in + "' synth 3.0123 sine 440 gain -6 2>&1");
    // soxi gives the samples per channel, which are the frames.
    const long kFrames = std::stol(CommandOutput("soxi -s '" + in + "'"));
    const PeerCase cases[] = {
        {"sox.wav", "sox IN -r 22050 -c 1 OUT", 1},
        {"ffmpeg.mp3", "ffmpeg -v error -i IN -c:a libmp3lame -b:a 128k OUT", 2},
        {"lame.mp3", "lame --quiet -b 160 IN OUT", 2},
        {"ffmpeg.mp2", "ffmpeg -v error -i IN -c:a mp2 -b:a 192k OUT", 2},
        {"oggenc.ogg", "oggenc -Q -b 128 -o OUT IN", 2},
        {"sox.ogg", "sox IN OUT", 2},
        {"ffmpeg.wma", "ffmpeg -v error -i IN -c:a wmav2 -b:a 128k OUT", 2},
        {"ffmpeg.avi", "ffmpeg -v error -i IN -c:a pcm_s16le OUT", 2},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = MakeWithPeer(c, in, dir);
        ASSERT_EQ(file->OpenRead(ToWideText(out).c_str(), 0, 1), S_OK);
        EXPECT_EQ(LastError(), 0);
        LONG rate = 0, channels = 0, total = 0, divisor = 0;
        file->get_SampleRate(&rate);
        file->get_Channels(&channels);
        EXPECT_EQ(channels, c.channels);
        // Setting the file's own format as the transfer format means nothing is resampled, so the
        // frame counts can be compared exactly.
        ASSERT_EQ(file->SetTransferFormat(rate, channels), S_OK);
        ASSERT_EQ(file->get_Divisor(&divisor), S_OK);
        ASSERT_EQ(file->get_Total(&total), S_OK);
        // Stops here on a divisor of zero, which is divided by further down.
        ASSERT_GT(divisor, 0);
        long frames = ReadAll(channels);
        EXPECT_EQ(frames, PeerFrames(out, channels));
        // The AVI file holds plain PCM, without a codec's delay or padding, so the count must also
        // equal that of the original input.
        if (std::string(c.name) == "ffmpeg.avi") {
            EXPECT_EQ(frames, kFrames);
        }
        // The progress count: samples read / divisor comes to the total
        // (which the container's duration gives, within a few percent).
        EXPECT_NEAR(double(frames * channels / divisor), double(total), 0.03 * total);
        EXPECT_EQ(file->Close(), S_OK);
    }
}

// Every encoder writes the channels in their order (ffmpeg decodes them),
// and every decoder reads them so from files that peers made.
TEST_F(AudioFileTest, StereoChannelsKeepTheirOrderThroughEveryCodec)
{
    const WriteCase written[] = {
        {".wav", SetWav, 44100, 2, 0, "", 0}, {".mp3", SetMp3, 44100, 2, 192, "", 0},
        {".mp2", SetMp2, 48000, 2, 256, "", 0}, {".ogg", SetOgg, 44100, 2, 128, "", 0},
        {".wma", SetWma, 44100, 2, 15, "", 0},
    };
    for (const WriteCase& c : written) {
        const std::string path = dir.file("tones" + std::string(c.ext));
        SCOPED_TRACE(path);
        ASSERT_EQ(c.set(file.Get(), c.rate, c.channels, c.kbits), S_OK);
        ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
        LONG rate = 0;
        // WMA chooses the rate through its profile, so the tones are made for the rate that the
        // component reports.
        file->get_SampleRate(&rate);
        ASSERT_EQ(file->SetTransferFormat(rate, 2), S_OK);
        // Two blocks of a second each. The start frame is passed on so that the second block
        // follows from the first.
        for (long at = 0; at < 2 * rate; at += rate) {
            const std::vector<int16_t> block = ChannelTonesSamples(rate, at, rate);
            SAFEARRAYBOUND bound{ULONG(block.size()), 0};
            SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
            // memcpy counts bytes, two for each sample.
            std::memcpy(array->pvData, block.data(), block.size() * 2);
            ASSERT_EQ(file->WriteSamples(&array), S_OK);
            SafeArrayDestroy(array);
        }
        ASSERT_EQ(file->Close(), S_OK);
        // ffmpeg decodes what the component encoded. Reading it back with the component could hide
        // channels swapped both ways.
        ExpectToneInEachChannel(
            PcmSamples(CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le -acodec pcm_s16le - 2>/dev/null")), rate);
    }

    const std::string in = dir.file("peer-tones.wav");
    // Two sines over two channels put 440 Hz in the left and 1000 Hz in the right. From here on
    // the peers encode and the component decodes.
    CommandOutput("sox -n -r 44100 -c 2 -b 16 '" + in + "' synth 2 sine 440 sine 1000 gain -6 2>&1");
    const PeerCase made[] = {
        {"peer.wav", "sox IN OUT", 2},
        {"peer.mp3", "lame --quiet -b 192 IN OUT", 2},
        {"peer.mp2", "ffmpeg -v error -i IN -c:a mp2 -b:a 256k OUT", 2},
        {"peer.ogg", "oggenc -Q -b 128 -o OUT IN", 2},
        {"peer.wma", "ffmpeg -v error -i IN -c:a wmav2 -b:a 128k OUT", 2},
    };
    for (const PeerCase& c : made) {
        SCOPED_TRACE(c.name);
        const std::string out = MakeWithPeer(c, in, dir);
        ASSERT_EQ(file->OpenRead(ToWideText(out).c_str(), 0, 1), S_OK);
        LONG rate = 0;
        file->get_SampleRate(&rate);
        ASSERT_EQ(file->SetTransferFormat(rate, 2), S_OK);
        std::vector<int16_t> samples;
        for (int guard = 0; guard < 1000; ++guard) {
            SAFEARRAY* array = nullptr;
            ASSERT_EQ(file->ReadSamples(rate * 2, &array), S_OK);
            // A missing array counts as no samples, which ends the loop like an empty one.
            const long got = array ? long(array->rgsabound[0].cElements) : 0;
            // The samples are copied out before the array that owns them is destroyed.
            if (got > 0)
                samples.insert(samples.end(), static_cast<int16_t*>(array->pvData),
                               static_cast<int16_t*>(array->pvData) + got);
            SafeArrayDestroy(array);
            if (got == 0)
                break;
        }
        EXPECT_EQ(file->Close(), S_OK);
        ExpectToneInEachChannel(samples, rate);
    }
}

TEST_F(AudioFileTest, ReadingConvertsToTheTransferFormat)
{
    std::string in = dir.file("in.wav");
    CommandOutput("sox -n -r 48000 -c 1 -b 16 '" + in + "' synth 2 sine 440 2>&1");
    ASSERT_EQ(file->OpenRead(ToWideText(in).c_str(), 0, 1), S_OK);
    ASSERT_EQ(file->SetTransferFormat(44100, 2), S_OK);
    // Two seconds at 44.1 kHz are 88200 frames, whatever the file's 48 kHz. The 64 frames of slack
    // are for the resampler's ends.
    EXPECT_NEAR(double(ReadAll(2)), 88200.0, 64.0);
}

// Bit rates as the file has them (ffprobe: size over duration) for a
// sound that fills the encoder: the chosen rate within a few percent and
// the headers (Ogg Vorbis's setup header; ASF's 17 bytes a superframe, 4
// kbit/s at the smallest WMA rates).
TEST_F(AudioFileTest, OggAndWmaFilesHaveTheChosenBitRate)
{
    std::string noise = dir.file("noise.wav");
    ASSERT_TRUE(tagged::Run("sox -n -r 44100 -c 2 -b 16 '" + noise + "' synth 10 pinknoise vol 0.5"));
    // The setters are stored as functions because the Ogg cases give rates and the WMA cases a
    // profile number.
    const struct {
        const char* name;
        std::function<HRESULT()> set;
        double kbits;
    } cases[] = {
        {"ogg 64", [&] { return file->SetOggFormat(44100, 2, 64, 0, 0, -1); }, 64},
        {"ogg 192", [&] { return file->SetOggFormat(44100, 2, 192, 0, 0, -1); }, 192},
        {"ogg 320", [&] { return file->SetOggFormat(44100, 2, 320, 0, 0, -1); }, 320},
        {"wma 1: 48 kHz 320", [&] { return file->SelectWmaProfile(1); }, 320},
        {"wma 2: 48 kHz 256", [&] { return file->SelectWmaProfile(2); }, 256},
        {"wma 11: 44.1 kHz 320", [&] { return file->SelectWmaProfile(11); }, 320},
        {"wma 13: 44.1 kHz 192", [&] { return file->SelectWmaProfile(13); }, 192},
        {"wma 15: 44.1 kHz 128", [&] { return file->SelectWmaProfile(15); }, 128},
        {"wma 24: 44.1 kHz mono 32", [&] { return file->SelectWmaProfile(24); }, 32},
        {"wma 39: 22 kHz mono 24", [&] { return file->SelectWmaProfile(39); }, 24},
        {"wma 50: 8 kHz mono 24", [&] { return file->SelectWmaProfile(50); }, 24},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first letter of the case's name picks the extension, so the name of an Ogg case must
        // begin with a small o.
        const std::string out = dir.file("rate" + std::to_string(n++) + (c.name[0] == 'o' ? ".ogg" : ".wma"));
        // WriteFileOf delivers 44.1 kHz stereo, while some profiles are of another format, such as
        // 8 kHz mono, and would refuse it without conversion.
        ASSERT_EQ(file->put_ConvertFormat(VARIANT_TRUE), S_OK);
        ASSERT_EQ(c.set(), S_OK);
        ASSERT_EQ(file->Create(ToWideText(out).c_str(), 0), S_OK);
        WriteFileOf(noise);
        ASSERT_EQ(file->Close(), S_OK);
        const double kbits = std::stod(ProbeText(out, "format=bit_rate")) / 1000;
        // Five percent plus 4.5 kbit/s allow 20.5 either way at 320, but 5.7 at 24, where the
        // headers weigh more than the percentage.
        EXPECT_NEAR(kbits, c.kbits, c.kbits * 0.05 + 4.5);
    }
}

// The tags of files that peers tagged, each format as it keeps them.
TEST_F(AudioFileTest, TagsAreReadAsPeersWroteThem)
{
    for (const char* ext : {".mp3", ".ogg", ".flac", ".wma", ".wav"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.file(std::string("tagged") + ext);
        ASSERT_TRUE(tagged::Make(path));
        // The next file is opened on the same object without closing the last, so tags left over
        // from that one would also show up here.
        ASSERT_EQ(file->OpenRead(ToWideText(path).c_str(), 0, 1), S_OK);
        for (LONG field = 0; field < kAudioTagCount; ++field) {
            WCHAR* text = nullptr;
            ASSERT_EQ(file->get_Tag(field, &text), S_OK);
            EXPECT_EQ(ToNarrowText(text), tagged::Values()[std::size_t(field)]) << field;
            CoTaskMemFree(text);
        }
    }
    WCHAR* none = nullptr;
    // Fields count from 0, so kAudioTagCount is the first number that is no field.
    EXPECT_NE(file->get_Tag(kAudioTagCount, &none), S_OK);
    EXPECT_EQ(LastError(), kAudioFileBadArgument);
    std::string plain = dir.file("plain.wav");
    CommandOutput("sox -n -r 8000 -c 1 -b 16 '" + plain + "' synth 0.5 sine 440 2>&1");
    CAudioFilePtr reader;
    reader.CreateInstance();
    reader.OpenRead(plain, 0, 1);
    // A field that the file lacks reads as an empty text. It is no error, which this wrapper would
    // throw.
    EXPECT_EQ(reader.Tag(kAudioTagTitle), "");
}

// Tags set before a file is created are in it as its peer lists them.
TEST_F(AudioFileTest, TagsAreWrittenAsPeersReadThem)
{
    // The tags are set once and must reach all five files, so neither Create nor Close may clear
    // them.
    for (LONG field = 0; field < kAudioTagCount; ++field)
        ASSERT_EQ(file->put_Tag(field, ToWideText(tagged::Values()[std::size_t(field)]).c_str()), S_OK);
    for (const char* ext : {".mp3", ".mp2", ".ogg", ".wma", ".wav"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.file(std::string("written") + ext);
        ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
        WriteSine(44100, 2, 1.0);
        ASSERT_EQ(file->Close(), S_OK);
        const std::string listing = tagged::PeerListing(path);
        for (const std::string& line : tagged::ListedAs(path))
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
        EXPECT_NEAR(Probed(path).Duration(), 1.0, 0.06) << "the audio is whole behind the tag";
    }
    // A field set empty is left out; the MP3 keeps its bit rate.
    ASSERT_EQ(file->put_Tag(kAudioTagComment, u""), S_OK);
    const std::string path = dir.file("fewer.mp3");
    ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
    WriteSine(44100, 2, 1.0);
    ASSERT_EQ(file->Close(), S_OK);
    // COMM is the ID3 frame for a comment. An empty field must leave out the whole frame and not
    // write one without text.
    EXPECT_EQ(tagged::PeerListing(path).find("COMM"), std::string::npos);
    EXPECT_EQ(Probed(path)["bit_rate"], "192000");
}

TEST_F(AudioFileTest, DamagedFilesGiveErrors)
{
    std::string garbage = dir.file("garbage.mp3");
    CommandOutput("head -c 20000 /dev/urandom > '" + garbage + "'");
    std::string wav = dir.file("whole.wav");
    CommandOutput("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1 sine 440 2>&1");
    std::string cut = dir.file("cut.wav");
    // Forty bytes end inside the usual 44-byte WAV header, so the kind of file is recognised but
    // it holds no audio.
    CommandOutput("head -c 40 '" + wav + "' > '" + cut + "'");
    std::string text = dir.file("notes.mp3");
    std::ofstream(text) << "Lista de la compra: pan, leche.\n";
    // An Ogg Vorbis file whose setup header is overwritten: the container
    // is known, its audio cannot be decoded.
    std::string ogg = dir.file("whole.ogg"), broken = dir.file("broken.ogg");
    CommandOutput("oggenc -Q '" + wav + "' -o '" + ogg + "'");
    std::string bytes = ReadWholeFile(ogg);
    ASSERT_GT(bytes.size(), 4000u);
    // Starts at byte 200 so that the first page, which identifies the stream as Vorbis, stays
    // readable.
    for (std::size_t at = 200; at < 3000; ++at)
        bytes[at] = char(0xA5);
    std::ofstream(broken, std::ios::binary) << bytes;
    const struct {
        std::string path;
        LONG code;
    } cases[] = {{garbage, kAudioFileBadData}, {text, kAudioFileBadData}, {cut, kAudioFileDamaged},
                 {broken, kAudioFileDamaged},  {dir.file("missing.wav"), kAudioFileCannotOpen},
                 {dir.path(), kAudioFileCannotOpen}};
    for (const auto& c : cases) {
        const std::string& path = c.path;
        SCOPED_TRACE(path);
        EXPECT_NE(file->OpenRead(ToWideText(path).c_str(), 0, 1), S_OK);
        EXPECT_EQ(LastError(), c.code);
        // After a failed open there is nothing to read. The array must stay null, so the caller
        // has nothing to free.
        SAFEARRAY* array = nullptr;
        EXPECT_NE(file->ReadSamples(1000, &array), S_OK);
        EXPECT_EQ(array, nullptr);
        LONG divisor = 0;
        EXPECT_NE(file->get_Divisor(&divisor), S_OK);
    }
    // An MP3 cut in the middle reads up to the cut.
    std::string mp3 = dir.file("whole.mp3"), half = dir.file("half.mp3");
    // At lame's usual 128 kbit/s a second takes about 16000 bytes, so 9000 bytes hold a little
    // over half of it. The bounds below are wide enough not to depend on the exact frame.
    CommandOutput("lame --quiet '" + wav + "' '" + mp3 + "' && head -c 9000 '" + mp3 + "' > '" + half + "'");
    ASSERT_EQ(file->OpenRead(ToWideText(half).c_str(), 0, 1), S_OK);
    long frames = ReadAll(2);
    EXPECT_GT(frames, 10000);
    EXPECT_LT(frames, 44100);
    SAFEARRAY* none = nullptr;
    EXPECT_NE(file->ReadSamples(1, &none), S_OK); // less than a frame
    EXPECT_NE(file->Create(ToWideText(dir.path() + "/no/such/folder/x.wav").c_str(), 0), S_OK);
    EXPECT_EQ(LastError(), kAudioFileCannotOpen);
}

TEST_F(AudioFileTest, AFullDiskFailsTheWrite)
{
    ASSERT_EQ(file->SetWavFormat(44100, 2, 16), S_OK);
    // This device takes the open but answers every write with a full disk. Its name has no
    // extension, so the format has to be set beforehand.
    ASSERT_EQ(file->Create(u"/dev/full", 0), S_OK);
    SAFEARRAYBOUND bound{44100 * 2, 0};
    // A second of stereo is 176400 bytes, and the failure has to be reported by the very call that
    // writes them.
    SAFEARRAY* second = SafeArrayCreate(VT_I2, 1, &bound);
    EXPECT_NE(file->WriteSamples(&second), S_OK);
    EXPECT_EQ(LastError(), kAudioFileWriteFailed);
    SafeArrayDestroy(second);
    // The failure is told again at the close, so a caller that checks only there learns of it too.
    EXPECT_NE(file->Close(), S_OK);
}

// A file counts as written only once it is on the disk: a sync the disk
// refuses fails the close in every format.
TEST_F(AudioFileTest, ACloseWhoseSyncFailsFailsTheFile)
{
    const WriteCase cases[] = {
        {".wav", SetWav, 44100, 2, 0, "pcm_s16le", 0},
        {".mp3", SetMp3, 44100, 2, 128, "mp3", 0},
        {".mp2", SetMp2, 48000, 2, 192, "mp2", 0},
        {".ogg", SetOgg, 44100, 2, 128, "vorbis", 0},
        {".wma", SetWma, 44100, 2, 15, "wmav2", 0},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.ext);
        // Made anew for each case, so that the count of attempts below belongs to one file.
        FailingSync failing;
        ASSERT_EQ(c.set(file.Get(), c.rate, c.channels, c.kbits), S_OK);
        ASSERT_EQ(file->Create(ToWideText(dir.file(std::string("unsynced") + c.ext)).c_str(), 0), S_OK);
        WriteSine(c.rate, c.channels, 0.5);
        EXPECT_NE(file->Close(), S_OK);
        EXPECT_EQ(LastError(), kAudioFileWriteFailed);
        // One sync for each file: a refused one is not tried again, and no format closes without
        // asking for it.
        EXPECT_EQ(FailingSync::Attempts(), 1);
    }
}

// While it is written, a file stands beside its name under a temporary one
// (a run killed then leaves no cut file under the name); the close gives
// it the name and leaves nothing else.
TEST_F(AudioFileTest, AFileTakesItsNameOnlyOnceClosedWhole)
{
    const WriteCase cases[] = {
        {".wav", SetWav, 44100, 2, 0, "pcm_s16le", 0},
        {".mp3", SetMp3, 44100, 2, 128, "mp3", 0},
        {".ogg", SetOgg, 44100, 2, 128, "vorbis", 0},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string path = dir.file(std::string("escrito") + c.ext);
        ASSERT_EQ(c.set(file.Get(), c.rate, c.channels, c.kbits), S_OK);
        ASSERT_EQ(file->Create(ToWideText(path).c_str(), 0), S_OK);
        WriteSine(c.rate, c.channels, 1.5);
        EXPECT_FALSE(std::filesystem::exists(path)) << "the file stands under its name before it is whole";
        ASSERT_EQ(file->Close(), S_OK);
        // 1.5 s are 66150 frames. The slack of 1200 just covers one MP3 frame of 1152.
        EXPECT_NEAR(double(PeerFrames(path, c.channels)), 66150, 1200); // an MP3 frame of slack
        // With the finished file removed the folder must be empty, which shows that no temporary
        // file stayed. It also gives the next case a clean start.
        std::filesystem::remove(path);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST_F(AudioFileTest, FailingCallsThrowTheirCode)
{
    CAudioFilePtr reader;
    reader.CreateInstance();
    try {
        reader.OpenRead(dir.file("missing.mp3"), 0, 1);
        // Reached only if OpenRead returns without throwing.
        FAIL() << "no error";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), static_cast<HRESULT>(0x80040301)); // the code -1
    }
    // The exception carries a general code for the failed call; the reason is still to be asked of
    // the object afterwards.
    EXPECT_EQ(reader.LastError(), kAudioFileCannotOpen);
    EXPECT_THROW(reader.Divisor(), ComError);
    EXPECT_THROW(reader.SelectWmaProfile(51), ComError);
    // The refused profile 51 leaves the object usable, and the name shows that profile 50 took
    // effect.
    reader.SelectWmaProfile(50);
    EXPECT_EQ(reader.FormatName(), "Windows Media Audio 2, 8000 Hz, 24 kbit/s, mono");
    // LAME is the encoder until another is chosen. An unknown number is refused with an exception.
    EXPECT_EQ(reader.Mp3Encoder(), kMp3EncoderLame);
    reader.SetMp3Encoder(kMp3EncoderAcm);
    EXPECT_EQ(reader.Mp3Encoder(), kMp3EncoderAcm);
    EXPECT_THROW(reader.SetMp3Encoder(3), ComError);
}

} // namespace
