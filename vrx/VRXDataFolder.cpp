/*
 * Builds the paths of the program's data folders and files. GetSpecialFolder resolves a folder id,
 * optionally adds the company folder and creates the result; the named getters and GetDataFolder
 * build on it. GetDataFilePath picks between the program folder and the user's application data,
 * and can seed the user's copy from the program's file.
 */
#include "vrx/VRXDataFolder.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"
#include "platform/win/SpecialFolders.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXWinAppBase.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Indexed by GetDataFolder's kind, so the order matters: kind 2 is CSIDL_APPDATA. A change in
// length needs the range check there adjusted.
const int kDataFolderKinds[] = {CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
                                CSIDL_COMMON_APPDATA};

// Copies source to a target that does not exist yet; an existing target
// is never replaced, and a failed copy leaves no file under its name. A
// source that is no regular file is not waited on.
void CopyIfMissing(const std::string& source, const std::string& target)
{
    int in = OpenRegularFile(source, O_RDONLY);
    if (in < 0)
        return;
    CAtomicFile out;
    bool ok = SUCCEEDED(out.Open(target));
    char block[16384];
    ssize_t n = 0;
    while (ok && (n = ::read(in, block, sizeof(block))) > 0)
        ok = out.Write(block, static_cast<size_t>(n));
    ::close(in);
    // A read error leaves n at -1 rather than 0, so a partial copy is not committed.
    if (ok && n == 0)
        out.Commit(false);
}

} // namespace

std::string GetSpecialFolder(int folderId, BOOL create, BOOL withCompany)
{
    std::string path;
    int id = folderId | (create ? CSIDL_FLAG_CREATE : 0);
    if (FAILED(CVRXFileTool::GetFolderPath(nullptr, id, nullptr, 0, path)))
        return "";
    if (withCompany)
        path += kVRXProgramDataFolder;
    // The flag above covers the base folder; the company folder added since needs its own
    // creation.
    if (create)
        CVRXFileTool::CreateFolder(path);
    return path;
}

std::string GetDocumentsFolder(BOOL create)
{
    return GetSpecialFolder(CSIDL_PERSONAL, create, FALSE);
}

std::string GetCommonDocumentsFolder(BOOL create)
{
    return GetSpecialFolder(CSIDL_COMMON_DOCUMENTS, create, FALSE);
}

std::string GetAppDataFolder(BOOL create)
{
    return GetSpecialFolder(CSIDL_APPDATA, create, FALSE);
}

std::string GetLocalAppDataFolder(BOOL create)
{
    return GetSpecialFolder(CSIDL_LOCAL_APPDATA, create, FALSE);
}

std::string GetCommonAppDataFolder(BOOL create)
{
    return GetSpecialFolder(CSIDL_COMMON_APPDATA, create, FALSE);
}

std::string GetDataFolder(int kind, const std::string& subFolder, BOOL create)
{
    if (kind < 0 || kind > 4)
        return "";
    // Not created here; create below covers the whole path, subfolder included.
    std::string folder = GetSpecialFolder(kDataFolderKinds[kind], FALSE, TRUE);
    if (folder.empty())
        return "";
    folder += subFolder;
    CVRXFileTool::AddBackslash(folder);
    if (create)
        CVRXFileTool::CreateFolder(folder);
    return folder;
}

std::string GetDataFilePath(const std::string& fileName, BOOL copy, const std::string& programFolder,
                            BOOL perUserData)
{
    if (!perUserData)
        return programFolder + fileName;
    // The folder is created even when nothing is copied.
    std::string path = GetSpecialFolder(CSIDL_APPDATA, TRUE, TRUE) + fileName;
    if (copy && !PathExists(path))
        CopyIfMissing(programFolder + fileName, path);
    return path;
}

std::string GetDataFilePath(const std::string& fileName, BOOL copy)
{
    CVRXWinAppBase* app = GetVRXApp();
    if (app)
        return GetDataFilePath(fileName, copy, app->GetAppFolder(), app->m_bPerUserData);
    std::error_code ec;
    // Without an application object, the executable's own folder stands in for the program folder;
    // the slash is needed because file names are appended directly.
    std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string() + "/";
    return GetDataFilePath(fileName, copy, program, TRUE);
}
