// Names of recording files: the file-name pattern ("%1" artist, "%2" title,
// "%3" album; "\" or "/" between folders) filled with cleaned title parts,
// always a path inside the recording folder.
#pragma once

#include <filesystem>
#include <string>

// Without "/", "\", "..", control characters and the blanks and dots at its
// ends, cut to the length limit at a character boundary.
std::string CleanNamePart(const std::string& part);

struct RecordingNameParts {
    std::string artist, title, album;
    std::string fallback; // used when the filled name cleans to nothing
};

// folder / filled pattern + extension; a name that exists already gets
// " (2)", " (3)"... Empty when no path inside the folder can be made.
std::filesystem::path MakeRecordingPath(const std::filesystem::path& folder, const std::string& pattern,
                                        const RecordingNameParts& parts, const std::string& extension);
