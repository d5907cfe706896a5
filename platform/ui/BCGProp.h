// One item of a property list (CBCGPropList): a value with a name, a
// description and a data word, or a group of items that expands and
// collapses. A value with options and no free editing is a list-only item;
// an edit mask ("D" a digit) limits what the value may hold. The item draws
// its name and value cells and starts and ends its own in-place editing.
#pragma once

#include "platform/ui/Wnd.h"

#include <memory>
#include <string>
#include <vector>

class CBCGPropList;

class CBCGProp {
public:
    CBCGProp(const std::string& name, const std::string& value, const std::string& description = std::string(),
             DWORD_PTR data = 0, const char* editMask = nullptr, const char* editTemplate = nullptr);
    // A group. A value list would show its items' values as its own; this
    // list has none (isValueList must be FALSE).
    CBCGProp(const std::string& groupName, DWORD_PTR data, BOOL isValueList);
    CBCGProp(const CBCGProp&) = delete;
    CBCGProp& operator=(const CBCGProp&) = delete;
    virtual ~CBCGProp();

    // Takes the item over; FALSE for a value item.
    BOOL AddSubItem(CBCGProp* item);
    int GetSubItemsCount() const { return static_cast<int>(m_subItems.size()); }
    CBCGProp* GetSubItem(int index) const;
    CBCGProp* GetParent() const { return m_parent; }
    BOOL IsGroup() const { return m_group; }

    void AddOption(const std::string& option) { m_options.push_back(option); }
    const std::vector<std::string>& GetOptions() const { return m_options; }
    void AllowEdit(BOOL allow = TRUE) { m_allowEdit = allow != FALSE; }
    BOOL IsAllowEdit() const { return m_allowEdit; }
    void Enable(BOOL enable = TRUE) { m_enabled = enable != FALSE; }
    BOOL IsEnabled() const { return m_enabled; }
    void Expand(BOOL expand = TRUE);
    BOOL IsExpanded() const { return m_expanded; }

    const std::string& GetName() const { return m_name; }
    const std::string& GetValue() const { return m_value; }
    void SetValue(const std::string& value);
    const std::string& GetDescription() const { return m_description; }
    DWORD_PTR GetData() const { return m_data; }
    void SetData(DWORD_PTR data) { m_data = data; }
    // Whether the text fits the edit mask (any text without one).
    bool FitsMask(const std::string& text) const;

    // The row, and its name and value cells, in the list's client coordinates
    // (empty while the item is not shown).
    const RECT& GetRect() const { return m_Rect; }
    RECT GetNameRect() const;
    RECT GetValueRect() const;
    CBCGPropList* GetPropList() const { return m_pWndList; }
    // Repaints the item's row.
    void Redraw();

    virtual void OnDrawName(HDC hdc, RECT rect);
    virtual void OnDrawValue(HDC hdc, RECT rect);
    // A press on the name cell (list client coordinates).
    virtual void OnClickName(POINT point);
    virtual void OnRClickName(POINT point);
    // A double click on the row: a group expands or collapses, a list-only
    // item takes its next option. TRUE when handled.
    virtual BOOL OnDblClick(POINT point);
    // Starts in-place editing in the value cell; FALSE when the item takes none.
    virtual BOOL OnEdit(const POINT* point);
    // Ends in-place editing; with update the edited value is taken
    // (it must fit the mask) and the list is told of a change.
    virtual BOOL OnEndEdit(BOOL update);
    BOOL IsInPlaceEditing() const { return m_pWndInPlace != nullptr; }

protected:
    // Grey while disabled; the name cell of the selected item is highlighted.
    COLORREF TextColour(bool nameCell) const;

    CWnd* m_pWndInPlace = nullptr;

private:
    friend class CBCGPropList;
    void SetOwnerList(CBCGPropList* list);
    std::string EditedText() const;

    std::string m_name;
    std::string m_value;
    std::string m_description;
    DWORD_PTR m_data = 0;
    std::string m_editMask;
    std::string m_editTemplate;
    bool m_group = false;
    bool m_allowEdit = true;
    bool m_enabled = true;
    bool m_expanded = true;
    std::vector<std::string> m_options;
    std::vector<std::unique_ptr<CBCGProp>> m_subItems;
    CBCGProp* m_parent = nullptr;
    CBCGPropList* m_pWndList = nullptr;
    RECT m_Rect{};
    int m_indent = 0; // of the row, by its level
    std::unique_ptr<CWnd> m_inPlace;
};
