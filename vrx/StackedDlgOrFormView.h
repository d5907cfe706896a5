// Child dialog pages shown one at a time over a hidden placeholder control
// of a form or dialog, like a property sheet without tabs: a main stack
// with one active page and an alternate stack whose pages can be swapped
// in. The form's title control can show the active page's title.
#pragma once

#include "vrx/VRXResizeableDialog.h"

#include <list>
#include <string>

class CStackedDlgOrFormView;

// Posted to a page whose data check failed: wParam the window to focus.
constexpr UINT WM_VRX_PAGE_FOCUS = WM_APP + 0x2E1;

class CStackedPage : public CVRXResizeableDialog {
public:
    explicit CStackedPage(UINT templateId) : CVRXResizeableDialog(templateId, nullptr) {}

    // Hooks the stack calls, in this order of use.
    virtual void OnPageActivated() {}
    virtual bool CanDeactivate(bool /*closing*/) { return true; }
    virtual void OnPageAdded() {}
    virtual void OnPageDestroying() {}
    virtual bool Check1() { return true; }
    virtual bool Check2() { return true; }
    virtual bool Check3() { return true; }
    virtual bool Check4() { return true; }
    // The page's data into its members; false when a value is invalid
    // (the page has said so to the user).
    virtual bool SaveData() { return true; }

    BYTE m_bCreated = FALSE;
    BYTE m_bActive = FALSE;
    CStackedDlgOrFormView* m_pStack = nullptr;
    int m_nUserValue = 0;
    std::string m_strName;
    std::string m_strTitle;
    // Where the focus goes after a failed check: 0 the failing control,
    // (HWND)-1 none.
    HWND m_hFocusTarget = nullptr;
    // The control whose value failed, set by SaveData.
    HWND m_hFailedControl = nullptr;
};

class CStackedDlgOrFormView {
public:
    CStackedDlgOrFormView(CWnd* host, UINT placeholderId, UINT titleId);
    virtual ~CStackedDlgOrFormView();
    CStackedDlgOrFormView(const CStackedDlgOrFormView&) = delete;
    CStackedDlgOrFormView& operator=(const CStackedDlgOrFormView&) = delete;

    // The stack owns the pages it is given.
    virtual HRESULT AddPage(CStackedPage* page, const std::string& name, const std::string& title, int userValue);
    virtual HRESULT AddAlternatePage(CStackedPage* page, const std::string& name, const std::string& title,
                                     int userValue);
    virtual HRESULT RemovePage(CStackedPage* page);
    virtual HRESULT SwapPage(CStackedPage* mainPage, CStackedPage* alternatePage);
    virtual void SetPageName(CStackedPage* page, const std::string& name);
    virtual void SetPageTitle(CStackedPage* page, const std::string& title);
    virtual void OnPageActivated(CStackedPage* /*page*/, bool /*activated*/) {}
    virtual bool CheckPages1();
    virtual bool CheckPages2();
    virtual bool CheckPages3();
    virtual bool CheckActivePage4();

    // 0 done (or already active), 1 when the active page refused to go.
    int ActivatePage(CStackedPage* page);
    HRESULT ActivateNextPage();
    CStackedPage* GetActivePage() const { return m_pActivePage; }
    const std::list<CStackedPage*>& MainPages() const { return m_mainPages; }
    const std::list<CStackedPage*>& AlternatePages() const { return m_alternatePages; }

    // Puts the page over the placeholder.
    void PlacePage(CStackedPage* page);
    // Destroys every page of the main list (the host's WM_DESTROY).
    void DestroyMainPages();

protected:
    UINT m_nPlaceholderId;
    UINT m_nTitleId;

private:
    HRESULT Add(std::list<CStackedPage*>& list, CStackedPage* page, const std::string& name,
                const std::string& title, int userValue);
    bool SaveAndCheck(CStackedPage* page, bool (CStackedPage::*check)());
    void DestroyPage(CStackedPage* page);

    CWnd* m_pHost;
    std::list<CStackedPage*> m_mainPages;
    std::list<CStackedPage*> m_alternatePages;
    CStackedPage* m_pActivePage = nullptr;
};
