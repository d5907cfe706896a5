// The parsed command line: MFC's rules for the file to open and its flags,
// plus the registration switches.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

class CCommandLineInfoEx {
public:
    enum { FileNew, FileOpen, FileNothing };

    // One argument after the program name (MFC's ParseParam rules).
    void ParseParam(const std::string& arg);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    std::string m_strFileName;
    BOOL m_bRegServer = FALSE;
    BOOL m_bUnregServer = FALSE;
};
