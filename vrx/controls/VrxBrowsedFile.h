// A file or folder collected in the browse dialog's lower list: its path,
// what it is, its size (for a folder the files directly in it, measured
// apart: unknown until then) and its last-write time (none for a folder),
// and the texts of its columns.
#pragma once

#include "vrx/VRXTime.h"

#include <string>

struct CVrxBrowsedFile {
    // Reads the path's facts, but for a folder's size; a size or time that
    // cannot be read is 0.
    static CVrxBrowsedFile FromPath(const std::string& path);

    // "*.*" for a folder, else the file's name.
    std::string NameText() const;
    // The folder of a file; a folder's own path.
    std::string FolderText() const;
    // The size in whole kilobytes; empty while unknown.
    std::string SizeText() const;
    // The modification time as the lists show it; empty for a folder or an
    // unknown time.
    std::string TimeText() const;

    std::string path;
    bool isFolder = false;
    ULONGLONG size = 0;
    bool sizeKnown = true;
    CVRXTime modified = 0;
};
