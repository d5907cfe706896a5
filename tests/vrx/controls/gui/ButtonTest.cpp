/*
 * Makes a CVRXButton on a bare dialog window under chosen ClearType and visual-style settings and
 * checks what its background erase paints and which timers a real click sets off. Look must exist
 * before the button, and Dialog must outlive it, so both tests declare them in that order.
 * RecordingButton notes messages on their way to the real handler, and the click test waits on
 * that record.
 */
#include "platform/ui/Gdi.h"
#include "platform/ui/ThemeParts.h"
#include "platform/ui/UiDispatcher.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/controls/VRXButton.h"

#include "support/RegistryEnv.h"
#include "ControlTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The look a button is made in: ClearType and visual styles.
class Look {
public:
    // The results of the last two calls are dropped; they are made for their effect, so they have
    // to follow both changes of setting.
    Look(bool clearType, bool styles)
    {
        // FontSmoothingType 2 is ClearType and 1 is standard smoothing.
        CVRXRegistry::SetEntry(HKEY_CURRENT_USER, "Control Panel\\Desktop", "FontSmoothingType", clearType ? 2 : 1);
        ui::SetVisualStylesAvailable(styles);
        CUxTheme::IsClearTypeEnabled(true);
        CUxTheme::IsThemeEnabled(true);
    }
    ~Look()
    {
        ui::SetVisualStylesAvailable(true);
        CUxTheme::IsThemeEnabled(true);
        CUxTheme::IsClearTypeEnabled(true);
    }

private:
    // As a member it is built before the constructor's body writes the registry entry and is
    // destroyed after the destructor's body.
    RegistryEnv m_env;
};

// Records the messages the button handles, in order.
class RecordingButton : public CVRXButton {
public:
    std::vector<std::pair<UINT, WPARAM>> seen;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Recorded before the base class acts, so the order is that of arrival. For WM_TIMER the
        // wParam is the timer's id.
        if (message == WM_TIMER || message == WM_LBUTTONDOWN)
            seen.emplace_back(message, wParam);
        return CVRXButton::OnWndMsg(message, wParam, lParam, result);
    }
};

struct Dialog {
    HWND hwnd = CreateWindowEx(0, "#32770", "", WS_POPUP, 200, 200, 200, 100, nullptr, 0, nullptr);
    ~Dialog() { DestroyWindow(hwnd); }
};

} // namespace

TEST(VRXButton, OnlyTheClassicLookWithClearTypePaintsTheParentUnderTheButton)
{
    struct Case {
        bool clearType, styles, workaround;
    };
    // All four combinations; only ClearType on with styles off expects the workaround.
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false},
                          Case{false, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "ClearType " << c.clearType << ", styles " << c.styles);
        Look look(c.clearType, c.styles);
        Dialog dialog;
        CVRXButton button;
        EXPECT_EQ(button.HasClearTypeWorkaround(), c.workaround);
        ASSERT_TRUE(button.Create("Button", "OK", WS_CHILD | BS_PUSHBUTTON, RECT{10, 10, 90, 33},
                                  CWnd::FromHandle(dialog.hwnd), 1));
        EXPECT_TRUE(CUxTheme::IsThemeAwareButton(button));
        MemoryDC dc(80, 23);
        LRESULT erased = button.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetHDC()), 0);
        std::uint32_t pixel = 0;
        std::vector<std::uint32_t> pixels(80 * 23);
        dc.ReadPixels(pixels.data());
        // Row 11, column 40 is the middle of the 80 by 23 button; the mask drops the top byte,
        // which holds no colour.
        pixel = pixels[11 * 80 + 40] & 0xFFFFFF;
        COLORREF dialogColour = CVRXVisualManager::GetInstance().GetDialogBkColor();
        // A COLORREF keeps red in its low byte, the pixels keep blue there: RGB(1, 2, 3) is
        // 0x030201 and becomes 0x010203.
        std::uint32_t dialogRgb = (GetRValue(dialogColour) << 16) | (GetGValue(dialogColour) << 8) | GetBValue(dialogColour);
        if (c.workaround) {
            EXPECT_EQ(erased, TRUE);
            EXPECT_EQ(pixel, dialogRgb);
        } else {
            EXPECT_EQ(erased, FALSE); // the plain button's default handling
        }
    }
}

TEST(VRXButton, AClickRepaintsAfterThePauseWithoutBlockingTheClick)
{
    Look look(true, false);
    Dialog dialog;
    RecordingButton button;
    ASSERT_TRUE(button.HasClearTypeWorkaround());
    ASSERT_TRUE(button.Create("Button", "Aceptar", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 110, 40},
                              CWnd::FromHandle(dialog.hwnd), 7));
    ShowWindow(dialog.hwnd, SW_SHOW);
    pump(300);
    ASSERT_TRUE(ClickAt(button, 50, 15, [&] { return !button.seen.empty(); }));
    wxStopWatch watch;
    auto sawRepaintTimer = [&] {
        for (auto& m : button.seen)
            if (m.first == WM_TIMER && m.second == CVRXButton::kRepaintTimer)
                return true;
        return false;
    };
    while (!sawRepaintTimer() && watch.Time() < 5000)
        pump(20);
    ASSERT_TRUE(sawRepaintTimer());
    // Press, end of the pause, then the 100-ms repaint, each once.
    std::vector<std::pair<UINT, WPARAM>> expected{{WM_LBUTTONDOWN, 0},
                                                  {WM_TIMER, CVRXButton::kPauseTimer},
                                                  {WM_TIMER, CVRXButton::kRepaintTimer}};
    EXPECT_EQ(button.seen, expected);
    // Three times the repaint's 100 ms, so a repeating timer would add entries.
    pump(300);
    EXPECT_EQ(button.seen.size(), 3u); // both timers were one-shot
}
