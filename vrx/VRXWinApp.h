// The application base with the program's workspace: registry base of the
// settings and the look.
#pragma once

#include "vrx/VRXWinAppBase.h"
#include "vrx/VrxMessageBox.h"

class CVRXWinApp : public CVRXWinAppBase {
public:
    BOOL InitApplication() override;
    // Writes the remembered message-box answers first.
    int ExitInstance() override;

    // The profile section under which the workspace keeps its settings.
    const std::string& GetRegistryBase() const { return m_strRegistryBase; }

    BOOL m_bReplaceMessageBox = TRUE;
    MessageBoxAutoAnswers m_MessageBoxAutoAnswers;

private:
    std::string m_strRegistryBase;
};
