// The audio-file object: one reader or one writer at a time, the format
// set for the next file and the last error.
#include "platform/audiofile/AudioFile.h"

#include "platform/audiofile/AudioFileEncoder.h"
#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/AudioFileReader.h"
#include "platform/audiofile/LameMp3Writer.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/DispatchObject.h"
#include "platform/com/HandOut.h"
#include "platform/win/WideText.h"

#include <vector>

namespace {

using namespace audiofile;

// Frames in a unit of the total: the divisor is channels times this.
constexpr LONG kFramesPerUnit = 100;

// The HRESULT of an error code: an interface error numbered by the code.
HRESULT ResultOf(long code)
{
    // The code is negated before it is merged in: -3 becomes 0x80040303.
    return code == kAudioFileOk ? S_OK : static_cast<HRESULT>(0x80040300u | unsigned(-code));
}

// Reader and writer are separate members, and OpenRead and Create both call Close before they open
// anything. The format, the tags and the conversion switch belong to the object and outlast a
// file. Methods that end in Fail record their outcome, success included, so a caller must ask for
// the last error before making another such call.
class CAudioFile : public CDispatchObject<IAudioFile> {
public:
    CAudioFile() : CDispatchObject<IAudioFile>(IID_IAudioFile) {}
    ~CAudioFile() override { Close(); }

    HRESULT OpenRead(const WCHAR* path, LONG, LONG flags) override
    {
        // Runs before the path is checked, so a null path also closes the current file. The error
        // reported is that of this call.
        Close();
        if (!path)
            return Fail(kAudioFileBadArgument);
        return Fail(m_reader.Open(ToNarrowText(path), (flags & kAudioFileReadOnAllCores) != 0));
    }

    HRESULT Close() override
    {
        m_reader.Close();
        // The result is the writer's, as finishing a written file is the step whose failure the
        // caller must hear of.
        return Fail(m_writer.Close());
    }

    HRESULT AbandonFile() override
    {
        // Called for its effect on the last error alone. Having nothing to discard is reported as
        // S_FALSE, which is not a failure.
        Fail(kAudioFileOk);
        return m_writer.Discard() ? S_OK : S_FALSE;
    }

    HRESULT Create(const WCHAR* path, LONG flags) override
    {
        Close();
        if (!path)
            return Fail(kAudioFileBadArgument);
        std::string file = ToNarrowText(path);
        FileFormat format = m_format;
        // A format chosen through one of the setters wins over the file name's extension. Working
        // on a copy leaves m_format untouched, so the extension of one file does not decide the
        // format of the next.
        if (!m_formatSet && !FormatOfExtension(file, &format))
            return Fail(kAudioFileNoCodec);
        // The tags are handed to the writer here and nowhere else in this class, so put_Tag
        // belongs before Create.
        long error = m_writer.Create(file, format, m_tags, (flags & kAudioFileCreateRecording) != 0);
        // Recorded on success alone; Current and SetTransferFormat consult it while the writer is
        // open.
        if (!error)
            m_written = format;
        return Fail(error);
    }

    HRESULT WriteSamples(SAFEARRAY** samples) override
    {
        if (!samples || !*samples)
            return Fail(kAudioFileBadArgument);
        // The caller has to pass a one-dimensional array of 16-bit samples: the data is read as
        // such and its length comes from the first bound.
        const SAFEARRAY* array = *samples;
        return Fail(m_writer.Write(static_cast<const int16_t*>(array->pvData), array->rgsabound[0].cElements));
    }

    HRESULT ReadSamples(LONG count, SAFEARRAY** samples) override
    {
        if (!samples || count < 0)
            return Fail(kAudioFileBadArgument);
        std::span<const int16_t> read;
        if (long error = m_reader.Read(std::size_t(count), &read))
            return Fail(error);
        // Set directly because the returned HRESULT comes from handing out the array and not from
        // an error code.
        m_lastError = kAudioFileOk;
        return HandOutSamples(read.begin(), read.end(), samples);
    }

    HRESULT get_Tag(LONG field, WCHAR** text) override
    {
        if (!text)
            return E_POINTER;
        if (field < 0 || field >= kAudioTagCount)
            return Fail(kAudioFileBadArgument);
        // Reads the tags of the file open for reading. Texts stored with put_Tag are kept apart
        // for files to be written and do not show up here.
        if (!m_reader.IsOpen())
            return Fail(kAudioFileNotOpen);
        Fail(kAudioFileOk);
        return HandOutText(m_reader.Tags().Get(TagField(field)), text);
    }

    HRESULT put_Tag(LONG field, const WCHAR* text) override
    {
        if (field < 0 || field >= kAudioTagCount)
            return Fail(kAudioFileBadArgument);
        // A null text stores an empty string and so clears the field.
        m_tags.Set(TagField(field), text ? ToNarrowText(text) : std::string());
        return Fail(kAudioFileOk);
    }

    HRESULT IsMp3FormatPossible(LONG rate, LONG kbits, LONG channels, VARIANT_BOOL* possible) override
    {
        // Rates arrive in kilobits and are kept in bits per second: 128 becomes 128000. The format
        // set for the next file is not touched.
        return Answer(FileFormat{Container::Mp3, int(rate), int(channels), kbits * 1000L, 0, 0, false}, possible);
    }

    HRESULT IsOggFormatPossible(LONG rate, LONG channels, LONG kbits, LONG minimum, LONG maximum,
                                VARIANT_BOOL* possible) override
    {
        FileFormat format{Container::Ogg, int(rate), int(channels), kbits * 1000L, minimum * 1000L, maximum * 1000L,
                          false};
        return Answer(format, possible);
    }

    HRESULT SetTransferFormat(LONG rate, LONG channels) override
    {
        if (m_reader.IsOpen()) // reading converts anyway
            return Fail(m_reader.SetTransferFormat(int(rate), int(channels)));
        if (!m_writer.IsOpen())
            return Fail(kAudioFileNotOpen);
        // While writing, samples that differ from the file's format need put_ConvertFormat first.
        // For a 44100 Hz stereo file, 22050 Hz mono is refused without it.
        if (!m_convert && (rate != m_written.rate || channels != m_written.channels))
            return Fail(kAudioFileBadArgument);
        return Fail(m_writer.SetTransferFormat(int(rate), int(channels)));
    }

    HRESULT ClearFormat() override
    {
        // Just the mark is cleared: Create goes by the extension again, while the getters still
        // report the old values of m_format.
        m_formatSet = false;
        return Fail(kAudioFileOk);
    }

    HRESULT SetWavFormat(LONG rate, LONG channels, LONG bits) override
    {
        if (bits != 16)
            return Fail(kAudioFileBadArgument);
        return SetFormat({Container::Wav, int(rate), int(channels), 0, 0, 0, false});
    }

    HRESULT SetMp2Format(LONG rate, LONG kbits, LONG channels) override
    {
        // A channel count of 3 stands for joint stereo. It is stored as 2 channels with a flag,
        // since SetFormat refuses more than 2.
        bool joint = channels == 3;
        return SetFormat({Container::Mp2, int(rate), joint ? 2 : int(channels), kbits * 1000L, 0, 0, joint});
    }

    HRESULT SetMp3Format(LONG rate, LONG kbits, LONG channels) override
    {
        return SetFormat({Container::Mp3, int(rate), int(channels), kbits * 1000L, 0, 0, false});
    }

    HRESULT SetOggFormat(LONG rate, LONG channels, LONG kbits, LONG minimum, LONG maximum, LONG mode) override
    {
        // -1 is the one mode accepted; limits of 0 pass.
        if (mode != -1 || minimum < 0 || maximum < 0)
            return Fail(kAudioFileBadArgument);
        return SetFormat({Container::Ogg, int(rate), int(channels), kbits * 1000L, minimum * 1000L, maximum * 1000L,
                          false});
    }

    HRESULT SelectWmaProfile(LONG profile) override
    {
        // Profiles count from 1, and the range is checked before the number reaches WmaProfile.
        if (profile < 1 || profile > kWmaProfileCount)
            return Fail(kAudioFileBadArgument);
        return SetFormat(WmaProfile(int(profile)));
    }

    HRESULT get_Total(LONG* total) override
    {
        // Rounded up so that a last partial unit counts: 1050 frames are 11 units. The argument is
        // computed before Report checks for an open file, so Frames has to be callable on a closed
        // reader.
        return Report(total, LONG((m_reader.Frames() + kFramesPerUnit - 1) / kFramesPerUnit));
    }

    HRESULT get_Divisor(LONG* divisor) override
    {
        // Stereo gives 200. Total times divisor is a number of samples, which the rounding can put
        // above the true one: 11 * 200 is 2200 for 2100 samples.
        return Report(divisor, LONG(m_reader.Channels() * kFramesPerUnit));
    }

    HRESULT get_FormatName(WCHAR** name) override
    {
        return HandOutText(m_reader.IsOpen() ? m_reader.FormatName() : FormatName(Current()), name);
    }

    HRESULT get_LastError(LONG* error) override
    {
        // Does not go through Fail, which would replace the very error being asked for.
        if (!error)
            return E_POINTER;
        *error = m_lastError;
        return S_OK;
    }

    HRESULT get_Channels(LONG* channels) override
    {
        // The file being read comes first, then the one being written, then the format set for the
        // next.
        return Give(channels, m_reader.IsOpen() ? m_reader.Channels() : Current().channels);
    }

    HRESULT get_SampleRate(LONG* rate) override
    {
        return Give(rate, m_reader.IsOpen() ? m_reader.Rate() : Current().rate);
    }

    HRESULT put_ConvertFormat(VARIANT_BOOL on) override
    {
        m_convert = on != VARIANT_FALSE;
        return Fail(kAudioFileOk);
    }

    HRESULT get_Mp3Encoder(LONG* choice) override { return Give(choice, m_mp3Encoder); }

    HRESULT put_Mp3Encoder(LONG choice) override
    {
        if (choice != kMp3EncoderAcm && choice != kMp3EncoderLame)
            return Fail(kAudioFileBadArgument);
        m_mp3Encoder = choice;
        return Fail(kAudioFileOk);
    }

private:
    // Keeps the code as the last error and returns its HRESULT.
    HRESULT Fail(long code)
    {
        // Success passes through here as well and so clears an earlier error.
        m_lastError = code;
        return ResultOf(code);
    }

    HRESULT SetFormat(const FileFormat& format)
    {
        // A refused format leaves the previous one in force. A bit rate of 0 is allowed, as WAV is
        // set with it.
        if (format.rate <= 0 || format.channels < 1 || format.channels > 2 || format.bitRate < 0)
            return Fail(kAudioFileBadArgument);
        m_format = format;
        m_formatSet = true;
        return Fail(kAudioFileOk);
    }

    // The format of the file being written, else the one set.
    const FileFormat& Current() const { return m_writer.IsOpen() ? m_written : m_format; }

    HRESULT Answer(const FileFormat& format, VARIANT_BOOL* possible)
    {
        if (!possible)
            return E_POINTER;
        *possible = AudioFileEncoder::CanEncode(format) ? VARIANT_TRUE : VARIANT_FALSE;
        return Fail(kAudioFileOk);
    }

    HRESULT Give(LONG* out, LONG value)
    {
        // Unlike Report, this needs no open file and leaves the last error alone.
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }

    // A value of the file being read.
    HRESULT Report(LONG* out, LONG value)
    {
        if (!out)
            return E_POINTER;
        // The caller's variable stays unwritten in this case.
        if (!m_reader.IsOpen())
            return Fail(kAudioFileNotOpen);
        *out = value;
        return Fail(kAudioFileOk);
    }

    AudioFileReader m_reader;
    AudioFileEncoder m_writer;
    FileFormat m_format;
    bool m_formatSet = false;
    // Meaningful while the writer is open; it keeps its old value after Close.
    FileFormat m_written;
    AudioTags m_tags;
    bool m_convert = false;
    LONG m_mp3Encoder = kMp3EncoderLame;
    long m_lastError = kAudioFileOk;
};

} // namespace

namespace audiofile {

void RegisterAudioFile()
{
    // Has to run before an object is requested by CLSID_AudioFile; it registers the function that
    // creates one and creates none itself.
    com::RegisterClass(CLSID_AudioFile, &CreateDispatchObject<CAudioFile>);
}

void HideMp3Encoder(bool hidden)
{
    SetMp3EncoderHidden(hidden);
}

} // namespace audiofile
