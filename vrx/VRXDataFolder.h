// The folders the program keeps its own files in: its folder "melodara/"
// inside the shell's special folders, and data files that live in the
// program folder or, in per-user data mode, in the user's data folder
// (copied there from the program folder on first use).
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

// The program's own folder inside a special folder.
constexpr const char* kVRXProgramDataFolder = "melodara/";

// The special folder (a CSIDL id), with the program's folder added when
// withCompany is set; ends in "/". With create set the whole path is made.
// Empty when the folder is not configured here.
std::string GetSpecialFolder(int folderId, BOOL create, BOOL withCompany);
std::string GetDocumentsFolder(BOOL create);
std::string GetCommonDocumentsFolder(BOOL create);
std::string GetAppDataFolder(BOOL create);
std::string GetLocalAppDataFolder(BOOL create);
std::string GetCommonAppDataFolder(BOOL create);

// Kind 0 documents, 1 shared documents, 2 roaming data, 3 local data, 4 data
// of all users: that folder + the program's folder + sub-folder + "/"
// (kind 3 with "Trace" gives $XDG_STATE_HOME/melodara/Trace/). Any other
// kind gives an empty text and creates nothing.
std::string GetDataFolder(int kind, const std::string& subFolder, BOOL create);

// The full path of a data file for the running application.
std::string GetDataFilePath(const std::string& fileName, BOOL copy);
// The same for a given program folder and data mode.
std::string GetDataFilePath(const std::string& fileName, BOOL copy, const std::string& programFolder,
                            BOOL perUserData);
