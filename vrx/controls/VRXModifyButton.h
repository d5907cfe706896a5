// The "…" button at the right end of a file-or-folder edit: a skin button
// that tells the edit's parent before the chooser opens (sent) and after it
// closed (posted), and runs the edit's chooser in between.
#pragma once

#include "vrx/VRXSkinButton.h"

class CVRXEditFileOrFolder;

constexpr UINT IDC_VRX_MODIFY_BUTTON = 28085;

class CVRXModifyButton : public CVRXSkinButton {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CVRXEditFileOrFolder* m_pEdit = nullptr;

private:
    void OnClicked();
};
