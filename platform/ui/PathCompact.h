// Shortening a path to a pixel width with an ellipsis, as the desktop's
// shell does for paths shown in a narrow place.
#pragma once

#include "platform/ui/Messages.h"

#include <functional>
#include <string>

// The path itself when it fits; else the first part, "..." and as many of
// the last parts as fit ("C:\...\dir\file.txt"); else "...\" and the last
// part cut with "..." at its end; never wider than width unless even "..."
// is. measure gives a text's width in pixels.
std::string CompactPath(const std::string& path, int width, const std::function<int(const std::string&)>& measure);
// The same with the DC's font, in place (the buffer must hold the path);
// FALSE when there is nothing to measure with.
BOOL PathCompactPath(HDC hdc, char* path, UINT width);
