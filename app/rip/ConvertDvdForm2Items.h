// The rip form's tree as the form's parts share it: where a title group
// keeps its items and its description's tags, the profile section of the
// form's settings, and the texts its parts format. Included only by the
// form's own files.
#pragma once

#include "platform/ui/BCGProp.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTime.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ripform {

constexpr const char* kSection = "Settings";

// Item positions in a title group and in its description group.
enum : int { kPatternItem = 0, kSplitItem = 1, kStreamItem = 2, kDescriptionGroup = 3, kChapterGroup = 4 };
enum : int { kTitleTag = 0, kArtistTag = 1, kAlbumTag = 2, kYearTag = 3, kCommentTag = 4 };
enum : DWORD_PTR { kSplitKind = 1, kStreamKind = 2 };

template <typename... Args>
std::string Format(const std::string& pattern, Args... args)
{
    const int size = std::snprintf(nullptr, 0, pattern.c_str(), args...);
    std::string text(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), args...);
    text.resize(static_cast<std::size_t>(std::max(size, 0)));
    return text;
}

inline std::string Duration(int64_t span)
{
    std::string text;
    CVRXTime::FormatDurationString(text, CVRXTime(static_cast<LONGLONG>(span)), 3);
    return text;
}

// The title group's split: one file for the programme, or one per chapter.
inline bool IsProgramme(const CBCGProp& group)
{
    const CBCGProp* split = group.GetSubItem(kSplitItem);
    return split && split->GetValue() == LoadStringResource(IDS_RIP_SPLIT_BY_PROGRAMME);
}

inline bool IsByChapter(const CBCGProp& group)
{
    const CBCGProp* split = group.GetSubItem(kSplitItem);
    return split && split->GetValue() == LoadStringResource(IDS_RIP_SPLIT_BY_CHAPTER);
}

inline CBCGProp* ChapterGroupOf(const CBCGProp& group)
{
    return group.GetSubItem(kChapterGroup);
}

} // namespace ripform
