#include "vrx/VRXCommandLineInfo.h"

#include <filesystem>
#include <strings.h>

void CCommandLineInfoEx::ParseParam(const std::string& arg)
{
    // "/name" is a switch unless it names an existing file or folder, so
    // absolute paths open like relative ones.
    std::error_code ec;
    bool flag = !arg.empty() && (arg[0] == '-' || (arg[0] == '/' && !std::filesystem::exists(arg, ec)));
    if (!flag) {
        if (m_strFileName.empty()) {
            m_strFileName = arg;
            m_nShellCommand = FileOpen;
        }
        return;
    }
    const char* name = arg.c_str() + 1;
    if (::strcasecmp(name, "RegServer") == 0) {
        m_bRegServer = TRUE;
    } else if (::strcasecmp(name, "Unregserver") == 0) {
        m_bUnregServer = TRUE;
    } else if (::strcasecmp(name, "Embedding") == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (::strcasecmp(name, "Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}
