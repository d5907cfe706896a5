// Dialogs and forms built from templates compiled into the program.
//
// A template is a C++ table (see docs/resources.md): the dialog's style,
// size in dialog units, caption and font, and one row per control with its
// id, window class, text, style and rectangle in dialog units. Templates are
// registered by id at start-up and looked up when a dialog is created.
#pragma once

#include "platform/ui/Wnd.h"

#include <vector>

struct DialogItemTemplate {
    UINT id;
    const char* className; // "Button", "Static", "Edit", "ComboBox", "ListBox", "SysListView32", ...
    const char* text;
    DWORD style;           // WS_CHILD | WS_VISIBLE are added
    short x, y, cx, cy;    // dialog units
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    short x, y, cx, cy; // dialog units
    const char* caption;
    std::vector<DialogItemTemplate> items;
    DWORD exStyle = 0;
};

void RegisterDialogTemplate(DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(UINT id);

// Dialog units to pixels with the dialog font's base units
// (x * baseX / 4, y * baseY / 8, rounded as MulDiv does).
RECT DialogUnitsToPixels(const RECT& units, SIZE baseUnits);


class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);

    // Modeless creation from the template (a child form when the template
    // has WS_CHILD); the dialog gets WM_INITDIALOG before this returns.
    BOOL Create(UINT templateId = 0, CWnd* parent = nullptr);
    // Creates, shows and runs the dialog until EndDialog; -1 when it cannot.
    INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    bool m_modal = false;
    int m_result = -1;
};
