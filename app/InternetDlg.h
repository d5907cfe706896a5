// The small dialog that runs the update check: it shows itself and fetches
// the update text from the update server; once it has gone, the user is
// told what the text says and offered the download page of a newer
// version. Quiet (the check at start): only the question about a newer
// version is shown.
#pragma once

#include "vrx/VRXResizeableDialog.h"

#include <string>

constexpr UINT WM_RUN_UPDATE_CHECK = WM_USER + 2;

class CInternetDlg : public CVRXResizeableDialog {
public:
    enum : UINT { IDD = 130, IDC_SERVER = 1051 };

    explicit CInternetDlg(CWnd* parent = nullptr);

    // The check, modally, then its answer; nothing is told when the check
    // was cancelled.
    void Run();

    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    BYTE m_bQuiet = FALSE;

protected:
    // A message box of the check; the answer.
    virtual int Tell(UINT stringId, UINT type);

private:
    void RunCheck();
    void TellAnswer();
    void Answer(UINT stringId);

    bool m_fetched = false;
    std::string m_updateText;
};

// The dialog's template and texts.
void RegisterInternetDlgResources();
// Runs the check modally over the main window.
void RunUpdateCheck(bool quiet);
