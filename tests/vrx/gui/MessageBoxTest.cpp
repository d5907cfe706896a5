/*
 * Shows real message boxes and answers them with simulated keys and clicks from inside the modal
 * loop that Show runs. Show blocks until the box ends, so a test hands its steps to DrivenBox as a
 * callback, collects what it sees in locals captured by reference, and checks them after Show has
 * returned and the window is gone. Most checks compare button ids, captions and control
 * rectangles; one reads the pixels of a screenshot. The caption, the skin settings and the custom
 * captions are process-wide, so a test that changes them puts them back right after Show.
 */
#include "platform/ui/GdiText.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/TitleBar.h"
#include "platform/ui/WindowDC.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VrxBmpCaptionMgr.h"
#include "vrx/VrxMessageBox.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr const char* kCaption = "Melodara prueba";

// A box that hands itself to the test once it is on screen.
struct DrivenBox : CVrxMessageBox {
    // Runs once, on the UI thread, while Show is still blocked. It has to be set before Show and
    // has to lead to the end of the dialog, or Show does not return.
    std::function<void(DrivenBox&)> act;
    // Screen coordinates of the text control, kept here because the control no longer exists once
    // Show has returned.
    RECT textRect{};
    BOOL OnInitDialog() override
    {
        // The base goes first: the text control has its final size only after the box has laid
        // itself out.
        BOOL r = CVrxMessageBox::OnInitDialog();
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_VRXMB_TEXT), &textRect);
        // Queued rather than called here, since the window is not on screen during OnInitDialog.
        // The dialog's own loop runs it later.
        wxTheApp->CallAfter([this] {
            // A box that never appears ends with -2, which no test expects, so the test fails
            // instead of hanging.
            if (!waitFor([this] { return WxWidgetOf(m_hWnd) && WxWidgetOf(m_hWnd)->IsShownOnScreen(); }))
                return EndDialog(-2);
            // A fixed place keeps the pointer positions reachable. The pump lets the move take
            // effect before act asks for screen coordinates.
            SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            pump(100);
            act(*this);
        });
        return r;
    }
    // The ids come in index order, the same order captionOf uses, so ids and captions can be
    // compared position by position.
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
        // Gives the raise and the pointer move time to arrive; a key sent at once could go to the
        // window that was under the pointer before.
        pump(80);
        pressKey(code);
    }
    // Relies on the button controls having consecutive ids from IDC_VRXMB_BUTTON1. The text still
    // holds its '&' mnemonic mark.
    std::string captionOf(int index) const { return GetDlgItemText(static_cast<int>(IDC_VRXMB_BUTTON1) + index); }
    // The icon is not a control but a layer of the box's background, so it is looked up there by
    // its image id.
    bool hasIcon(UINT id)
    {
        for (const auto& layer : Background().m_info.m_layers)
            if (layer.m_id == static_cast<int>(id))
                return true;
        return false;
    }
};

struct MessageBox : ::testing::Test {
    // Runs once before the first test of the suite, not before each one, so a test that changes
    // the caption must restore kCaption itself.
    static void SetUpTestSuite()
    {
        RegisterFrameworkImages();
        CVRXVisualManager::GetInstance().m_messageBoxCaption = kCaption;
    }
};

// Measures on a screen DC in the default GUI font. The width tests compare this with the box's own
// layout to the pixel, so it must stay the font the box measures with.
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
    // Stops before the word that would pass the limit, so the result is at most width pixels wide
    // and short of it by less than one " abc". A limit below the width of "Aviso" still gives
    // "Aviso".
    while (textWidth(text + " abc") <= width)
        text += " abc";
    return text;
}

} // namespace

TEST_F(MessageBox, ButtonsResultsDefaultsAndKeys)
{
    // What the driver does to the open box. EscAndCloseThenEnter is for sets without OK or Cancel,
    // where the first two attempts must leave the box open and Enter has to end it.
    enum Action { Enter, Esc, EscAndCloseThenEnter, Close, ClickSecond };
    using Captions = std::vector<std::string>;
    // One box and what it must show. defaultButton is a zero-based index: MB_OK with MB_DEFBUTTON2
    // expects 0, as there is no second button, while the row with 0x200 expects 2, so Enter there
    // gives IDIGNORE. With both check box flags set, the "ask" wording wins over the "tell" one.
    struct Case {
        UINT type;
        Action action;
        int result;
        std::vector<int> buttons;
        Captions captions;
        int defaultButton;
        UINT icon;
        std::string check; // empty: hidden
    } cases[] = {
        {MB_YESNO, EscAndCloseThenEnter, IDYES, {IDYES, IDNO}, {"&Sí", "&No"}, 0, IDB_VRX_ICON_INFORMATION, ""},
        {MB_OKCANCEL | VRXMB_DONTTELLAGAIN | VRXMB_ENGLISH, Esc, IDCANCEL, {IDOK, IDCANCEL}, {"&Ok", "&Cancel"}, 0,
         IDB_VRX_ICON_WARNING, "Don't tell me again"},
        {MB_OKCANCEL | VRXMB_DONTTELLAGAIN, Esc, IDCANCEL, {IDOK, IDCANCEL}, {"&Aceptar", "&Cancelar"}, 0,
         IDB_VRX_ICON_WARNING, "No volver a mostrar"},
        {MB_OK | MB_DEFBUTTON2, Enter, IDOK, {IDOK}, {"&Aceptar"}, 0, IDB_VRX_ICON_INFORMATION, ""},
        {MB_OK | MB_ICONQUESTION, Esc, IDOK, {IDOK}, {"&Aceptar"}, 0, IDB_VRX_ICON_QUESTION, ""},
        {MB_YESNOCANCEL | VRXMB_YESTOALL | VRXMB_NOTOALL | VRXMB_DONTASKAGAIN | VRXMB_DONTTELLAGAIN | VRXMB_ENGLISH,
         Close, IDCANCEL, {IDYES, IDYESTOALL, IDNO, IDNOTOALL, IDCANCEL},
         {"&Yes", "&Yes to All", "&No", "&No to All", "&Cancel"}, 0, IDB_VRX_ICON_INFORMATION, "Don't ask me again"},
        {MB_YESNOCANCEL | VRXMB_YESTOALL | VRXMB_NOTOALL | VRXMB_DONTASKAGAIN, Close, IDCANCEL,
         {IDYES, IDYESTOALL, IDNO, IDNOTOALL, IDCANCEL}, {"&Sí", "Sí a &todo", "&No", "No a t&odo", "&Cancelar"}, 0,
         IDB_VRX_ICON_INFORMATION, "No volver a preguntar"},
        {MB_ABORTRETRYIGNORE | 0x200, Enter, IDIGNORE, {IDABORT, IDRETRY, IDIGNORE},
         {"&Anular", "&Reintentar", "&Omitir"}, 2, IDB_VRX_ICON_ERROR, ""},
        {MB_CANCELTRYCONTINUE | VRXMB_NOBEEP, Close, IDCANCEL, {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
         {"&Cancelar", "&Volver a intentar", "&Continuar"}, 0, 0, ""},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, ClickSecond, IDCANCEL, {IDRETRY, IDCANCEL}, {"&Reintentar", "&Cancelar"}, 1,
         IDB_VRX_ICON_ERROR, ""},
    };
    for (const Case& c : cases) {
        // The rows share the same assertions, so the type in hex tells which one failed.
        SCOPED_TRACE(::testing::Message() << "type 0x" << std::hex << c.type);
        DrivenBox box;
        std::vector<int> buttons;
        Captions captions;
        int defaultButton = -1;
        bool icon = false, stillOpen = false, closable = false;
        std::string check;
        box.act = [&](DrivenBox& b) {
            buttons = b.results();
            for (int i = 0; i < b.GetButtonCount(); ++i)
                captions.push_back(b.captionOf(i));
            // The close box exists on two levels, the system menu state and the GTK window's
            // deletable hint, and it counts as usable only if both allow it.
            closable = IsSystemMenuCloseEnabled(b.m_hWnd) &&
                       gtk_window_get_deletable(GTK_WINDOW(WxWidgetOf(b.m_hWnd)->GetHandle()));
            defaultButton = b.GetDefaultButton();
            // A row with icon 0 expects none, so the flag then turns true when neither the error
            // nor the information layer is there.
            icon = c.icon == 0 ? !b.hasIcon(IDB_VRX_ICON_ERROR) && !b.hasIcon(IDB_VRX_ICON_INFORMATION) : b.hasIcon(c.icon);
            // Without a check box flag the control is not created; the empty string stands for
            // that and matches the row's "".
            check = ::GetDlgItem(b.m_hWnd, IDC_VRXMB_CHECK) ? b.GetDlgItemText(IDC_VRXMB_CHECK) : "";
            switch (c.action) {
            case Enter:
                b.key(WXK_RETURN);
                break;
            case Esc:
                b.key(WXK_ESCAPE);
                break;
            case EscAndCloseThenEnter:
                b.key(WXK_ESCAPE);
                WxWidgetOf(b.m_hWnd)->Close();
                // Time for a wrong close to take effect; without it stillOpen could be read too
                // early and pass.
                pump(200);
                // IsWindow is asked first, so the widget is looked up only for a window that still
                // exists.
                stillOpen = b.IsWindow() && WxWidgetOf(b.m_hWnd)->IsShown();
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
                // Three seconds instead of waitFor's usual thirty. After that the box ends with
                // -1, a result no row expects, so Show returns and the check reports it.
                if (waitFor([&b] { return !b.IsWindow() || !WxWidgetOf(b.m_hWnd)->IsShown(); }, 3000))
                    return;
                b.EndDialog(-1);
            });
        };
        // The arguments are evaluated and the modal loop has finished before the comparison, so
        // the locals filled by act are ready for the checks below.
        EXPECT_EQ(box.Show("¿Guardar los cambios en la lista de emisoras?", WithDefaultIcon(c.type), 0), c.result);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(defaultButton, c.defaultButton);
        EXPECT_TRUE(icon);
        EXPECT_EQ(check, c.check);
        // MB_YESNO has neither id, so the sum is 0 and the box must not be closable;
        // MB_RETRYCANCEL has IDCANCEL, so the sum is 1 and it must be.
        bool okOrCancel = std::count(buttons.begin(), buttons.end(), IDOK) + std::count(buttons.begin(), buttons.end(), IDCANCEL) > 0;
        EXPECT_EQ(closable, okOrCancel) << "the close box is greyed without OK or Cancel";
        if (c.action == EscAndCloseThenEnter) {
            EXPECT_TRUE(stillOpen) << "Esc and the close box do nothing without Cancel or OK";
        }
    }
    // Set 7 and above: IDCANCEL at once, no window.
    CVrxMessageBox box;
    EXPECT_EQ(box.Show("nunca visible", 7, 0), IDCANCEL);
    EXPECT_FALSE(box.IsWindow());
}

TEST_F(MessageBox, ShortTextsShrinkTheBoxByTheDifferenceOrByAHundred)
{
    // The text control's template size in dialog units, turned into pixels with the same base
    // units the dialog uses, gives the unshrunk width T.
    RECT templ = DialogUnitsToPixels(RECT{0, 0, 304, 34}, GetDialogBaseUnits());
    int T = RectWidth(templ);
    // One gap on each side of the 200 pixel limit. Were T 600, a text measuring 440 leaves a gap
    // of 160 and the control becomes 440 wide; a text of 270 leaves 330 and the control becomes
    // 500.
    for (int narrower : {150, 320}) {
        std::string text = textOfWidth(T - narrower);
        int measured = textWidth(text);
        DrivenBox box;
        box.act = [](DrivenBox& b) { b.EndDialog(IDOK); };
        box.Show(text, MB_OK | VRXMB_NOBEEP, 0);
        int width = RectWidth(box.textRect);
        // Decided by the measured gap, not by narrower, because textOfWidth may stop some pixels
        // short of its target.
        if (T - measured <= 200)
            EXPECT_EQ(width, measured) << "shrunk by the difference";
        else
            EXPECT_EQ(width, T - 100) << "shrunk by 100 only";
    }
}

TEST_F(MessageBox, ALongCaptionLeavesRoomForTheIconAndTheCloseBox)
{
    // Far wider than the text "Hecho.", so the caption alone decides the width.
    std::string caption = "Melodara Audio Studio: comprobación de la grabación del disco";
    CVRXVisualManager::GetInstance().m_messageBoxCaption = caption;
    DrivenBox box;
    box.act = [](DrivenBox& b) { b.EndDialog(IDOK); };
    box.Show("Hecho.", MB_OK | VRXMB_NOBEEP, 0);
    CVRXVisualManager::GetInstance().m_messageBoxCaption = kCaption;
    EXPECT_EQ(RectWidth(box.textRect),
              textWidth(caption) + GetSystemMetrics(SM_CXSMICON) + GetSystemMetrics(SM_CXSIZE) + 10);
    // A close box width of 0 would let the sum above hold without any room being left for it.
    EXPECT_GT(GetSystemMetrics(SM_CXSIZE), 0);
}

namespace {

ImagePixels programIcon()
{
    // One value per pixel: 16 x 16 = 256.
    return ImagePixels{16, 16, std::vector<std::uint32_t>(256, 0xFF2A70C0)};
}

} // namespace

TEST_F(MessageBox, CustomCaptionsReplaceTheButtonSetAndALinkSitsUnderTheText)
{
    // Has to be registered before Show, as the box looks for the program icon under this id when
    // it is set up.
    RegisterGeneratedImage(CVrxBmpCaptionMgr::kProgramIconId, RT_PNG_NAME, &programIcon);
    // Captions after the first empty one are not used.
    CVrxMessageBox::SetCustomCaptions({"&Guardar", "&Descartar", "", "Nunca"});
    DrivenBox box;
    box.SetLink("Más información", "https://www.melodara.com/ayuda");
    box.SetReplacementText("La lista de emisoras ha cambiado.");
    std::vector<int> buttons;
    std::vector<std::string> captions;
    std::string text, linkCaption;
    RECT link{}, textRect{}, client{};
    // closable starts as true and is expected to be false, so the check cannot pass if act never
    // ran.
    bool icon = false, closable = true, stillOpen = false;
    box.act = [&](DrivenBox& b) {
        buttons = b.results();
        for (int i = 0; i < b.GetButtonCount(); ++i)
            captions.push_back(b.captionOf(i));
        text = b.GetDlgItemText(IDC_VRXMB_TEXT);
        HWND linkWindow = ::GetDlgItem(b.m_hWnd, IDC_VRXMB_LINK);
        // Without a link the rectangle and caption stay empty and the checks below fail, with no
        // call made on a null window.
        if (linkWindow) {
            linkCaption = GetWindowTextString(linkWindow);
            ::GetWindowRect(linkWindow, &link);
            ::MapWindowPoints(nullptr, b.m_hWnd, reinterpret_cast<POINT*>(&link), 2);
        }
        ::GetWindowRect(::GetDlgItem(b.m_hWnd, IDC_VRXMB_TEXT), &textRect);
        ::MapWindowPoints(nullptr, b.m_hWnd, reinterpret_cast<POINT*>(&textRect), 2);
        // Already in client coordinates, which is why the link and text rectangles are mapped to
        // the client area before they are compared.
        b.GetClientRect(&client);
        icon = !static_cast<wxTopLevelWindow*>(WxWidgetOf(b.m_hWnd))->GetIcons().IsEmpty();
        closable = IsSystemMenuCloseEnabled(b.m_hWnd);
        b.key(WXK_ESCAPE);
        pump(200);
        stillOpen = b.IsWindow() && WxWidgetOf(b.m_hWnd)->IsShown();
        clickOn(::GetDlgItem(b.m_hWnd, IDC_VRXMB_BUTTON1 + 1));
    };
    // A set the box does not know is no reason to refuse custom captions.
    int result = box.Show("El texto que no se ve", 7 | VRXMB_NOBEEP, 0);
    // Cleared before the checks; otherwise later boxes would show these buttons in place of their
    // own set.
    CVrxMessageBox::SetCustomCaptions({});
    // Custom buttons return IDCUSTOM_FIRST plus their index, so a click on the second gives + 1.
    EXPECT_EQ(result, IDCUSTOM_FIRST + 1);
    EXPECT_EQ(buttons, (std::vector<int>{IDCUSTOM_FIRST, IDCUSTOM_FIRST + 1}));
    EXPECT_EQ(captions, (std::vector<std::string>{"&Guardar", "&Descartar"}));
    EXPECT_EQ(text, "La lista de emisoras ha cambiado.");
    EXPECT_EQ(linkCaption, "Más información");
    // The link spans the whole client width and starts exactly where the text control ends.
    EXPECT_EQ(link.left, client.left);
    EXPECT_EQ(link.right, client.right);
    EXPECT_EQ(link.top, textRect.bottom);
    EXPECT_EQ(RectHeight(link), 12);
    EXPECT_TRUE(icon) << "the box shows the program's icon";
    EXPECT_FALSE(closable);
    EXPECT_TRUE(stillOpen) << "Esc does nothing without OK or Cancel";
}

TEST_F(MessageBox, TickedBoxRemembersTheAnswerOfARegisteredMessage)
{
    // No box is shown here: the test covers the list of registered messages and the names of the
    // answers.
    MessageBoxAutoAnswers list;
    CVrxMessageBox::RegisterAutoAnswer(list, 4711, 0, 0);
    // Same id with other flags and another answer. The first entry must win, so its flags stay 0.
    CVrxMessageBox::RegisterAutoAnswer(list, 4711, VRXMB_PERSIST, IDOK);
    // An assertion that ends the test, since the next line reads list[0].
    ASSERT_EQ(list.size(), 1u) << "a second registration is ignored";
    EXPECT_EQ(list[0]->flags, 0u);
    EXPECT_EQ(CVrxMessageBox::GetAnswerName(IDYESTOALL, true), "Yes to All");
    // Answer 0 stands for no stored answer.
    EXPECT_EQ(CVrxMessageBox::GetAnswerName(0, true), "[Always Ask]");
}

TEST_F(MessageBox, ABoxRaisedOnAWorkerShowsOnTheUiThread)
{
    // Written by the worker and read by the UI thread, hence atomic. 0 means not answered yet;
    // IDRETRY is not 0.
    std::atomic<int> answer{0};
    std::atomic<bool> boxOnUiThread{false};
    // The box runs its own loop on the UI thread: a timer there finds it
    // and answers it with Enter.
    wxTimer driver;
    int step = 0;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // This box is made inside VrxDoMessageBox, so DrivenBox cannot hook into it; it is found
        // among the top-level windows by its title.
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShownOnScreen() && static_cast<wxTopLevelWindow*>(w)->GetTitle() == kCaption) {
                boxOnUiThread = wxThread::IsMain();
                wxUIActionSimulator sim;
                // The first tick that finds the box only raises it and moves the pointer over it.
                // Enter follows on the next tick, 150 ms later, and is repeated while the box
                // stays up.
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
    // The UI thread has to keep running the toolkit here. Going straight to join would block the
    // thread that must show the box, while the worker waits for its answer.
    EXPECT_TRUE(waitFor([&] { return answer != 0; }, 8000));
    driver.Stop();
    worker.join();
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_TRUE(boxOnUiThread);
}

TEST_F(MessageBox, ScreenshotShowsTheSpanishCaptions)
{
    DrivenBox box;
    wxImage shot;
    std::vector<std::string> captions;
    std::vector<RECT> places;
    box.act = [&](DrivenBox& b) {
        ::SendMessage(::GetDlgItem(b.m_hWnd, IDC_VRXMB_CHECK), BM_SETCHECK, BST_CHECKED, 0);
        // Client coordinates match the pixels of the shot, as the shot is cropped from the client
        // area's origin.
        for (int i = 0; i < b.GetButtonCount(); ++i) {
            captions.push_back(b.captionOf(i));
            RECT r;
            ::GetWindowRect(::GetDlgItem(b.m_hWnd, IDC_VRXMB_BUTTON1 + i), &r);
            b.ScreenToClient(&r);
            places.push_back(r);
        }
        RECT client;
        b.GetClientRect(&client);
        // The shot is retaken until the pixel at (2, 2) is light, a sign that the box and not a
        // darker window over it was caught.
        shot = ScreenShotOfClient(b.m_hWnd, RectWidth(client), RectHeight(client), artifactPath("message-box.png"),
                                  [](const wxImage& image) { return image.GetRed(2, 2) > 0xC0; });
        b.EndDialog(IDCANCEL);
    };
    box.Show("La lista de emisoras ha cambiado.\n¿Desea guardar los cambios antes de cerrar el programa?",
             MB_YESNOCANCEL | MB_ICONQUESTION | VRXMB_YESTOALL | VRXMB_NOTOALL | VRXMB_DONTASKAGAIN | VRXMB_NOBEEP, 0);
    ASSERT_TRUE(shot.IsOk());
    // Every button shows its caption, about as wide as its text (the
    // default one bold).
    HDC hdc = GetDC(nullptr);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        std::string shown = captions[i];
        shown.erase(std::remove(shown.begin(), shown.end(), '&'), shown.end());
        LOGFONT lf{};
        GetObject(GetStockFont(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfWeight = i == 0 ? FW_BOLD : FW_NORMAL;
        CFont font;
        font.CreateFontIndirect(&lf);
        SelectObject(hdc, font.GetSafeHandle());
        SIZE size{};
        GetTextExtentPoint32(hdc, shown, &size);
        const RECT& r = places[i];
        // Two pixels are cut from each side so that the button's border does not count as text.
        int shownWidth = TextWidthIn(shot, wxRect(r.left + 2, r.top + 2, RectWidth(r) - 4, RectHeight(r) - 4));
        // A quarter of the width is allowed, but at least 3 pixels: 80 allows 20, while 8 would
        // allow only 2 and gets 3.
        EXPECT_NEAR(shownWidth, size.cx, std::max<int>(3, size.cx / 4)) << shown;
    }
    ReleaseDC(nullptr, hdc);
}

namespace {

// The caption takes three ids from 9740 on, so the close button's id lies beyond 9742.
enum : UINT { IDB_TEST_CAPTION = 9740, IDB_TEST_CLOSE = 9745 };

ImagePixels captionPiece()
{
    // The height of 24 is what the test later expects as the height of the caption.
    return ImagePixels{8, 24, std::vector<std::uint32_t>(8 * 24, 0xFF2B5685)};
}

// Three states of an 18 x 18 close button side by side.
ImagePixels closeButton()
{
    return ImagePixels{54, 18, std::vector<std::uint32_t>(54 * 18, 0xFFC04030)};
}

} // namespace

// A skin with a dialog caption draws the box's title bar with the caption
// text and a close box; the box's controls keep their places under it.
TEST_F(MessageBox, ASkinnedCaptionCarriesTheTitleAndTheCloseBox)
{
    // Three pieces under consecutive ids; the skin settings name only the first.
    for (UINT i = 0; i < 3; ++i)
        RegisterGeneratedImage(IDB_TEST_CAPTION + i, RT_PNG_NAME, &captionPiece);
    RegisterGeneratedImage(IDB_TEST_CLOSE, RT_PNG_NAME, &closeButton);
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    // The skin must be in place before Show, since the box picks up its caption while it is being
    // set up.
    look.m_caption[0].bitmapId = IDB_TEST_CAPTION;
    look.m_captionButtonSkins[CVrxBmpCaptionMgr::Close] = IDB_TEST_CLOSE;
    DrivenBox box;
    std::string title, windowText;
    bool closeShown = false;
    int captionHeight = 0;
    RECT text{}, button{};
    box.act = [&](DrivenBox& b) {
        // Without a skinned caption the title stays empty and the height 0, so the checks after
        // Show fail.
        if (CVrxBmpCaptionMgr* caption = b.GetBmpCaption()) {
            title = caption->GetTitle();
            captionHeight = caption->GetCaptionHeight();
            CVRXSkinButton* close = caption->GetButton(CVrxBmpCaptionMgr::Close);
            closeShown = close && (close->GetStyle() & WS_VISIBLE);
        }
        windowText = b.GetWindowText();
        // Pairs each control id with the rectangle to fill, then turns it from screen to client
        // coordinates.
        for (auto [id, rect] : {std::pair{IDC_VRXMB_TEXT, &text}, std::pair{IDC_VRXMB_BUTTON1, &button}}) {
            ::GetWindowRect(::GetDlgItem(b.m_hWnd, static_cast<int>(id)), rect);
            b.ScreenToClient(rect);
        }
        RECT client;
        b.GetClientRect(&client);
        // Only saves a picture for people to look at: a valid image is accepted at the first try
        // and the result is not used.
        ScreenShotOfClient(b.m_hWnd, RectWidth(client), RectHeight(client), artifactPath("message-box-caption.png"),
                           [](const wxImage& image) { return image.IsOk(); });
        b.EndDialog(IDOK);
    };
    box.Show("Hecho.", MB_OK | MB_ICONINFORMATION | VRXMB_NOBEEP, 0);
    // Back to the plain look, or later boxes in this process would get the skinned caption too.
    look.m_caption[0] = CVRXVisualManager::CaptionSettings{};
    look.m_captionButtonSkins[CVrxBmpCaptionMgr::Close] = 0;
    EXPECT_EQ(title, kCaption);
    EXPECT_EQ(windowText, kCaption);
    EXPECT_TRUE(closeShown);
    EXPECT_EQ(captionHeight, 24);
    // The caption is drawn inside the client area, so the text must start at 24 or lower down.
    EXPECT_GE(text.top, captionHeight) << "the text stands under the caption";
    EXPECT_GT(button.top, text.top);
}
