// The file list of a drag as the desktop carries it: "text/uri-list", one
// file URI per line (CR LF), names percent-encoded byte by byte.
#pragma once

#include <string>
#include <vector>

namespace ui {

// "file://" and the absolute path with every byte outside the path's safe
// characters percent-encoded (as GLib's g_filename_to_uri does).
std::string FileUriFromPath(const std::string& path);
// The local path of a "file:" URI (empty host or "localhost"); "" for any
// other URI, a bad escape, or an escaped zero byte or "/".
std::string PathFromFileUri(const std::string& uri);

std::string EncodeUriList(const std::vector<std::string>& paths);
// One entry per URI line, in order ("" where the URI names no local file);
// comment lines ("#...") and empty lines are skipped.
std::vector<std::string> DecodeUriList(const std::string& text);

} // namespace ui
