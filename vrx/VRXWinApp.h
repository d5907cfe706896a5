// The application base with the program's workspace: registry base of the
// settings and the look.
#pragma once

#include "vrx/VRXWinAppBase.h"

class CVRXWinApp : public CVRXWinAppBase {
public:
    BOOL InitApplication() override;
    int ExitInstance() override;

    // The profile section under which the workspace keeps its settings.
    const std::string& GetRegistryBase() const { return m_strRegistryBase; }

    BOOL m_bReplaceMessageBox = TRUE;

private:
    std::string m_strRegistryBase;
};
