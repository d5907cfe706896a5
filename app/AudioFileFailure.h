// Why the program cannot take an audio file, as its lists of refused files
// say it: the reason of the audio-file component's reader for a file, and
// the list of files with their reasons.
#pragma once

#include <string>
#include <vector>

// A file and the string id of why it failed.
struct AudioFileFailure {
    std::string path;
    unsigned reason;
};

// The reason (a string id) for what is no file to read: a FIFO, a socket,
// a device.
constexpr unsigned kNotRegularFileReason = 2603;
// Whether something at the path is neither a file nor a folder (a FIFO, a
// socket, a device): told from its status, never opened.
bool IsSpecialFile(const std::string& path);
// Why the program cannot open the file at the path to read it (a string
// id), for every place that names such a file: what is no file (a FIFO, a
// socket, a device), else a file that is missing or may not be read.
unsigned UnopenableFileReason(const std::string& path);
// The reason (a string id) for an error of the reader: not audio, damaged,
// no codec to read it, or not readable at all.
unsigned AudioReadFailure(long error);
// The same for the reader's error on opening the file at the path (which
// names why a file it could not open is not read).
unsigned AudioOpenFailure(long error, const std::string& path);
// 0 when the reader opens the file, else the reason it does not.
unsigned AudioFileReadFailure(const std::string& path);
// The header (a string id), then a line "name: reason" a file.
std::string AudioFailureReport(unsigned header, const std::vector<AudioFileFailure>& failures);
// The reasons' texts, for every form that lists refused files.
void RegisterAudioFileFailureStrings();
