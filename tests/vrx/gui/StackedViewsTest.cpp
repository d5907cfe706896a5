// Pages of a stacked form: one main page active over the placeholder,
// cycling, swapping with the alternate stack, a page that will not go.
#include "vrx/StackedFormView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum : UINT { IDD_STACK_FORM = 9300, IDD_STACK_PAGE = 9301, IDC_PLACEHOLDER = 1400, IDC_TITLE = 1401 };

void registerTemplates()
{
    RegisterDialogTemplate(DialogTemplate{IDD_STACK_FORM, WS_CHILD, 0, 0, 200, 120, "",
                                          {{IDC_TITLE, "Static", "", 0, 0, 0, 200, 10},
                                           {IDC_PLACEHOLDER, "Static", "", 0, 10, 20, 150, 80}}});
    RegisterDialogTemplate(DialogTemplate{IDD_STACK_PAGE, WS_CHILD, 0, 0, 50, 50, "Página", {}});
}

// Writes its activation and its deletion to a log shared by the pages of a test, which shows both
// the order of events and who deletes a page when. The log must outlive the page, because the
// destructor still writes to it.
struct Page : CStackedPage {
    explicit Page(std::vector<std::string>* log, bool willGo = true) : CStackedPage(IDD_STACK_PAGE), log(log), willGo(willGo) {}
    ~Page() override { log->push_back("deleted " + m_strName); }
    void OnPageActivated() override { log->push_back("shown " + m_strName); }
    bool CanDeactivate(bool) override { return willGo; }
    std::vector<std::string>* log;
    bool willGo;
};

struct Form : CStackedFormView {
    Form() : CStackedFormView(IDC_PLACEHOLDER, IDD_STACK_FORM, IDC_TITLE) {}
};

class StackedViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTemplates();
        ASSERT_TRUE(frame.CreateEx(0, "StackTestFrame", "", WS_POPUP, RECT{0, 0, 600, 400}, nullptr, 0));
        ASSERT_TRUE(form.Create(&frame, 100));
        // Both windows must be shown, as IsWindowVisible is true only when the window and its
        // parents are visible.
        frame.ShowWindow(SW_SHOW);
        form.ShowWindow(SW_SHOW);
    }
    RECT placeOf(HWND hwnd)
    {
        RECT r;
        ::GetWindowRect(hwnd, &r);
        form.ScreenToClient(&r);
        return r;
    }
    // Declared before the form so that it is destroyed after it: pages that the form deletes on
    // its way out can still write their last entry.
    std::vector<std::string> log;
    CWnd frame;
    Form form;
};

TEST_F(StackedViews, PagesCycleOverThePlaceholder)
{
    EXPECT_EQ(form.ActivateNextPage(), E_FAIL) << "no page yet";
    EXPECT_FALSE(form.GetDlgItem(IDC_PLACEHOLDER)->IsWindowVisible());
    // Added pages belong to the form. RemovePage deletes the page, as the log shows further down,
    // so a must not be used after that call.
    auto* a = new Page(&log);
    auto* b = new Page(&log);
    form.AddPage(a, "a", "Primera", 1);
    form.AddPage(b, "b", "", 2);
    EXPECT_EQ(form.GetActivePage(), a);
    EXPECT_EQ(b->m_strTitle, "b") << "the title is the name when none is given";
    RECT holder = placeOf(form.GetDlgItem(IDC_PLACEHOLDER)->m_hWnd);
    RECT page = placeOf(a->m_hWnd);
    EXPECT_TRUE(EqualRect(&holder, &page));
    EXPECT_EQ(form.GetDlgItemText(IDC_TITLE), "Primera");

    form.ActivateNextPage();
    EXPECT_EQ(form.GetActivePage(), b);
    EXPECT_TRUE(b->IsWindowVisible());
    EXPECT_FALSE(a->IsWindowVisible());
    // From the last page the cycle wraps round to the first.
    form.ActivateNextPage();
    EXPECT_EQ(form.GetActivePage(), a);
    EXPECT_EQ((std::vector<std::string>{"shown a", "shown b", "shown a"}), log);

    EXPECT_EQ(form.RemovePage(a), S_OK);
    EXPECT_EQ(form.GetActivePage(), b) << "the next page takes over";
    EXPECT_EQ(log.back(), "deleted a");
    // A page on the stack is fine here because it is never added: the form turns it down and does
    // not delete it.
    Page stranger(&log);
    EXPECT_EQ(form.RemovePage(&stranger), E_FAIL);
}

TEST_F(StackedViews, SwapShowsTheAlternatePageInItsPlace)
{
    auto* main = new Page(&log);
    auto* spare = new Page(&log);
    form.AddPage(main, "main", "", 0);
    form.AddAlternatePage(spare, "spare", "", 0);
    EXPECT_FALSE(spare->IsWindowVisible());
    // The main page comes first and the alternate second. The refused call changes nothing, so the
    // same two pages can be swapped right after it.
    EXPECT_EQ(form.SwapPage(spare, main), E_FAIL) << "each must be in its own list";
    EXPECT_EQ(form.SwapPage(main, spare), S_OK);
    EXPECT_EQ(form.GetActivePage(), spare);
    EXPECT_TRUE(spare->IsWindowVisible());
    EXPECT_EQ(form.MainPages().front(), spare);
    EXPECT_EQ(form.AlternatePages().front(), main);
}

TEST_F(StackedViews, APageThatRefusesToGoStaysActive)
{
    auto* stubborn = new Page(&log, false);
    auto* other = new Page(&log);
    form.AddPage(stubborn, "s", "", 0);
    form.AddPage(other, "o", "", 0);
    // A refused change returns 1 and must leave the new page hidden as well as the old one active.
    EXPECT_EQ(form.ActivatePage(other), 1);
    EXPECT_EQ(form.GetActivePage(), stubborn);
    EXPECT_FALSE(other->IsWindowVisible());
}

TEST_F(StackedViews, PagesGoWithTheFormWindowAlternatesWithTheObject)
{
    auto* main = new Page(&log);
    auto* spare = new Page(&log);
    {
        // The inner block ends the form's life before the last check. Destroying its window
        // deletes only the main page; the alternate lasts until the form object goes.
        Form local;
        ASSERT_TRUE(local.Create(&frame, 101));
        local.AddPage(main, "main", "", 0);
        local.AddAlternatePage(spare, "spare", "", 0);
        local.DestroyWindow();
        EXPECT_EQ(log.back(), "deleted main");
        EXPECT_TRUE(local.AlternatePages().size() == 1);
    }
    EXPECT_EQ(log.back(), "deleted spare");
}

} // namespace
