// The program's application object.
#pragma once

#include "vrx/VRXWinApp.h"

class CAurivoApp : public CVRXWinApp {
public:
    CAurivoApp();

    BOOL InitApplication() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OpenForwardedFile(const std::string& path) override;
    IVRXDriveList* GetDriveList() override;

private:
    CWnd m_mainFrame;
};
