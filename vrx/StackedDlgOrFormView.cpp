/*
 * Runs a set of dialog pages that share one place in a host window. Pages are created over a
 * placeholder control when added, and activating one hides the previous page, provided that page
 * agrees. A second list holds alternate pages that can be swapped into the main list without
 * changing its order. The group checks go through the main pages, saving their data first in two
 * of the three rounds. The stack owns its pages and deletes them on removal or destruction.
 */
#include "vrx/StackedDlgOrFormView.h"

#include <algorithm>

CStackedDlgOrFormView::CStackedDlgOrFormView(CWnd* host, UINT placeholderId, UINT titleId)
    : m_nPlaceholderId(placeholderId), m_nTitleId(titleId), m_pHost(host)
{
}

CStackedDlgOrFormView::~CStackedDlgOrFormView()
{
    DestroyMainPages();
    // Alternate pages go with the stack.
    for (CStackedPage* page : m_alternatePages)
        DestroyPage(page);
    m_alternatePages.clear();
}

HRESULT CStackedDlgOrFormView::AddPage(CStackedPage* page, const std::string& name, const std::string& title,
                                       int userValue)
{
    HRESULT hr = Add(m_mainPages, page, name, title, userValue);
    // The first main page is shown at once; later ones wait to be activated.
    if (SUCCEEDED(hr) && !m_pActivePage)
        ActivatePage(page);
    return hr;
}

HRESULT CStackedDlgOrFormView::AddAlternatePage(CStackedPage* page, const std::string& name,
                                                const std::string& title, int userValue)
{
    return Add(m_alternatePages, page, name, title, userValue);
}

HRESULT CStackedDlgOrFormView::Add(std::list<CStackedPage*>& list, CStackedPage* page, const std::string& name,
                                   const std::string& title, int userValue)
{
    if (!page)
        return E_POINTER;
    list.push_back(page);
    page->m_pStack = this;
    page->m_nUserValue = userValue;
    // The window has to exist before the fallback name can be read from its text. m_bCreated is
    // set last, and DestroyPage ignores a page without it.
    page->Create(page->m_nIDTemplate, m_pHost);
    page->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    page->m_strName = name.empty() ? page->GetWindowText() : name;
    page->m_strTitle = title.empty() ? page->m_strName : title;
    PlacePage(page);
    page->EnableWindow(TRUE);
    page->OnPageAdded();
    page->m_bCreated = TRUE;
    return S_OK;
}

void CStackedDlgOrFormView::PlacePage(CStackedPage* page)
{
    if (!page || !page->IsWindow() || !m_pHost || !m_pHost->IsWindow())
        return;
    HWND placeholder = ::GetDlgItem(m_pHost->m_hWnd, static_cast<int>(m_nPlaceholderId));
    if (!m_nPlaceholderId || !placeholder)
        return;
    RECT r;
    ::GetWindowRect(placeholder, &r);
    m_pHost->ScreenToClient(&r);
    page->SetWindowPos(nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOACTIVATE | SWP_NOZORDER);
}

int CStackedDlgOrFormView::ActivatePage(CStackedPage* page)
{
    if (!page || page == m_pActivePage)
        return 0;
    if (CStackedPage* old = m_pActivePage) {
        // A refusal returns 1 and leaves the old page shown and active; 0 also covers a null or
        // already active page.
        if (!old->CanDeactivate(false))
            return 1;
        old->ShowWindow(SW_HIDE);
        old->m_bActive = FALSE;
        OnPageActivated(old, false);
    }
    PlacePage(page);
    page->ShowWindow(SW_SHOW);
    // Without SWP_NOZORDER the null predecessor puts the page on top of its siblings.
    page->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    page->Invalidate(TRUE);
    page->UpdateWindow();
    page->OnPageActivated();
    page->m_bActive = TRUE;
    // Must come before SetPageTitle, which updates the label for the active page alone.
    m_pActivePage = page;
    SetPageTitle(page, page->m_strTitle);
    OnPageActivated(page, true);
    return 0;
}

HRESULT CStackedDlgOrFormView::ActivateNextPage()
{
    if (m_mainPages.empty())
        return E_FAIL;
    // Wraps round at the end. If the active page is not in the main list, or there is none, the
    // first page is next.
    auto it = std::find(m_mainPages.begin(), m_mainPages.end(), m_pActivePage);
    if (it == m_mainPages.end() || ++it == m_mainPages.end())
        it = m_mainPages.begin();
    ActivatePage(*it);
    return S_OK;
}

HRESULT CStackedDlgOrFormView::RemovePage(CStackedPage* page)
{
    auto it = std::find(m_mainPages.begin(), m_mainPages.end(), page);
    if (it == m_mainPages.end())
        return E_FAIL;
    // The list iterator stays valid through the activation. A page that refuses to yield is still
    // removed, and then no page is active.
    if (page == m_pActivePage) {
        ActivateNextPage();
        // The last page leaves no active page behind.
        if (m_pActivePage == page)
            m_pActivePage = nullptr;
    }
    m_mainPages.erase(it);
    DestroyPage(page);
    return S_OK;
}

void CStackedDlgOrFormView::DestroyPage(CStackedPage* page)
{
    if (!page->m_bCreated)
        return;
    // Cleared first so that a nested call for the same page returns at once. The answer of
    // CanDeactivate is ignored, since destruction goes ahead regardless.
    page->m_bCreated = FALSE;
    page->CanDeactivate(true);
    page->OnPageDestroying();
    page->DestroyWindow();
    delete page;
}

void CStackedDlgOrFormView::DestroyMainPages()
{
    m_pActivePage = nullptr;
    for (CStackedPage* page : m_mainPages)
        DestroyPage(page);
    m_mainPages.clear();
}

HRESULT CStackedDlgOrFormView::SwapPage(CStackedPage* mainPage, CStackedPage* alternatePage)
{
    // Both pages must be found before either list changes.
    auto m = std::find(m_mainPages.begin(), m_mainPages.end(), mainPage);
    auto a = std::find(m_alternatePages.begin(), m_alternatePages.end(), alternatePage);
    if (m == m_mainPages.end() || a == m_alternatePages.end())
        return E_FAIL;
    *m = alternatePage;
    *a = mainPage;
    if (mainPage == m_pActivePage)
        ActivatePage(alternatePage);
    return S_OK;
}

void CStackedDlgOrFormView::SetPageName(CStackedPage* page, const std::string& name)
{
    if (page)
        page->m_strName = name;
}

void CStackedDlgOrFormView::SetPageTitle(CStackedPage* page, const std::string& title)
{
    if (!page)
        return;
    page->m_strTitle = title;
    // An empty title is stored but leaves the label's text as it is.
    if (page != m_pActivePage || !m_nTitleId || title.empty() || !m_pHost)
        return;
    if (CWnd* label = m_pHost->GetDlgItem(static_cast<int>(m_nTitleId))) {
        label->SetWindowText(title);
        label->Invalidate(TRUE);
    }
}

bool CStackedDlgOrFormView::SaveAndCheck(CStackedPage* page, bool (CStackedPage::*check)())
{
    if (page->SaveData())
        return (page->*check)();
    // After a failed save the focus request names the page's chosen target, or else the failed
    // control; a handle of -1 posts nothing. Posting lets the current handling finish first.
    HWND target = page->m_hFocusTarget ? page->m_hFocusTarget : page->m_hFailedControl;
    if (target != reinterpret_cast<HWND>(-1))
        page->PostMessage(WM_VRX_PAGE_FOCUS, reinterpret_cast<WPARAM>(target), 0);
    return false;
}

bool CStackedDlgOrFormView::CheckPages1()
{
    // all_of stops at the first failing page, so later pages are neither saved nor checked; with
    // no pages the result is true.
    return std::all_of(m_mainPages.begin(), m_mainPages.end(),
                       [this](CStackedPage* p) { return SaveAndCheck(p, &CStackedPage::Check1); });
}

bool CStackedDlgOrFormView::CheckPages2()
{
    // This round runs its check without saving the pages first.
    return std::all_of(m_mainPages.begin(), m_mainPages.end(), [](CStackedPage* p) { return p->Check2(); });
}

bool CStackedDlgOrFormView::CheckPages3()
{
    return std::all_of(m_mainPages.begin(), m_mainPages.end(),
                       [this](CStackedPage* p) { return SaveAndCheck(p, &CStackedPage::Check3); });
}

bool CStackedDlgOrFormView::CheckActivePage4()
{
    // Having no active page counts as a failure.
    return m_pActivePage && m_pActivePage->Check4();
}
