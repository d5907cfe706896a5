/*
 * Lays out an about box at run time: OnInitDialog fills in texts, skins and logos, hides the rows
 * without content, shifts the remaining controls and then takes the resulting client size as the
 * base for resizing. The steps measure the controls where earlier steps left them, so their order
 * matters. Links, texts and ids are read during OnInitDialog and have to be set before the dialog
 * opens. Clicks on logos, links and buttons arrive as WM_COMMAND and open the stored link, run the
 * update program or end the dialog.
 */
#include "vrx/controls/VrxAboutDialog.h"

#include "platform/ui/WindowIcon.h"
#include "platform/win/ShellOpen.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWndTools.h"
#include "vrx/controls/VRXControlResources.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kLogoRoom = 50;         // pixels a product logo may take without moving anything
constexpr int kOkGap = 10;            // pixels between the information link and OK
constexpr int kBlockGap = 16;         // pixels between the version row and what follows it
constexpr int kExtraNoticeGrowth = 80; // pixels the legal notice grows by for an extra notice
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Reads the control's own style bit. IsWindowVisible would also ask the parents, and the dialog
// itself is normally still hidden while OnInitDialog runs.
bool isShown(const CWnd* control)
{
    return control && (control->GetStyle() & WS_VISIBLE);
}

// Replaces the first occurrence alone; a text without it comes back unchanged.
std::string replaceFirst(std::string text, const std::string& what, const std::string& by)
{
    std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), by);
    return text;
}

} // namespace

CVrxAboutDialog::CVrxAboutDialog(CWnd* parent) : CVRXResizeableDialog(IDD, parent, TRUE)
{
    RegisterControlResources();
}

void CVrxAboutDialog::SetLinks(const std::string& link1, const std::string& link2, const std::string& link3)
{
    m_strLink1 = link1;
    m_strLink2 = link2;
    m_strLink3 = link3;
}

void CVrxAboutDialog::SetCopyright(const std::string& copyright, const std::string& developer, bool developerAsIs)
{
    m_strCopyright = copyright;
    m_strDeveloper = developer;
    m_bDeveloperAsIs = developerAsIs;
}

BOOL CVrxAboutDialog::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    // The layout below changes the dialog's height; its final size becomes
    // the template size (and so the smallest size) once it is done.
    m_templateRect = RECT{};

    // Must be read before the defaults below fill empty links, because these flags decide which
    // blocks stay. A product link that was empty gets a default address, yet its block is still
    // removed.
    bool productOn = !m_strLink1.empty(), developerOn = !m_strLink2.empty(), informationOn = !m_strLink3.empty();
    // Without a title of its own the dialog keeps the template's caption.
    if (m_strTitle.empty())
        m_strTitle = GetWindowText();
    SetWindowText(m_strTitle);
    if (m_nIconId)
        SetWindowIcon(m_hWnd, m_nIconId);

    if (m_strLink1.empty())
        m_strLink1 = LoadStringResource(IDS_PRODUCT_SITE);
    if (m_strLink2.empty())
        m_strLink2 = LoadStringResource(IDS_DEVELOPER_SITE);
    SetUpButtons();

    SetUpLogo(m_productLogo, IDC_PRODUCT_LOGO, m_nProductLogoId, IDB_PRODUCT_LOGO);
    SetUpLogo(m_developerLogo, IDC_DEVELOPER_LOGO, m_nDeveloperLogoId, IDB_DEVELOPER_LOGO);
    // Needs the logo at its final size, and precedes the RemoveBlock calls so that they measure
    // the enlarged layout.
    MakeRoomForProductLogo();

    if (m_strCopyright.empty())
        GetDlgItem(IDC_COPYRIGHT)->ShowWindow(SW_HIDE);
    else
        SetDlgItemText(IDC_COPYRIGHT, m_strCopyright.c_str());

    if (!productOn)
        RemoveBlock({IDC_PRODUCT_LOGO, IDC_COPYRIGHT, IDC_LINK1});
    // Runs before the developer block may be removed, and does nothing when it is about to be.
    SetUpDeveloperText(developerOn);
    if (!developerOn)
        RemoveBlock({IDC_DEVELOPER_LOGO, IDC_LINK2, IDC_DEVELOPER});
    if (!informationOn)
        RemoveBlock({IDC_INFORMATION, IDC_LINK3});
    // Follows the removals, since OK is placed by where the information link has ended up.
    PlaceOkButton();

    if (m_strVersion.empty()) {
        GetDlgItem(IDC_VERSION_LABEL)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_VERSION)->ShowWindow(SW_HIDE);
    } else {
        SetDlgItemText(IDC_VERSION, m_strVersion.c_str());
    }
    SetUpExtraNotice();
    if (m_strUpdateProgram.empty())
        m_update.ShowWindow(SW_HIDE);
    // Comes after the version row and the update button have been shown or hidden, as the scan
    // counts visible controls only.
    CloseGapUnderTopRow();

    // The controls are in their final places now, so both rectangles take the finished client size
    // before the bindings are made.
    GetClientRect(&m_templateRect);
    m_lastClientRect = m_templateRect;
    BindControls();
    return TRUE;
}

void CVrxAboutDialog::SetUpButtons()
{
    const std::pair<CVRXSkinButton*, const std::string*> links[] = {
        {&m_link1, &m_strLink1}, {&m_link2, &m_strLink2}, {&m_link3, &m_strLink3}};
    // The ids are counted up from IDC_LINK1, so the three link ids must stay consecutive (28070 to
    // 28072) and in the order of the array.
    UINT id = IDC_LINK1;
    for (auto [button, link] : links) {
        button->SubclassDlgItem(id++, this);
        button->SetWindowText(*link);
        button->SetTextColors(m_linkNormal, m_linkHot, m_linkPressed);
    }
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_update.SubclassDlgItem(IDC_UPDATE, this);
    // Text mode wins over a skin id, and a skin id over the visual manager's skin. The second
    // SetSkin argument goes with the source: 1 for the dialog's own skin, 7 for the manager's.
    for (CVRXSkinButton* button : {&m_ok, &m_update}) {
        if (m_bButtonTextMode)
            button->SetTextColors(m_linkNormal, m_linkHot, m_linkPressed);
        else if (m_nButtonSkinId)
            button->SetSkin(m_nButtonSkinId, 1);
        else
            button->SetSkin(CVRXVisualManager::GetInstance().GetButtonSkinId(), 7);
    }
}

// Picks the bitmap by id: -1 hides the control, 0 takes defaultId, another value is used as it is.
// The control is subclassed in each case, so the member is attached even to a hidden logo.
void CVrxAboutDialog::SetUpLogo(CVRXStaticBmp& logo, UINT id, int bitmapId, UINT defaultId)
{
    logo.SubclassDlgItem(id, this);
    if (bitmapId == -1) {
        logo.ShowWindow(SW_HIDE);
        return;
    }
    logo.m_bAutoSize = true;
    logo.m_bTransparent = true;
    logo.m_crTransparent = kMagenta;
    logo.SetBitmap(bitmapId ? static_cast<UINT>(bitmapId) : defaultId);
    // The control takes the bitmap's size at once, because MakeRoomForProductLogo and RemoveBlock
    // measure it afterwards. With a width of zero it keeps the template's size.
    SIZE size = logo.GetBitmapSize();
    if (size.cx > 0)
        logo.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CVrxAboutDialog::MakeRoomForProductLogo()
{
    if (!isShown(&m_productLogo))
        return;
    RECT logo = ItemRect(IDC_PRODUCT_LOGO);
    int height = RectHeight(logo);
    // The shift is the height beyond the reserved room. A logo 80 pixels high with its top at 40
    // moves what lies below 90 down by 30; one of 50 pixels or less moves nothing.
    if (height > kLogoRoom)
        ShiftChildCtrls(this, height - kLogoRoom, logo.top + kLogoRoom, true, false);
}

// Each id must belong to a control of the template, as the control is used without a test for
// null.
void CVrxAboutDialog::RemoveBlock(std::initializer_list<UINT> ids)
{
    // Starts inside out, so that the first control measured sets both edges.
    RECT block{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (UINT id : ids) {
        RECT r = ItemRect(id);
        block.top = std::min(block.top, r.top);
        block.bottom = std::max(block.bottom, r.bottom);
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    // The block's height with the gap above it: the content below then keeps
    // the gap it had to the block, now to the content above.
    int above = 0;
    // Looks for the lowest visible bottom edge above the block. Rows hidden earlier do not count,
    // and with nothing above, the client's top edge (0) is used.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        RECT r = ChildRect(c);
        if ((::GetWindowLong(c, GWL_STYLE) & WS_VISIBLE) && r.bottom <= block.top)
            above = std::max(above, static_cast<int>(r.bottom));
    }
    // With a block from 100 to 160 and the content above ending at 90, the shift is -70: a control
    // at 176, 16 below the block, goes to 106, 16 below that content. The limit of block.top - 1
    // puts the block's own top edge past it.
    ShiftChildCtrls(this, -(block.bottom - above), block.top - 1, true, false);
}

// The control's template text serves as a pattern whose first %s takes the developer's name; a
// pattern without %s stays as it is. With m_bDeveloperAsIs the given text replaces the whole
// sentence. An empty name hides the control.
void CVrxAboutDialog::SetUpDeveloperText(bool on)
{
    if (!on)
        return;
    CWnd* text = GetDlgItem(IDC_DEVELOPER);
    if (m_strDeveloper.empty()) {
        text->ShowWindow(SW_HIDE);
        return;
    }
    text->SetWindowText(m_bDeveloperAsIs ? m_strDeveloper : replaceFirst(text->GetWindowText(), "%s", m_strDeveloper));
}

void CVrxAboutDialog::PlaceOkButton()
{
    RECT link = ItemRect(IDC_LINK3), ok = ItemRect(IDC_OK);
    // Button and window height change by the same amount, which keeps the margin under OK. With
    // the link ending at 300 and OK at 330, dy is 300 + 10 - 330 = -20: OK moves up 20 pixels and
    // the window gets 20 shorter. The link is the anchor even when it is hidden.
    int dy = static_cast<int>(link.bottom + kOkGap - ok.top);
    m_ok.SetWindowPos(nullptr, ok.left, ok.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, RectWidth(window), RectHeight(window) + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The version row leaves no empty band above the logos and texts under it:
// what follows starts a block gap below it (below the top edge without a
// version or update button).
void CVrxAboutDialog::CloseGapUnderTopRow()
{
    // Splits the visible controls into the top row and the rest, and finds the row's lowest and
    // the rest's highest edge. If INT_MAX remains, there is nothing below to move.
    int rowBottom = 0, below = INT_MAX;
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!(::GetWindowLong(c, GWL_STYLE) & WS_VISIBLE))
            continue;
        const RECT r = ChildRect(c);
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
        if (id == IDC_VERSION_LABEL || id == IDC_VERSION || id == IDC_UPDATE)
            rowBottom = std::max(rowBottom, static_cast<int>(r.bottom));
        else
            below = std::min(below, static_cast<int>(r.top));
    }
    // A row ending at 24 and content starting at 70 leave 46 pixels, so the content moves up by 30
    // to 40, which is 16 below the row. A gap of 16 or less is never widened.
    if (below != INT_MAX && below - rowBottom > kBlockGap)
        ShiftChildCtrls(this, -(below - rowBottom - kBlockGap), rowBottom, true, false);
}

// Puts the extra text and an empty line in front of the legal notice's own text. The growth is
// fixed and does not depend on the text's length.
void CVrxAboutDialog::SetUpExtraNotice()
{
    if (m_strExtraNotice.empty())
        return;
    CWnd* notice = GetDlgItem(IDC_LEGAL);
    notice->SetWindowText(m_strExtraNotice + "\n\n" + notice->GetWindowText());
    // Measured before the shift; the notice then grows by the same 80 pixels that the controls
    // below it were moved.
    RECT r = ItemRect(IDC_LEGAL);
    ShiftChildCtrls(this, kExtraNoticeGrowth, r.top, true, false);
    notice->SetWindowPos(nullptr, 0, 0, RectWidth(r), RectHeight(r) + kExtraNoticeGrowth,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CVrxAboutDialog::BindControls()
{
    BindCtl(IDC_UPDATE, 1, 0, 0, 0);
    for (UINT id : {IDC_LEGAL, IDC_DEVELOPER, IDC_INFORMATION})
        BindCtl(static_cast<int>(id), 0, 0, 1, 0);
    BindCtl(IDC_OK, 1, 1, 0, 0);
}

// An id without a control gives an empty rectangle instead of an error.
RECT CVrxAboutDialog::ItemRect(UINT id) const
{
    CWnd* item = GetDlgItem(static_cast<int>(id));
    return item ? ChildRect(item->m_hWnd) : RECT{};
}

// Converts to the dialog's client coordinates, which SetWindowPos expects for child windows.
RECT CVrxAboutDialog::ChildRect(HWND child) const
{
    RECT r;
    ::GetWindowRect(child, &r);
    ScreenToClient(&r);
    return r;
}

BOOL CVrxAboutDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A static control's STN_CLICKED has the same value as BN_CLICKED (0), so clicks on the logos
    // pass this test too. Ids that OnCommand does not know go on to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && OnCommand(LOWORD(wParam))) {
        *result = 0;
        return TRUE;
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

bool CVrxAboutDialog::OnCommand(UINT id)
{
    switch (id) {
    case IDC_PRODUCT_LOGO:
    case IDC_LINK1:
        ShellOpen(m_strLink1);
        return true;
    case IDC_DEVELOPER_LOGO:
    case IDC_LINK2:
        ShellOpen(m_strLink2);
        return true;
    // This link has no default address; when it is empty, OnInitDialog has hidden its button.
    case IDC_LINK3:
        ShellOpen(m_strLink3);
        return true;
    case IDC_UPDATE:
        ShellRun(m_strUpdateProgram, m_strUpdateParameters);
        return true;
    case IDC_OK:
        EndDialog(IDOK);
        return true;
    }
    return false;
}
