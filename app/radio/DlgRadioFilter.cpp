/*
 * Edits the radio filter as rows of tag, relation and text. The rows are a working copy:
 * OnInitDialog fills them from m_filter, the tool bar adds and deletes them, and only OnOK writes
 * them back, replacing all entries at once, so cancelling leaves the filter untouched. The name
 * arrays link both directions, since AddRow turns numbers into names and OnOK turns the names back
 * into numbers.
 */
#include "app/radio/DlgRadioFilter.h"

#include "app/AurivoToolBars.h"
#include "app/RivoFormView.h"
#include "app/radio/RadioFilterList.h"
#include "platform/ui/Window.h"
#include "vrx/VRXWndTools.h"
#include "vrx/VRXTrace.h"

void RegisterRadioFilterDialog()
{
    RegisterDialogTemplate({IDD_RADIO_FILTER,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            300,
                            170,
                            "Editar configuración del filtro",
                            {
                                {IDC_FILTER_LIST, "Static", "", SS_LEFT, 7, 7, 286, 118},
                                // Where the tool bar goes: add and delete at the right bottom.
                                {IDC_FILTER_TOOLBAR, "Static", "", SS_LEFT, 233, 128, 60, 16},
                                {IDC_FILTER_ENABLED, "Button", "Filtro activado", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 131,
                                 150, 12},
                                {IDOK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, 189, 150, 50, 14},
                                {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 243, 150, 50, 14},
                            }});
}

CDlgRadioFilter::CDlgRadioFilter(CWnd* parent, RadioFilterList& filter)
    : CVRXResizeableDialog(IDD_RADIO_FILTER, parent), m_filter(filter),
      m_tagNames{RadioFilterList::TagName(0), RadioFilterList::TagName(1)},
      m_relationNames{RadioFilterList::RelationName(0), RadioFilterList::RelationName(1)}
{
}

BOOL CDlgRadioFilter::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    // The columns must exist before AddRow fills them.
    CreateList();
    for (const RadioFilterEntry& entry : m_filter.GetEntries())
        AddRow(entry.tag, entry.excludes, entry.text);
    ::SendMessage(::GetDlgItem(m_hWnd, IDC_FILTER_ENABLED), BM_SETCHECK, m_filter.IsEnabled() ? 1 : 0, 0);
    CreateToolBarAtPlaceholder(m_toolBar, this, IDC_FILTER_TOOLBAR, IDR_DIALOG_TOOLBAR, 2, 2);
    CreateChildToolTips(this, &m_toolTip, -1, 10000);
    // One share per column, the same split that CreateList uses for the initial widths.
    std::vector<double> thirds{1.0 / 3, 1.0 / 3, 1.0 / 3};
    BindCtl(IDC_FILTER_LIST, thirds, 0, 0, 1, 1);
    BindCtl(IDC_FILTER_ENABLED, 0, 1, 0, 0);
    for (int id : {int(IDC_FILTER_TOOLBAR), IDOK, IDCANCEL})
        BindCtl(id, 1, 1, 0, 0);
    return TRUE;
}

void CDlgRadioFilter::CreateList()
{
    m_list.CreateOverPlaceholder(WS_VISIBLE | WS_TABSTOP, this, IDC_FILTER_LIST);
    RECT r{};
    m_list.GetWindowRect(&r);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The division drops the remainder: a list 400 pixels wide gets three columns of 133 and
    // leaves 1 pixel over.
    int width = (r.right - r.left) / 3;
    for (auto [column, text] : {std::pair{0, 2273u}, std::pair{1, 2274u}, std::pair{2, 2279u}})
        m_list.InsertColumn(column, LoadModuleString(text), HDF_LEFT, width);
}

int CDlgRadioFilter::AddRow(LONG tag, LONG excludes, const std::string& text)
{
    // A tag other than 1 is shown as the first name, and any non-zero excludes as the second
    // relation, so an unexpected value never indexes outside the arrays. The same choice is passed
    // to the drop lists below, to agree with the cell text.
    int row = m_list.InsertRow(m_list.GetItemCount(), m_tagNames[tag == 1 ? 1 : 0]);
    m_list.SetCellText(row, 1, m_relationNames[excludes ? 1 : 0]);
    m_list.SetCellText(row, 2, text);
    m_list.SetCellDropList(row, 0, TRUE, &m_tagNames, 2, tag == 1 ? 1 : 0);
    m_list.SetCellDropList(row, 1, TRUE, &m_relationNames, 2, excludes ? 1 : 0);
    m_list.SetCellEditable(row, 2, TRUE, FALSE);
    return row;
}

void CDlgRadioFilter::DeleteSelectedRows()
{
    int row = m_list.GetSelectedRow();
    // A negative row means that nothing is selected, and the command then does nothing.
    if (row >= 0)
        m_list.DeleteRow(row);
}

void CDlgRadioFilter::OnOK()
{
    std::vector<RadioFilterEntry> entries;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        RadioFilterEntry entry;
        // The value is recovered by comparing the shown text; whatever is not the second name
        // becomes 0.
        entry.tag = m_list.GetItemText(row, 0) == m_tagNames[1] ? 1 : 0;
        entry.excludes = m_list.GetItemText(row, 1) == m_relationNames[1] ? 1 : 0;
        entry.text = m_list.GetItemText(row, 2);
        entries.push_back(std::move(entry));
    }
    bool enabled = ::SendMessage(::GetDlgItem(m_hWnd, IDC_FILTER_ENABLED), BM_GETCHECK, 0, 0) == 1;
    // Entries are passed in row order, including rows whose text is empty. This happens before the
    // base class ends the dialog.
    m_filter.Replace(std::move(entries), enabled);
    CVRXResizeableDialog::OnOK();
}

BOOL CDlgRadioFilter::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        UINT id = LOWORD(static_cast<DWORD>(wParam));
        if (id == ID_FILTER_ADD) {
            int row = AddRow();
            // The new row becomes the selected one, so a delete straight afterwards removes it
            // again.
            m_list.SelectRow(row, TRUE);
            *result = 0;
            return TRUE;
        }
        if (id == ID_FILTER_DELETE) {
            DeleteSelectedRows();
            *result = 0;
            return TRUE;
        }
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}
