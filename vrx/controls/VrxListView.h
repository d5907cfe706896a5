// A report list view of the window layer with the calls the browse dialog
// makes of it: columns, rows of texts with an image, the selection.
#pragma once

#include "platform/ui/ImageList.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

class CVrxListView : public CWnd {
public:
    int InsertColumn(int column, const std::string& heading, int format, int width);
    int GetColumnCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    void SetColumnWidth(int column, int width);
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // Appends a row of the column texts with its image (-1: none); its index.
    int AddRow(const std::vector<std::string>& texts, int image);
    BOOL DeleteRow(int row) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(row))); }
    void DeleteAllRows() { SendMessage(LVM_DELETEALLITEMS); }
    std::string GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const std::string& text);
    // The selected rows, first to last.
    std::vector<int> GetSelectedRows() const;
    void DeselectAll();
    // The images beside the rows (the list keeps a copy: set it again
    // after adding images).
    void SetSmallImages(HIMAGELIST images);
    void SetExtendedStyle(DWORD styles) { SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(styles)); }
    // The pixel width of the text in the list's font.
    int GetStringWidth(const std::string& text) const;
};
