/*
 * Looks a path up on disk once, in FromPath, and builds the column texts from the stored values
 * when they are asked for.
 */
#include "vrx/controls/VrxBrowsedFile.h"

#include "platform/win/LocaleInfo.h"
#include "vrx/VRXFileTool.h"

#include <filesystem>

namespace {

constexpr DWORD kTimeFlags = 43;

} // namespace

CVrxBrowsedFile CVrxBrowsedFile::FromPath(const std::string& path)
{
    CVrxBrowsedFile file;
    file.path = path;
    // With an error_code the check does not throw: a path that is missing or unreadable counts as
    // a file, not a folder.
    std::error_code error;
    file.isFolder = std::filesystem::is_directory(path, error);
    // A folder starts with its size unknown, so SizeText stays empty until a measured size is
    // filled in.
    file.sizeKnown = !file.isFolder;
    if (!file.isFolder) {
        file.size = CVRXFileTool::GetFileSize(path);
        file.modified = CVRXFileTool::GetFileTime(path);
    }
    return file;
}

std::string CVrxBrowsedFile::NameText() const
{
    return isFolder ? "*.*" : std::filesystem::path(path).filename().string();
}

std::string CVrxBrowsedFile::FolderText() const
{
    return isFolder ? path : std::filesystem::path(path).parent_path().string();
}

std::string CVrxBrowsedFile::SizeText() const
{
    return sizeKnown ? CVRXFileTool::FormatSize(size, FALSE) : "";
}

std::string CVrxBrowsedFile::TimeText() const
{
    std::string text;
    if (!isFolder && modified)
        FormatFileTime(text, modified, kTimeFlags, LOCALE_USER_DEFAULT);
    return text;
}
