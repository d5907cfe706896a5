/*
 * Supplies the converter's combo choices and the rules that turn a drop into a file list and a
 * source path into a free result path. The tables are function-local statics, built on first use
 * and handed out by reference. Nothing else is remembered between calls, but the drop and
 * destination functions do touch the disk, and ConvertDestination may create the target folder.
 */
#include "app/audio/ConvertFormTables.h"

#include "platform/audiofile/AudioFile.h"
#include "vrx/VRXFileTool.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which
    // accented letters have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

const std::array<ConvertChoice, 10>& ConvertSampleRates()
{
    static const std::array<ConvertChoice, 10> rates{{{2195, 48000},
                                                      {2194, 44100},
                                                      {2193, 32000},
                                                      {2192, 24000},
                                                      {2191, 22050},
                                                      {2190, 16000},
                                                      {2189, 12000},
                                                      {2188, 11025},
                                                      {2187, 8000},
                                                      {2186, 6000}}};
    return rates;
}

const std::array<ConvertChoice, 19>& ConvertBitRates()
{
    static const std::array<ConvertChoice, 19> rates{{{2215, 350}, {2214, 320}, {2213, 256}, {2212, 224}, {2211, 192},
                                                      {2210, 160}, {2209, 128}, {2208, 112}, {2207, 96},  {2206, 80},
                                                      {2205, 64},  {2204, 56},  {2203, 48},  {2202, 40},  {2201, 32},
                                                      {2200, 24},  {2199, 16},  {2198, 8},   {2022, 0}}};
    return rates;
}

const char* ConvertExtension(int format)
{
    // Indexed by ConvertFormat, so the order must follow the enum's values.
    static const char* const extensions[] = {".mp2", ".mp3", ".ogg", ".wav", ".wma"};
    return format >= 0 && format <= kConvertWma ? extensions[format] : "";
}

bool AcceptsDroppedFile(const std::string& filterText, const std::string& path)
{
    const std::string extension = Lower(std::filesystem::path(path).extension().string());
    // "Song.MP3" gives ".mp3", which is found in a filter text such as "*.mp3;*.wav".
    return !extension.empty() && Lower(filterText).find(extension) != std::string::npos;
}

std::vector<std::string> DroppedAudioFiles(const std::string& filterText, const std::vector<std::string>& dropped)
{
    std::vector<std::string> files;
    for (const std::string& path : dropped) {
        std::error_code error;
        // A path that cannot be examined counts as no folder and is passed on as a file.
        if (!std::filesystem::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> inside;
        // A folder that cannot be opened yields no entries, and subfolders are not entered.
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            if (entry.is_regular_file(error) && AcceptsDroppedFile(filterText, entry.path().string()))
                inside.push_back(entry.path().string());
        std::sort(inside.begin(), inside.end());
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

std::string ConvertDestination(const std::string& source, const std::string& folder, bool saveInSource, int format)
{
    std::string destination = source;
    if (!saveInSource) {
        CreateFolderPath(folder);
        CVRXFileTool::ChangeFolder(destination, folder);
    }
    // The new extension goes on before the search for a free name, because the finished name is
    // what must be free: "a.flac" becomes "a", then "a.mp3", and is then tested.
    CVRXFileTool::RemoveExtension(destination);
    destination += ConvertExtension(format);
    if (FAILED(CVRXFileTool::MakeUniqueFileName(destination, FALSE, 1000, "(%d)")))
        return {};
    return destination;
}

// The result is never 0, which callers rely on, as 0 means success to them.
unsigned ConvertWriteFailure(long error)
{
    switch (error) {
    case kAudioFileNoCodec: return 2469;
    case kAudioFileWriteFailed: return 2468;
    default: return 2467;
    }
}
