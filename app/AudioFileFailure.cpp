/*
 * Turns the ways an audio file can fail to open or read into string ids, and lists of such
 * failures into a report. Reader errors map straight to an id, except that a file which could not
 * be opened is looked up by its path to tell special files from unreadable ones.
 */
#include "app/AudioFileFailure.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/AudioFileReader.h"
#include "platform/win/StringTable.h"

#include <filesystem>

namespace {

constexpr unsigned kUnreadableReason = 2464;

} // namespace

bool IsSpecialFile(const std::string& path)
{
    // With the error code the status call does not throw; a missing or unreachable path counts as
    // not existing and gives false.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

unsigned UnopenableFileReason(const std::string& path)
{
    return IsSpecialFile(path) ? kNotRegularFileReason : kUnreadableReason;
}

unsigned AudioReadFailure(long error)
{
    switch (error) {
    case kAudioFileBadData: return 2463;
    case kAudioFileDamaged: return 2465;
    case kAudioFileNoCodec: return 2466;
    default: return kUnreadableReason;
    }
}

unsigned AudioOpenFailure(long error, const std::string& path)
{
    return error == kAudioFileCannotOpen ? UnopenableFileReason(path) : AudioReadFailure(error);
}

unsigned AudioFileReadFailure(const std::string& path)
{
    audiofile::AudioFileReader reader;
    const long error = reader.Open(path);
    return error == kAudioFileOk ? 0 : AudioOpenFailure(error, path);
}

std::string AudioFailureReport(unsigned header, const std::vector<AudioFileFailure>& failures)
{
    std::string report = LoadStringResource(header);
    // A damaged "/music/a.wav" adds the line "a.wav: el fichero está dañado". Without failures the
    // report is the header alone.
    for (const AudioFileFailure& failure : failures)
        report += "\n" + std::filesystem::path(failure.path).filename().string() + ": " +
                  LoadStringResource(failure.reason);
    return report;
}

void RegisterAudioFileFailureStrings()
{
    RegisterStringTable({
        {2463, "no es un fichero de audio"},
        {kUnreadableReason, "no se puede leer (no existe o no hay permiso para leerlo)"},
        {2465, "el fichero está dañado"},
        {2466, "no hay un codec que pueda leerlo"},
        {kNotRegularFileReason, "no es un fichero (es una FIFO, un socket o un dispositivo)"},
    });
}
