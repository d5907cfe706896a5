#include "app/AudioFileFailure.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/AudioFileReader.h"
#include "platform/win/StringTable.h"

#include <filesystem>

unsigned AudioReadFailure(long error)
{
    switch (error) {
    case kAudioFileBadData: return 2463;
    case kAudioFileDamaged: return 2465;
    case kAudioFileNoCodec: return 2466;
    default: return 2464;
    }
}

unsigned AudioFileReadFailure(const std::string& path)
{
    audiofile::AudioFileReader reader;
    const long error = reader.Open(path);
    return error == kAudioFileOk ? 0 : AudioReadFailure(error);
}

std::string AudioFailureReport(unsigned header, const std::vector<AudioFileFailure>& failures)
{
    std::string report = LoadStringResource(header);
    for (const AudioFileFailure& failure : failures)
        report += "\n" + std::filesystem::path(failure.path).filename().string() + ": " +
                  LoadStringResource(failure.reason);
    return report;
}

void RegisterAudioFileFailureStrings()
{
    RegisterStringTable({
        {2463, "no es un fichero de audio"},
        {2464, "no se puede leer (no existe o no hay permiso para leerlo)"},
        {2465, "el fichero está dañado"},
        {2466, "no hay un codec que pueda leerlo"},
        {kNotRegularFileReason, "no es un fichero (es una FIFO, un socket o un dispositivo)"},
    });
}
