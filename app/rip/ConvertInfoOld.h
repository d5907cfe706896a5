// What a ripping source holds: its titles with their chapters (an audio
// CD's tracks) and audio streams, and for an audio CD the names found in
// the CDDB database. Times are in 100-ns units.
#pragma once

#include "platform/dshow/DShowTypes.h"
#include "platform/filters/DiscSourceInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

struct ConvertChapterInfo {
    int64_t start = 0;
    int64_t end = 0; // the chapter's duration: times count from the chapter's own start
    std::string name;
};

struct ConvertTitleInfo {
    std::vector<DiscAudioRecord> audioStreams;
    // One display text per listed stream, or the single "---" when none is listed.
    std::vector<std::string> streamNames;
    std::vector<int32_t> streamIds;
    int64_t start = 0;
    int64_t end = 0;
    int64_t duration = 0;
    std::vector<ConvertChapterInfo> chapters;
};

struct CConvertInfoOld {
    explicit CConvertInfoOld(const std::string& path) : sourcePath(path) {}

    std::string sourcePath;
    BYTE named = 0;
    std::string artist;
    std::string album;
    std::string comment; // the CDDB genre
    int32_t year = 1900;
    std::vector<ConvertTitleInfo> titles;
    GUID sourceKind = GUID_NULL;
};
