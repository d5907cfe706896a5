/*
 * Picks a codec by a file name's extension and moves 16-bit samples between that codec and the
 * caller's callbacks. Loading pushes blocks into a sink; saving pulls them from a source until it
 * returns 0. SaveAudio has the chosen codec write to a temporary name and then places the result
 * over the target. The audio-file component's failures arrive as ComError and leave as FileError,
 * while exceptions thrown by a sink or a progress callback pass through with their type unchanged.
 */
#include "platform/audiocontrols/AudioEditorFiles.h"

#include "platform/audiocontrols/G726Codec.h"
#include "platform/audiocontrols/PcmConverter.h"
#include "platform/audiocontrols/SndfileCodec.h"
#include "platform/audiofile/AudioFilePtr.h"
#include "platform/win/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace audioeditor {

namespace {

enum class Layer { None, Component, G726, Vox, Raw };

// The default value, with no layer and not writable, stands for an unsupported file, so KindOf
// needs no separate failure result.
struct Kind {
    Layer layer = Layer::None;
    int codeSize = 0; // G.726
    bool writable = false;
};

std::string Extension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes of non-ASCII names can have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Names are compared in lower case with the dot, so "Song.MP3" matches ".mp3". An .avi file can be
// read but not saved, and .cda gets the same answer as an unknown extension.
Kind KindOf(const std::string& path)
{
    static const std::array<std::pair<const char*, Kind>, 14> kinds{{
        {".mp3", {Layer::Component, 0, true}},  {".mp2", {Layer::Component, 0, true}},
        {".mpeg", {Layer::Component, 0, true}}, {".ogg", {Layer::Component, 0, true}},
        {".wma", {Layer::Component, 0, true}},  {".wav", {Layer::Component, 0, true}},
        {".avi", {Layer::Component, 0, false}}, {".g721", {Layer::G726, 4, true}},
        {".g723", {Layer::G726, 3, true}},      {".g726", {Layer::G726, 4, true}},
        {".vox", {Layer::Vox, 0, true}},        {".raw", {Layer::Raw, 0, true}},
        {".pcm", {Layer::Raw, 0, true}},        {".cda", {Layer::None, 0, false}},
    }};
    const std::string ext = Extension(path);
    for (const auto& [name, kind] : kinds)
        if (ext == name)
            return kind;
    return {};
}

FileError NotSupported(const std::string& path)
{
    return FileError(kErrorNotSupported, path + ": not a format of the editor");
}

// The component's code for a call that threw.
FileError ComponentError(CAudioFilePtr& file, const std::string& path)
{
    // Asking for the code can throw too. That second exception is swallowed and the default
    // stands, as it does for a code of 0, which would otherwise read as success.
    long code = kErrorCannotOpen;
    try {
        code = file.LastError();
    } catch (const ComError&) {
    }
    return FileError(code ? code : kErrorCannotOpen, path + ": the audio-file component failed");
}

CAudioFilePtr MakeComponent()
{
    // Registration comes first so that CreateInstance can find the class.
    audiofile::RegisterAudioFile();
    CAudioFilePtr file;
    try {
        file.CreateInstance();
    } catch (const ComError&) {
        throw FileError(kErrorNoCodec, "the audio-file component cannot be made");
    }
    return file;
}

AudioContent LoadThroughComponent(const std::string& path, const Progress& progress, const SampleSink& sink)
{
    CAudioFilePtr file = MakeComponent();
    AudioContent content;
    try {
        file.OpenRead(path, 0, kAudioFileReadOnAllCores);
        content.rate = int(file.SampleRate());
        content.channels = int(file.Channels());
        // Asks for the file's own rate and channel count, so the samples match what content
        // reports to the caller.
        file.SetTransferFormat(content.rate, content.channels);
        content.formatName = file.FormatName();
        for (LONG field = 0; field < kAudioTagCount; ++field)
            content.tags.Set(audiofile::TagField(field), file.Tag(field));
        const long total = std::max(1L, long(file.Total()));
        const long divisor = std::max(1L, long(file.Divisor()));
        long read = 0;
        for (;;) {
            // Reads one second at a time: 44100 Hz stereo asks for 88200 samples. An empty block
            // marks the end, and it still reaches the sink, with a count of 0, before the loop
            // stops.
            SAFEARRAY* block = file.ReadSamples(content.rate * content.channels);
            const std::size_t count = block->rgsabound[0].cElements;
            // The sink may throw, for example when memory runs out, so the block is freed on that
            // path too.
            try {
                sink(static_cast<const int16_t*>(block->pvData), count);
            } catch (...) {
                SafeArrayDestroy(block);
                throw;
            }
            SafeArrayDestroy(block);
            if (!count)
                break;
            read += long(count);
            // The divisor brings the sample count to the unit of the total: 88200 read with a
            // divisor of 1000 and a total of 176 gives 88 * 100 / 176, or 50. Both values are at
            // least 1, which rules out a division by zero, and the result is capped at 100 in case
            // the total was too low.
            progress(int(std::min(100L, read / divisor * 100 / total)));
        }
        file.Close();
        // A file that opens but yields nothing counts as bad data, so the caller does not take it
        // for an empty recording.
        if (!read)
            throw FileError(kErrorBadData, path + ": no samples");
    } catch (const ComError&) {
        throw ComponentError(file, path);
    }
    return content;
}

// The WMA profile of 44.1 kHz stereo with the bit rate nearest at or below
// the quality in kbit/s (docs/audio-editor.md).
LONG WmaProfile(int kbits)
{
    // Must stay in descending order, because the first rate not above the request wins and its
    // index is added to 11. A request of 128 gives 15, 100 falls to 96 and gives 16, and anything
    // below 48 gets the last profile, 19.
    static constexpr std::array<int, 9> rates{320, 256, 192, 160, 128, 96, 80, 64, 48};
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] <= kbits)
            return LONG(11 + i);
    return LONG(11 + rates.size() - 1);
}

void SetComponentFormat(CAudioFilePtr& file, const std::string& ext, const OutputSettings& settings)
{
    // Extensions without a branch below, such as .mp3 and .ogg, keep the cleared state and take
    // nothing from the settings. An .mpeg file gets fixed values.
    file.ClearFormat();
    if (ext == ".wav")
        file.SetWavFormat(settings.pcm.rate, settings.pcm.channels, settings.pcm.bits);
    else if (ext == ".wma")
        file.SelectWmaProfile(WmaProfile(settings.wmaKbits));
    else if (ext == ".mpeg")
        file.SetMp2Format(44100, 192, 2);
}

std::string SaveThroughComponent(const std::string& path, int rate, int channels, const SampleSource& source,
                                 const audiofile::AudioTags& tags, const OutputSettings& settings,
                                 const Progress& progress)
{
    CAudioFilePtr file = MakeComponent();
    try {
        // The format is chosen from the path's extension, which works for a temporary name because
        // SavingName keeps the target's extension.
        SetComponentFormat(file, Extension(path), settings);
        for (LONG field = 0; field < kAudioTagCount; ++field)
            file.SetTag(field, tags.Get(audiofile::TagField(field)));
        file.SetConvertFormat(true);
        file.Create(path, 0);
        file.SetTransferFormat(rate, channels);
        // Holds one second of whole frames, so a block never splits a frame between channels.
        std::vector<int16_t> block(std::size_t(rate) * std::size_t(channels));
        std::size_t done = 0;
        while (const std::size_t count = source.read(block.data(), block.size())) {
            SAFEARRAY* array = nullptr;
            // Each block is copied into a new SAFEARRAY that this loop owns; it is destroyed after
            // the write, whether that succeeds or throws ComError.
            CheckCall(HandOutSamples(block.begin(), block.begin() + long(count), &array));
            try {
                file.WriteSamples(&array);
            } catch (const ComError&) {
                SafeArrayDestroy(array);
                throw;
            }
            SafeArrayDestroy(array);
            done += count;
            // Both counts are in samples: 44100 done of 176400 gives 25. An empty source never
            // enters the loop.
            progress(int(std::min(source.total, done) * 100 / std::max<std::size_t>(source.total, 1)));
        }
        std::string name = file.FormatName();
        file.Close();
        return name;
    } catch (const ComError&) {
        throw ComponentError(file, path);
    }
}

std::string SaveHeaderless(const std::string& path, const HeaderlessFormat& format, int rate, int channels,
                           const SampleSource& source, const Progress& progress)
{
    // Converted to the format's rate and channels before writing, since a file without a header
    // cannot say that its samples differ.
    WriteSndfile(path, format, PcmConverter::Converted(source, rate, channels, format.rate, format.channels),
                 progress);
    return format.name;
}

std::string SaveByKind(const std::string& path, const Kind& kind, int rate, int channels, const SampleSource& source,
                       const audiofile::AudioTags& tags, const OutputSettings& settings, const Progress& progress)
{
    switch (kind.layer) {
    case Layer::Component:
        return SaveThroughComponent(path, rate, channels, source, tags, settings, progress);
    case Layer::G726:
        WriteG726(path, kind.codeSize, PcmConverter::Converted(source, rate, channels, kG726Rate, 1), progress);
        return G726FormatName(kind.codeSize);
    case Layer::Vox:
        return SaveHeaderless(path, VoxFormat(), rate, channels, source, progress);
    case Layer::Raw:
        return SaveHeaderless(path, RawFormat(settings.pcm), rate, channels, source, progress);
    case Layer::None:
        break;
    }
    // Reached for Layer::None, as the other cases return.
    throw NotSupported(path);
}

// The process's umask, read without setting it: setting it, even for a
// moment, would give files that other threads create meanwhile its mode.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// The failure of a save whose file cannot be noted: no save runs un-noted.
FileError UnnotedSave(const std::string& path, int error)
{
    return FileError(kErrorWriteFailed, "cannot note the save of " + path + " as unfinished: " + std::strerror(error));
}

// A name in the target's folder that no other file has, ending in the
// target's extension: a file made empty there and noted, so that the start
// after a save killed midway removes it (or, when no note can be written,
// none is left and the save fails).
std::string SavingName(const std::string& path, CUnfinishedFile& note)
{
    const std::filesystem::path target(path);
    const std::string extension = target.extension().string();
    // For "song.wav" the pattern is ".song-XXXXXX.wav". mkstemps replaces the six X's and needs
    // the suffix length, here 4, to find them.
    std::string pattern = (target.parent_path() / ("." + target.stem().string() + "-XXXXXX" + extension)).string();
    const int fd = ::mkstemps(pattern.data(), int(extension.size()));
    if (fd < 0)
        throw FileError(kErrorWriteFailed, "cannot write in the folder of " + path);
    // The saved file gets the mode a new file gets, not the private one.
    ::fchmod(fd, 0666 & ~CurrentUmask());
    // Noted while the descriptor is still open. The mode set before it is 0666 without the umask
    // bits, so 0644 for a umask of 022.
    const bool noted = note.Note(pattern, fd);
    // Saved at once, because close and unlink may overwrite errno before the message is built.
    const int error = errno;
    ::close(fd);
    if (!noted) {
        ::unlink(pattern.c_str());
        throw UnnotedSave(path, error);
    }
    return pattern;
}

// The message with the temporary name put back as the user's.
std::string ReplacedPath(std::string text, const std::string& temp, const std::string& path)
{
    // The search resumes after the inserted path, so a path that itself contains the temporary
    // name cannot make the loop run forever.
    for (std::size_t at = text.find(temp); at != std::string::npos; at = text.find(temp, at + path.size()))
        text.replace(at, temp.size(), path);
    return text;
}

} // namespace

AudioContent LoadAudio(const std::string& path, const OutputSettings& settings, const Progress& progress,
                       const SampleSink& sink)
{
    // The extension alone decides; the file's contents are not looked at here. The settings matter
    // just for raw PCM, whose rate, channels and bits cannot be read from the file.
    const Kind kind = KindOf(path);
    switch (kind.layer) {
    case Layer::Component:
        return LoadThroughComponent(path, progress, sink);
    case Layer::G726:
        return ReadG726(path, kind.codeSize, progress, sink);
    case Layer::Vox:
        return ReadSndfile(path, VoxFormat(), progress, sink);
    case Layer::Raw:
        return ReadSndfile(path, RawFormat(settings.pcm), progress, sink);
    case Layer::None:
        break;
    }
    throw NotSupported(path);
}

std::string SaveAudio(const std::string& path, int rate, int channels, const SampleSource& source,
                      const audiofile::AudioTags& tags, const OutputSettings& settings, const Progress& progress)
{
    const Kind kind = KindOf(path);
    // Checked before a temporary file is made, so a refused save leaves nothing in the folder.
    if (!kind.writable)
        throw NotSupported(path);
    // Written beside the target under a name of its own, with the target's
    // extension (it picks the format), and put in its place by the atomic
    // writer once complete: a save that fails midway leaves the old file as
    // it was.
    CUnfinishedFile note;
    // From here on a file exists under this name, so both handlers below remove it.
    const std::string temp = SavingName(path, note);
    // Taking an error code keeps remove from throwing and hiding the failure that led to it.
    std::error_code ignored;
    try {
        // The kind comes from the user's path, but the codec is given the temporary one, so its
        // error messages name a file the user has never seen.
        std::string name = SaveByKind(temp, kind, rate, channels, source, tags, settings, progress);
        // The writer put its own file in place of the empty one.
        if (!note.Note(temp))
            throw UnnotedSave(path, errno);
        if (!CAtomicFile::Place(temp, path))
            throw FileError(kErrorWriteFailed, "cannot replace " + path + ": " + std::strerror(errno));
        // Reported after the file is in place, whatever percentage the codec reached last.
        progress(100);
        return name;
    } catch (const FileError& e) {
        std::filesystem::remove(temp, ignored);
        // The code is kept and the message is rebuilt with the user's path. Other exceptions, such
        // as bad_alloc, are rethrown as they are, so the caller can still tell them apart.
        throw FileError(e.Code(), ReplacedPath(e.what(), temp, path));
    } catch (...) {
        std::filesystem::remove(temp, ignored);
        throw;
    }
}

} // namespace audioeditor
