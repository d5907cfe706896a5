/*
 * Shows the progress of a caller's loop and lets the user cancel it without a second thread. The
 * first Step creates the window; further steps update it and pump its waiting messages through
 * Poll, during which a click can set m_bClosed. From then on Step does nothing and Poll returns
 * false, so the loop itself has to check and stop. Finish either ends the window or leaves it open
 * with the results list.
 */
#include "vrx/controls/VrxAnalysingFiles.h"

#include "platform/ui/WindowDisabler.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/controls/VRXControlResources.h"

#include <algorithm>

namespace {

constexpr UINT IDS_CANCEL = 30185;
constexpr UINT IDS_ACCEPT = 30285;
constexpr UINT IDS_ANALYSING = 30325;
constexpr UINT IDS_NOT_SUPPORTED = 30326;

} // namespace

CVrxAnalysingFiles::CVrxAnalysingFiles(CWnd* parent) : CVRXResizeableDialog(IDD, parent), m_pParent(parent)
{
    RegisterControlResources();
}

CVrxAnalysingFiles::~CVrxAnalysingFiles()
{
    // Close merely hides the window, so a cancelled one may still exist here.
    if (IsWindow())
        CDialog::DestroyWindow();
}

void CVrxAnalysingFiles::Step(const std::string& itemText)
{
    if (!m_bCreated) {
        // Set before Create, so a failed creation is not tried again with every item. m_nTotal
        // must be set by now, because OnInitDialog takes the bar's range from it.
        m_bCreated = true;
        if (!Create(IDD, m_pParent))
            return;
        ShowWindow(SW_SHOW);
        SetForegroundWindow(m_hWnd);
    }
    if (!IsWindow() || m_bClosed)
        return;
    m_strItem = itemText;
    m_bar.SetPos(++m_nSteps);
    m_item.SetLabelText(m_strItem);
    Poll();
}

bool CVrxAnalysingFiles::Poll()
{
    if (IsWindow() && !m_bClosed) {
        ui::OtherWindowsDisabled others(m_hWnd);
        PumpWaitingMessages(m_hWnd, -1);
    }
    // If the window could not be created this stays true, and the caller's loop runs on without a
    // display.
    return !m_bClosed;
}

void CVrxAnalysingFiles::Finish(bool showResults)
{
    // This path does not set m_bClosed; the window stays until its button, now labelled to accept,
    // closes it.
    if (showResults && m_bHasResults && IsWindow()) {
        ShowResultView();
        return;
    }
    if (IsWindow())
        EndDialog(IDOK);
    m_bClosed = true;
}

// Runs inside the button's or the window's own event: the window is only
// hidden here and goes with Finish or with the object.
void CVrxAnalysingFiles::Close()
{
    ShowWindow(SW_HIDE);
    m_bClosed = true;
}

BOOL CVrxAnalysingFiles::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_item.SubclassDlgItem(IDC_ITEM, this);
    m_bar.SubclassDlgItem(IDC_PROGRESS, this);
    m_results.SubclassDlgItem(IDC_RESULTS, this);
    m_button.SubclassDlgItem(IDOK, this);
    if (UINT skin = CVRXVisualManager::GetInstance().GetButtonSkinId())
        m_button.SetSkin(skin, 7);
    m_button.SetWindowText(LoadStringResource(IDS_CANCEL));
    m_title.SetNoBackground(true);
    m_item.SetNoBackground(true);
    m_bar.SetRange32(0, m_nTotal);
    RECT list;
    m_results.GetClientRect(&list);
    // The column stays 20 pixels narrower than the list, but never gets a negative width.
    m_results.InsertColumn(0, "", HDF_LEFT, std::max<int>(RectWidth(list) - 20, 0));
    m_results.ShowWindow(SW_HIDE);
    m_title.SetLabelText(LoadStringResource(IDS_ANALYSING));
    AddBackgroundIcon(IDB_VRX_ICON_INFORMATION);
    BindCtl(IDC_TITLE, 0, 0, 1, 0);
    BindCtl(IDC_ITEM, 0, 0, 1, 0);
    BindCtl(IDOK, 1, 1, 0, 0);
    BindCtl(IDC_PROGRESS, 0, 0, 1, 0);
    BindCtl(IDC_SEPARATOR, 0, 1, 1, 0);
    BindCtl(IDC_RESULTS, 0, 0, 1, 1);
    return TRUE;
}

void CVrxAnalysingFiles::AddBackgroundIcon(UINT id)
{
    Background().m_info.AddPngLayer(static_cast<int>(id), 0, 10, 10, 1, 0xFFFF00FF);
    Background().ResetCache();
    Invalidate();
}

// Swaps the progress controls for the list in the same window. The error icon is added with the
// same layer arguments as the information icon, which is not removed.
void CVrxAnalysingFiles::ShowResultView()
{
    m_item.ShowWindow(SW_HIDE);
    m_bar.ShowWindow(SW_HIDE);
    m_results.ShowWindow(SW_SHOW);
    AddBackgroundIcon(IDB_VRX_ICON_ERROR);
    m_button.SetWindowText(LoadStringResource(IDS_ACCEPT));
    m_title.SetLabelText(LoadStringResource(IDS_NOT_SUPPORTED));
}
