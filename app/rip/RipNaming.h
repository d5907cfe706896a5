// How the ripping form names its files: the four naming patterns (shown
// with "\" as the folder separator), the cleaning of the disc's texts
// before they fill a pattern, names made unique within a run, the final
// path under the destination, and the texts it reads from the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The string ids of the naming patterns, in pattern-index order.
constexpr unsigned kRipPatternIds[] = {131, 133, 135, 137};

// A disc or tag text fit to fill a pattern: "/", "\" and control
// characters become "_", and "." or ".." becomes empty.
std::string RipCleanText(const std::string& text);

// The pattern (one of the four texts) filled with cleaned texts and the
// number ("%02d"); "\" separates folders. Another text gives "".
std::string RipFillPattern(const std::string& pattern, const std::string& title, const std::string& artist,
                           const std::string& album, int number);

// The first of name, "name(2)", "name(3)", ... not among the used names;
// a non-empty result joins them.
std::string RipUniqueInRun(const std::string& name, std::vector<std::string>& used);

// The longest name a folder or file may have, in bytes.
constexpr std::size_t kRipNameMax = 255;

// The file's path: the name trimmed of blanks, "-" and "\" at both ends,
// "\\" collapsed, "\" made "/", under the destination (trailing "/"
// removed) with the extension; a folder or file name longer than
// kRipNameMax is shortened at a character boundary, the file keeping its
// extension, its "(n)" and room for the "(1000)" of a name taken on disk.
// Empty when it would not lie under the destination.
std::string RipOutputPath(const std::string& destination, const std::string& name, const std::string& extension);

// The stream id in a stream item's value "NAME (0xID)": the hexadecimal
// number between the last "(" and the last ")"; 0 when there is none.
int32_t RipStreamId(const std::string& value);

// Whether the path (or its nearest existing parent) lies on a read-only
// file system or a mounted optical disc.
bool RipIsOnReadOnlyMedium(const std::string& path);

// The path the engine reads a segment from, which its errors name: for a
// DVD the source with "/VIDEO_TS" appended unless it ends in it, for a CD
// its drive or image as it is (trailing "/" removed from both).
std::string RipSegmentSourcePath(const std::string& source, bool dvd);
// The name of the folder that holds the DVD files, in lower case.
std::string RipFolderLabel(const std::string& segmentSourcePath);
