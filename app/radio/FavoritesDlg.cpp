/*
 * Lets the user rename, add and delete favourite groups in a list and applies the result only on
 * OK. OnInitDialog turns each group into a row whose data is the group's bit; rows added later
 * carry 0, which is how OnOK tells new groups from existing ones. Until then only the rows change,
 * so Cancel leaves the station list as it was.
 */
#include "app/radio/FavoritesDlg.h"

#include "app/Aurivo.h"
#include "app/AurivoToolBars.h"
#include "app/FormLook.h"
#include "app/RivoFormView.h"
#include "app/radio/StationList.h"
#include "platform/ui/WindowIcon.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWndTools.h"

#include <bit>

namespace {

constexpr UINT kNameColumn = 2351;
constexpr UINT kInUseColumn = 2352;
constexpr UINT kNo = 2355;
constexpr UINT kYes = 2356;
constexpr UINT kNextGroup = 2357;
// Bit 31 is the search mark.
constexpr int kMostGroups = 31;

// Group numbers count from 1, bits from 0: group 1 gives 1, group 3 gives 4. A group of 0 would
// shift by a negative amount, so callers pass 1 or more.
DWORD GroupBit(int group)
{
    return DWORD{1} << (group - 1);
}

} // namespace

void RegisterFavoritesDialog()
{
    RegisterDialogTemplate({IDD_FAVORITES,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            240,
                            170,
                            "Organizar los favoritos",
                            {
                                {IDC_FAVORITES_LIST, "Static", "", SS_LEFT, 7, 7, 226, 118},
                                // Where the tool bar goes: new and delete at the right bottom.
                                {IDC_FAVORITES_TOOLBAR, "Static", "", SS_LEFT, 173, 128, 60, 16},
                                {IDOK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 150, 50, 14},
                                {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 183, 150, 50, 14},
                            }});
}

CFavoritesDlg::CFavoritesDlg(CWnd* parent, CStationList& stations, bool newGroup)
    : CVRXResizeableDialog(IDD_FAVORITES, parent), m_stations(stations), m_newGroup(newGroup)
{
}

BOOL CFavoritesDlg::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    SetUpSkinButton(m_ok, IDOK, this);
    SetUpSkinButton(m_cancel, IDCANCEL, this);
    m_list.CreateOverPlaceholder(WS_VISIBLE | WS_TABSTOP, this, IDC_FAVORITES_LIST);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    RECT r{};
    m_list.GetWindowRect(&r);
    m_list.InsertColumn(0, LoadModuleString(kNameColumn), HDF_LEFT, RectWidth(r) * 7 / 10);
    m_list.InsertColumn(1, LoadModuleString(kInUseColumn), HDF_LEFT, RectWidth(r) * 3 / 10);
    const CPlsFile& file = m_stations.GetPlsFile();
    for (int group = 1; group <= file.GetFavoriteCount(); ++group)
        AddRow(file.GetFavoriteName(group), GroupBit(group), m_stations.IsFavoriteInUse(GroupBit(group)) != 0);
    CreateToolBarAtPlaceholder(m_toolBar, this, IDC_FAVORITES_TOOLBAR, IDR_DIALOG_TOOLBAR, 2, 2);
    CreateChildToolTips(this, &m_toolTip, -1, 10000);
    std::vector<double> columns{0.7, 0.3};
    BindCtl(IDC_FAVORITES_LIST, columns, 0, 0, 1, 1);
    for (int id : {int(IDC_FAVORITES_TOOLBAR), IDOK, IDCANCEL})
        BindCtl(id, 1, 1, 0, 0);
    if (m_newGroup)
        AddGroupRow();
    return TRUE;
}

int CFavoritesDlg::AddRow(const std::string& name, DWORD bit, bool inUse)
{
    int row = m_list.InsertRow(m_list.GetItemCount(), name);
    m_list.SetCellText(row, 1, LoadModuleString(inUse ? kYes : kNo));
    m_list.SetCellEditable(row, 0, TRUE, FALSE);
    // The bit is kept as row data, so a row still knows its group after a rename or after rows
    // above it are deleted.
    m_list.SetRowData(row, bit);
    return row;
}

std::string CFavoritesDlg::NewGroupName() const
{
    const std::string base = LoadModuleString(kNextGroup);
    auto taken = [&](const std::string& name) {
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            if (m_list.GetItemText(row, 0) == name)
                return true;
        return false;
    };
    // Tries the plain name, then the name with " (1)", " (2)" and so on. The loop ends because the
    // rows are finite and each n gives another name.
    std::string name = base;
    for (int n = 1; taken(name); ++n)
        name = base + " (" + std::to_string(n) + ")";
    return name;
}

int CFavoritesDlg::AddGroupRow()
{
    // Thirty-one groups fill bits 0 to 30; one more would take the bit of the search mark.
    if (m_list.GetItemCount() >= kMostGroups)
        return -1;
    int row = AddRow(NewGroupName(), 0, false);
    m_list.SelectRow(row, TRUE);
    m_list.SetFocus();
    m_list.EditCell(row, 0);
    return row;
}

void CFavoritesDlg::DeleteSelectedRows()
{
    int row = m_list.GetSelectedRow();
    if (row >= 0)
        m_list.DeleteRow(row);
}

void CFavoritesDlg::OnOK()
{
    // Renames by bit first, then removes the groups whose rows are gone
    // (the list renumbers the groups after them), then creates the new ones.
    CPlsFile& file = m_stations.GetPlsFile();
    DWORD kept = 0;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        DWORD bit = m_list.GetCellData(row, 0);
        // Inverse of GroupBit: bit 4 has two trailing zeros, so the group is 3. For a new row bit
        // is 0 and the result 33 means nothing, which is why bit is tested before the names are
        // compared.
        int group = std::countr_zero(bit) + 1;
        std::string name = m_list.GetItemText(row, 0);
        kept |= bit;
        if (bit && file.GetFavoriteName(group) != name) {
            file.SetFavoriteName(group, name);
            m_stations.SetModified();
        }
    }
    // With groups 1 to 3 and the row of group 2 deleted, kept is 5 and removed becomes 2. New
    // groups must not exist yet at this point: their bits are not in kept, so they would be
    // removed again.
    DWORD removed = 0;
    for (int group = 1; group <= file.GetFavoriteCount(); ++group)
        if (!(kept & GroupBit(group)))
            removed |= GroupBit(group);
    if (removed)
        m_stations.RemoveFavorites(removed);
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        int group = 0;
        // A failed creation skips that row and the rest go on; with several new rows the last one
        // created stays in m_created.
        if (!m_list.GetCellData(row, 0) && SUCCEEDED(m_stations.AddFavorite(m_list.GetItemText(row, 0), &group)))
            m_created = GroupBit(group);
    }
    CVRXResizeableDialog::OnOK();
}

BOOL CFavoritesDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Tool bar buttons send their command with 0 in the high word, the value of BN_CLICKED, so
    // this test lets them through.
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        UINT id = LOWORD(static_cast<DWORD>(wParam));
        if (id == ID_FAVORITE_NEW || id == ID_FAVORITE_DELETE) {
            if (id == ID_FAVORITE_NEW)
                AddGroupRow();
            else
                DeleteSelectedRows();
            *result = 0;
            return TRUE;
        }
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}
