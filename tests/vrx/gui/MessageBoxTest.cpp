#include "platform/ui/GdiText.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/WindowDC.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VrxMessageBox.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr const char* kCaption = "Melodara prueba";

// A box that hands itself to the test once it is on screen.
struct DrivenBox : CVrxMessageBox {
    std::function<void(DrivenBox&)> act;
    RECT textRect{};
    BOOL OnInitDialog() override
    {
        BOOL r = CVrxMessageBox::OnInitDialog();
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_VRXMB_TEXT), &textRect);
        wxTheApp->CallAfter([this] {
            if (!waitFor([this] { return WxWidgetOf(m_hWnd) && WxWidgetOf(m_hWnd)->IsShownOnScreen(); }))
                return EndDialog(-2);
            SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            pump(100);
            act(*this);
        });
        return r;
    }
    std::vector<int> results() const
    {
        std::vector<int> out;
        for (int i = 0; i < GetButtonCount(); ++i)
            out.push_back(GetButtonResult(i));
        return out;
    }
    // Keys go to the window under the pointer: the box comes to the top
    // and the pointer over it before each key.
    void key(int code)
    {
        wxWindow* widget = WxWidgetOf(m_hWnd);
        widget->Raise();
        wxUIActionSimulator().MouseMove(widget->ClientToScreen(wxPoint(10, 10)));
        pump(80);
        pressKey(code);
    }
    std::string captionOf(int index) const { return GetDlgItemText(static_cast<int>(IDC_VRXMB_BUTTON1) + index); }
    bool hasIcon(UINT id)
    {
        for (const auto& layer : Background().m_info.m_layers)
            if (layer.m_id == static_cast<int>(id))
                return true;
        return false;
    }
};

struct MessageBox : ::testing::Test {
    static void SetUpTestSuite()
    {
        RegisterFrameworkImages();
        CVRXVisualManager::GetInstance().m_messageBoxCaption = kCaption;
    }
};

int textWidth(const std::string& text)
{
    HDC hdc = GetDC(nullptr);
    SelectObject(hdc, GetStockFont(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32(hdc, text, &size);
    ReleaseDC(nullptr, hdc);
    return size.cx;
}

// A text about width pixels wide.
std::string textOfWidth(int width)
{
    std::string text = "Aviso";
    while (textWidth(text + " abc") <= width)
        text += " abc";
    return text;
}

} // namespace

TEST_F(MessageBox, ButtonsResultsDefaultsAndKeys)
{
    enum Action { Enter, Esc, EscThenEnter, Close, ClickSecond };
    struct Case {
        UINT type;
        Action action;
        int result;
        std::vector<int> buttons;
        int defaultButton;
        UINT icon;
        std::string check; // empty: hidden
    } cases[] = {
        {MB_YESNO, EscThenEnter, IDYES, {IDYES, IDNO}, 0, IDB_VRX_ICON_INFORMATION, ""},
        {MB_OKCANCEL | VRXMB_DONTTELLAGAIN | VRXMB_ENGLISH, Esc, IDCANCEL, {IDOK, IDCANCEL}, 0,
         IDB_VRX_ICON_WARNING, "Don't tell me again"},
        {MB_OK | MB_DEFBUTTON2, Enter, IDOK, {IDOK}, 0, IDB_VRX_ICON_INFORMATION, ""},
        {MB_OK | MB_ICONQUESTION, Esc, IDOK, {IDOK}, 0, IDB_VRX_ICON_QUESTION, ""},
        {MB_YESNOCANCEL | VRXMB_YESTOALL | VRXMB_NOTOALL | VRXMB_DONTASKAGAIN | VRXMB_DONTTELLAGAIN | VRXMB_ENGLISH,
         Close, IDCANCEL, {IDYES, IDYESTOALL, IDNO, IDNOTOALL, IDCANCEL}, 0, IDB_VRX_ICON_INFORMATION,
         "Don't ask me again"},
        {MB_ABORTRETRYIGNORE | 0x200, Enter, IDIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 2, IDB_VRX_ICON_ERROR, ""},
        {MB_CANCELTRYCONTINUE | VRXMB_NOBEEP, Close, IDCANCEL, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 0, 0, ""},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, ClickSecond, IDCANCEL, {IDRETRY, IDCANCEL}, 1, IDB_VRX_ICON_ERROR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type 0x" << std::hex << c.type);
        DrivenBox box;
        std::vector<int> buttons;
        int defaultButton = -1;
        bool icon = false, stillOpenAfterEsc = false;
        std::string check;
        box.act = [&](DrivenBox& b) {
            buttons = b.results();
            defaultButton = b.GetDefaultButton();
            icon = c.icon == 0 ? !b.hasIcon(IDB_VRX_ICON_ERROR) && !b.hasIcon(IDB_VRX_ICON_INFORMATION) : b.hasIcon(c.icon);
            check = ::GetDlgItem(b.m_hWnd, IDC_VRXMB_CHECK) ? b.GetDlgItemText(IDC_VRXMB_CHECK) : "";
            switch (c.action) {
            case Enter:
                b.key(WXK_RETURN);
                break;
            case Esc:
                b.key(WXK_ESCAPE);
                break;
            case EscThenEnter:
                b.key(WXK_ESCAPE);
                pump(200);
                stillOpenAfterEsc = b.IsWindow() && WxWidgetOf(b.m_hWnd)->IsShown();
                b.key(WXK_RETURN);
                break;
            case Close:
                WxWidgetOf(b.m_hWnd)->Close();
                break;
            case ClickSecond:
                clickOn(::GetDlgItem(b.m_hWnd, IDC_VRXMB_BUTTON1 + 1));
                break;
            }
            // A key that did nothing must not leave the test hanging.
            wxTheApp->CallAfter([&b] {
                if (waitFor([&b] { return !b.IsWindow() || !WxWidgetOf(b.m_hWnd)->IsShown(); }, 3000))
                    return;
                b.EndDialog(-1);
            });
        };
        EXPECT_EQ(box.Show("¿Guardar los cambios en la lista de emisoras?", WithDefaultIcon(c.type), 0), c.result);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(defaultButton, c.defaultButton);
        EXPECT_TRUE(icon);
        EXPECT_EQ(check, c.check);
        if (c.action == EscThenEnter) {
            EXPECT_TRUE(stillOpenAfterEsc) << "Esc does nothing without Cancel or OK";
        }
    }
    // Set 7 and above: IDCANCEL at once, no window.
    CVrxMessageBox box;
    EXPECT_EQ(box.Show("nunca visible", 7, 0), IDCANCEL);
    EXPECT_FALSE(box.IsWindow());
}

TEST_F(MessageBox, ShortTextsShrinkTheBoxByTheDifferenceOrByAHundred)
{
    RECT templ = DialogUnitsToPixels(RECT{0, 0, 304, 34}, GetDialogBaseUnits());
    int T = RectWidth(templ);
    for (int narrower : {150, 320}) {
        std::string text = textOfWidth(T - narrower);
        int measured = textWidth(text);
        DrivenBox box;
        box.act = [](DrivenBox& b) { b.EndDialog(IDOK); };
        box.Show(text, MB_OK | VRXMB_NOBEEP, 0);
        int width = RectWidth(box.textRect);
        if (T - measured <= 200)
            EXPECT_EQ(width, measured) << "shrunk by the difference";
        else
            EXPECT_EQ(width, T - 100) << "shrunk by 100 only";
    }
}

TEST_F(MessageBox, TickedBoxRemembersTheAnswerOfARegisteredMessage)
{
    MessageBoxAutoAnswers list;
    CVrxMessageBox::RegisterAutoAnswer(list, 4711, 0, 0);
    CVrxMessageBox::RegisterAutoAnswer(list, 4711, VRXMB_PERSIST, IDOK);
    ASSERT_EQ(list.size(), 1u) << "a second registration is ignored";
    EXPECT_EQ(list[0]->flags, 0u);
    EXPECT_EQ(CVrxMessageBox::GetAnswerName(IDYESTOALL, true), "Yes to All");
    EXPECT_EQ(CVrxMessageBox::GetAnswerName(0, true), "[Always Ask]");
}

TEST_F(MessageBox, ABoxRaisedOnAWorkerShowsOnTheUiThread)
{
    std::atomic<int> answer{0};
    std::atomic<bool> boxOnUiThread{false};
    // The box runs its own loop on the UI thread: a timer there finds it
    // and answers it with Enter.
    wxTimer driver;
    int step = 0;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShownOnScreen() && static_cast<wxTopLevelWindow*>(w)->GetTitle() == kCaption) {
                boxOnUiThread = wxThread::IsMain();
                wxUIActionSimulator sim;
                if (step++ == 0) {
                    w->Raise();
                    sim.MouseMove(w->ClientToScreen(wxPoint(10, 10)));
                } else {
                    sim.Char(WXK_RETURN);
                }
            }
    });
    driver.Start(150);
    std::thread worker([&] { answer = VrxDoMessageBox("Error al grabar el disco. ¿Reintentar?", MB_RETRYCANCEL, 0); });
    EXPECT_TRUE(waitFor([&] { return answer != 0; }, 8000));
    driver.Stop();
    worker.join();
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_TRUE(boxOnUiThread);
}

TEST_F(MessageBox, Screenshot)
{
    DrivenBox box;
    bool saved = false;
    box.act = [&](DrivenBox& b) {
        ::SendMessage(::GetDlgItem(b.m_hWnd, IDC_VRXMB_CHECK), BM_SETCHECK, BST_CHECKED, 0);
        RECT client;
        b.GetClientRect(&client);
        wxImage shot = ScreenShotOfClient(b.m_hWnd, RectWidth(client), RectHeight(client), artifactPath("message-box.png"),
                                          [](const wxImage& image) { return image.GetRed(2, 2) > 0xC0; });
        saved = shot.IsOk();
        b.EndDialog(IDCANCEL);
    };
    box.Show("La lista de emisoras ha cambiado.\n¿Desea guardar los cambios antes de cerrar el programa?",
             MB_YESNOCANCEL | MB_ICONQUESTION | VRXMB_YESTOALL | VRXMB_NOTOALL | VRXMB_DONTASKAGAIN | VRXMB_ENGLISH |
                 VRXMB_NOBEEP,
             0);
    EXPECT_TRUE(saved);
}
