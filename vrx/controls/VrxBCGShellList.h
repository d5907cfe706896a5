// The browse dialog's shell list: the folders and files of one folder in a
// report list (name, size, type, modified), through the extension filter,
// sorted by name. Activating a row opens a folder only while default
// navigation is on.
#pragma once

#include "vrx/controls/VrxExtensionFilter.h"
#include "vrx/controls/VrxListView.h"
#include "vrx/controls/VrxShellFolder.h"
#include "vrx/controls/VrxShellIcons.h"

#include <string>
#include <vector>

class CVrxBCGShellList : public CVrxListView {
public:
    // Column texts of the dialog's lists.
    enum ColumnKind { kName, kSize, kType, kModified, kPath };

    explicit CVrxBCGShellList(const std::string& extensionFilter);

    // The four columns, sized to their texts; the name takes the rest.
    void SetColumns();
    // Shows the folder's items; false (the list emptied) for no folder.
    BOOL DisplayFolder(const std::string& folder);
    const std::string& GetCurrentFolder() const { return m_folder; }
    // The current folder's path of each selected row, in row order.
    std::vector<std::string> GetSelectedPaths() const;
    // The kit's navigation of an activated row: with default navigation on,
    // a folder row is opened. True when it opened one.
    BOOL Navigate(int row);

    static std::string ColumnHeader(ColumnKind kind);
    // The width of a column kind in the list: its header or its sample
    // text, whichever is wider, and a margin.
    static int ColumnWidth(const CVrxListView& list, ColumnKind kind);
    // Gives the client width the columns leave to the columns of shares,
    // each its share.
    static void ShareRest(CVrxListView& list, const std::vector<double>& shares);

    CVrxExtensionFilter m_filter;
    DWORD m_dwItemTypes = SHCONTF_NONFOLDERS;
    bool m_bDefaultNavigation = false;
    CVrxShellIcons m_icons;

private:
    std::vector<std::string> RowTexts(const CVrxShellItem& item) const;

    std::string m_folder;
    std::vector<CVrxShellItem> m_items;
};
