// The shell's special folders, from the XDG base-directory variables and the
// XDG user-directories file ($XDG_CONFIG_HOME/user-dirs.dirs).
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

// Folder ids as the shell numbers them.
enum : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_MYMUSIC = 0x000D,
    CSIDL_MYVIDEO = 0x000E,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_APPDATA = 0x001A,
    CSIDL_LOCAL_APPDATA = 0x001C,
    CSIDL_COMMON_APPDATA = 0x0023,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_COMMON_DOCUMENTS = 0x002E,
    CSIDL_COMMON_MUSIC = 0x0035,
    CSIDL_COMMON_PICTURES = 0x0036,
    CSIDL_COMMON_VIDEO = 0x0037,
    CSIDL_FLAG_CREATE = 0x8000,
    CSIDL_FLAG_MASK = 0xFF00,
};

// The user's home folder ($HOME, else the password database), no trailing "/".
std::string GetHomeFolder();

// A base directory variable such as XDG_DATA_HOME, or home + fallback when
// it is unset or not absolute; ends in "/".
std::string GetXdgBaseFolder(const char* variable, const char* homeFallback);

// A user directory ("MUSIC", "DOCUMENTS", ...) as the user-dirs file names
// it, ending in "/"; empty when the file does not name it.
std::string GetXdgUserDir(const char* name);

// The folder of a shell folder id (flag bits ignored), ending in "/".
// E_INVALIDARG for an id without a folder here, E_FAIL when the user has
// not configured that folder. Nothing is created.
HRESULT GetShellFolderPath(int folderId, std::string& path);
