// The small progress window of a long loop over items: the loop sets the
// total, calls Step once per item and stops when IsClosed says the user
// cancelled. The window is created modeless on the first step; each step
// lets only the window's own input through (the program's other windows
// are disabled meanwhile). A result view lists items that failed.
#pragma once

#include "vrx/VRXLabel.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXTextProgressCtrl.h"
#include "vrx/controls/XListCtrl.h"

#include <string>

class CVrxAnalysingFiles : public CVRXResizeableDialog {
public:
    enum : UINT {
        IDD = 28092,
        IDC_TITLE = 50048,
        IDC_PROGRESS = 50049,
        IDC_RESULTS = 50050,
        IDC_ITEM = 50051,
        IDC_SEPARATOR = 50052,
    };

    explicit CVrxAnalysingFiles(CWnd* parent);
    ~CVrxAnalysingFiles() override;

    void Step(const std::string& itemText);
    // Lets the window's own input through once more, as a step does
    // (for a long item); false once the user has cancelled.
    bool Poll();
    // Shows the result view when asked and results exist; else ends the
    // window and marks it closed.
    void Finish(bool showResults);

    bool IsClosed() const { return m_bClosed; }
    bool IsCreated() const { return m_bCreated; }
    int GetStepCount() const { return m_nSteps; }
    CVRXTextProgressCtrl& Bar() { return m_bar; }
    CVRXLabel& ItemLabel() { return m_item; }
    CVRXSkinButton& Button() { return m_button; }
    CXListCtrl& Results() { return m_results; }

    BOOL OnInitDialog() override;
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }

    int m_nTotal = 1;
    bool m_bHasResults = false;

private:
    void Close();
    void ShowResultView();
    void AddBackgroundIcon(UINT id);

    CWnd* m_pParent;
    bool m_bCreated = false;
    bool m_bClosed = false;
    int m_nSteps = 0;
    std::string m_strItem;
    CVRXLabel m_title;
    CVRXLabel m_item;
    CVRXTextProgressCtrl m_bar;
    CXListCtrl m_results;
    CVRXSkinButton m_button;
};
