// Static file and path helpers of the framework: path parts, sizes, folder
// creation and removal, temporary and unique names, special folders, path
// edits, CR LF text, downloads and gzip unpacking. Paths use "/"; folder
// paths returned end in "/". Paths are not limited in length.
#pragma once

#include "platform/ui/FolderBrowser.h"
#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"
#include "vrx/VRXDownload.h"

#include <stop_token>
#include <string>

class CVRXFileTool {
public:
    enum PathPart { PartDrive = 1, PartFolder = 2, PartName = 4, PartExtension = 8 };

    // Parts from the lowest to the highest bit of the mask; an existing
    // folder splits as a folder with an empty name.
    static std::string GetPathParts(const std::string& path, int mask);

    // The size of a regular file (through links) from its status alone;
    // 0 for anything else.
    static ULONGLONG GetFileSize(const std::string& path);
    static std::string FormatSize(ULONGLONG size, BOOL scaled);
    static std::string GetFileSizeText(const std::string& path, BOOL scaled);
    // The sum of the sizes of the folder's files (with all its sub-folders'
    // when recursive); a stop requested ends the walk at its next entry,
    // with the sum so far.
    static ULONGLONG GetFolderSize(const std::string& folder, BOOL recursive, const std::stop_token& stop = {});
    // Last-write time as a file time (100-ns units since 1601), 0 when absent.
    static LONGLONG GetFileTime(const std::string& path);

    // True when the folder exists on return; parents are created too.
    static BOOL CreateFolder(const std::string& path);
    // Deletes every entry matching the path or wildcard pattern (a matching
    // folder with everything in it); false at the first failure or when
    // nothing matched.
    static BOOL Remove(const std::string& pattern);

    // Linux has one name per file: the path itself when it exists, else "".
    static std::string GetShortPath(const std::string& path);
    static std::string GetLongPath(const std::string& path);

    // $TMPDIR when usable, else /tmp/; ends in "/".
    static std::string GetTempFolder();
    // Creates and returns the first free <folder><prefix><n>.<extension>
    // (n = 1, 2, ...); the file is created empty so no one else takes the
    // name. Defaults: the temporary folder, "CTT", "tmp". Empty on failure.
    static std::string GetUniqueTempFileName(const char* extension = nullptr, const char* folder = nullptr,
                                             const char* prefix = nullptr);
    static HRESULT MakeUniqueFileName(std::string& path, BOOL reserve = FALSE, int highest = 1000,
                                      const char* numberFormat = "(%d)", BOOL stripNumber = TRUE,
                                      BOOL continueNumber = FALSE);
    // Hands back a name MakeUniqueFileName reserved: a later call may choose
    // it again once nothing stands at it.
    static void ReleaseFileName(const std::string& path);

    // A shell folder (CSIDL id, CSIDL_FLAG_CREATE creates it), ending in "/".
    static HRESULT GetFolderPath(HWND owner, int folderId, void* token, DWORD flags, std::string& path);

    static void AddBackslash(std::string& path);
    static BOOL AddExtension(std::string& path, const std::string& extension);
    static BOOL Append(std::string& path, const std::string& name);
    static void RemoveExtension(std::string& path);
    static BOOL RemoveFileSpec(std::string& path);
    static BOOL RenameExtension(std::string& path, const std::string& extension);
    static BOOL StripToRoot(std::string& path);
    static BOOL ChangeFolder(std::string& path, const std::string& folder);

    // The folder browser owned by the window (none: the desktop), showing
    // the folders below the root (none: the whole file system), starting at
    // the initial folder, with the title and BIF_ flags (see
    // docs/file-dialogs.md). True when a folder was chosen: its path, with
    // links resolved, is the result; after Cancel, or a choice that is no
    // file-system folder, the result is empty.
    static BOOL BrowseForFolder(std::string& result, const std::string& title, const std::string& root,
                                const std::string& initial, UINT flags, HWND owner);
    // The browser's callback: selects the initial folder (the data) when
    // the browser starts and shows the selected folder's path as the status.
    static int BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
    static void FreePidl(LPITEMIDLIST item);

    // Writes the whole text to the descriptor with CR LF line ends.
    static void WriteText(int fd, const char* text);

    // Fetches an http, https or ftp URL into the target; see VRXDownload.h.
    static BOOL DownloadFile(const std::string& url, const std::string& target);
};

bool PathExists(const std::string& path);
bool IsFile(const std::string& path);
bool IsDirectory(const std::string& path);
std::string GetFolderOfPath(const std::string& path);
std::string GetFileNameOfPath(const std::string& path);
// 1 when the folder exists afterwards, 0 when the path has no "/" or a
// parent could not be made, 6 when only the folder itself failed.
int CreateFolderPath(const std::string& path);
// The target of a symbolic link, else the path unchanged.
std::string ResolveShortcut(const std::string& path);

enum : int { GUNZIP_OK = 0, GUNZIP_OPEN_FAILED = 512, GUNZIP_READ_FAILED = 2048 };
// Unpacks a gzip file (plain data passes through unchanged). The target is
// replaced only when the whole data was read; a failure keeps it as it was.
// More than maxBytes of output is a read failure, so a small bomb cannot
// fill the disk.
int GunzipFile(const std::string& source, const std::string& target, ULONGLONG maxBytes = kVRXDownloadMaxBytes);
