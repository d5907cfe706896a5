/*
 * Tests the date and time pickers in a real dialog, driven both through the control's messages and
 * by real clicks and keys. The fixture registers a template with one picker of each kind and shows
 * it before a test starts, as input needs a window on screen. PickerDialog records the changes the
 * pickers report, and values are compared as text. Input arrives with a delay, so a test reads its
 * result through ValueOnceShown, while values set by the program can be read at once.
 */
#include "platform/ui/DateTimePicker.h"
#include "platform/ui/Dialog.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kTemplate = 31990;
constexpr int kDate = 10;
constexpr int kTime = 11;

// Does no checking, so a test can build dates that do not exist.
SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// Date, then time of day, as one comparable text.
std::string Text(const SYSTEMTIME& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

class PickerDialog : public CDialog {
public:
    PickerDialog() : CDialog(kTemplate) {}
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The cast is made for each message but read only for WM_NOTIFY, whose lParam points to a
        // structure that starts with an NMHDR; the order of the condition below matters.
        auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
        if (message == WM_NOTIFY && change->nmhdr.code == DTN_DATETIMECHANGE)
            changes.push_back(Text(change->st));
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<std::string> changes;
};

class DateTimePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDialogTemplate({kTemplate,
                                WS_POPUP | WS_CAPTION,
                                0,
                                0,
                                200,
                                60,
                                "Pickers",
                                {
                                    {kDate, DATETIMEPICK_CLASS, "", DTS_SHORTDATEFORMAT | WS_TABSTOP, 10, 10, 84, 15},
                                    {kTime, DATETIMEPICK_CLASS, "", DTS_TIMEFORMAT | WS_TABSTOP, 100, 10, 84, 15},
                                }});
        ASSERT_TRUE(m_dialog.Create());
        m_dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(m_dialog.m_hWnd)->IsShownOnScreen(); }));
        pump(200);
    }
    void TearDown() override { m_dialog.DestroyWindow(); }

    HWND Picker(int id) const { return ::GetDlgItem(m_dialog.m_hWnd, id); }
    std::string Value(int id) const
    {
        SYSTEMTIME t{};
        EXPECT_EQ(DateTime_GetSystemtime(Picker(id), &t), GDT_VALID);
        return Text(t);
    }
    // What the picker shows once it shows `expected` or the bound ran out:
    // clicks and keys reach it through the X server a moment later.
    std::string ValueOnceShown(int id, const std::string& expected) const
    {
        // The outcome of the wait is left aside: the value is read again, so that a failed
        // comparison shows what the picker holds.
        waitFor([&] { return Value(id) == expected; });
        return Value(id);
    }
    void Set(int id, const SYSTEMTIME& t) { ASSERT_TRUE(DateTime_SetSystemtime(Picker(id), &t)); }
    // A real click on a field's up or down arrow, or on its digits.
    void Click(int id, int field, int part)
    {
        // Fields count from 0 in the order shown: hours, minutes, seconds, or day, month, year.
        // part is 1 for the up arrow, -1 for the down arrow and 0 for the digits, which are hit 4
        // pixels inside their left edge.
        ui::DateTimeFieldRects r = ui::DateTimeFieldLayout(Picker(id), field);
        const RECT& at = part > 0 ? r.up : part < 0 ? r.down : r.box;
        clickOn(Picker(id), part ? (at.left + at.right) / 2 : at.left + 4, (at.top + at.bottom) / 2);
    }

    PickerDialog m_dialog;
};

} // namespace

TEST_F(DateTimePickerTest, KeepsValidValuesAndKnowsItsFormat)
{
    Set(kDate, At(2026, 3, 14, 10, 0, 0));
    EXPECT_EQ(Value(kDate), "2026-03-14 10:00:00");
    const SYSTEMTIME invalid[] = {At(2026, 2, 30, 10, 0, 0), At(2026, 3, 14, 24, 0, 0), At(1500, 1, 1, 0, 0, 0),
                                  At(2026, 13, 1, 0, 0, 0)};
    for (const SYSTEMTIME& t : invalid)
        EXPECT_FALSE(DateTime_SetSystemtime(Picker(kDate), &t)) << Text(t);
    // None of the four refused values, among them 30 February and hour 24, has touched the last
    // good one.
    EXPECT_EQ(Value(kDate), "2026-03-14 10:00:00");
    EXPECT_TRUE(DateTime_SetFormat(Picker(kTime), "HH:mm:ss"));
    EXPECT_FALSE(DateTime_SetFormat(Picker(kTime), "hh:mm tt"));
    EXPECT_TRUE(DateTime_SetFormat(Picker(kDate), "dd/MM/yyyy"));
    EXPECT_TRUE(m_dialog.changes.empty()) << "values set by the program are not told";
}

TEST_F(DateTimePickerTest, ArrowsStepAndWrapTheFieldsAndTellTheParent)
{
    // Each field wraps by itself without carrying: the hours go from 0 to 23 on the same day, and
    // the minutes from 59 to 0 with the hours still at 23.
    Set(kTime, At(2026, 3, 14, 0, 59, 58));
    Click(kTime, 0, -1); // hours 0 down: 23
    Click(kTime, 1, 1);  // minutes 59 up: 0
    Click(kTime, 2, 1);
    Click(kTime, 2, 1); // seconds 58 up twice: 0
    EXPECT_EQ(ValueOnceShown(kTime, "2026-03-14 23:00:00"), "2026-03-14 23:00:00");
    EXPECT_EQ(m_dialog.changes, (std::vector<std::string>{"2026-03-14 23:59:58", "2026-03-14 23:00:58",
                                                           "2026-03-14 23:00:59", "2026-03-14 23:00:00"}));

    // 31 January one month up: the day is held to February.
    Set(kDate, At(2024, 1, 31, 0, 0, 0));
    Click(kDate, 1, 1);
    EXPECT_EQ(ValueOnceShown(kDate, "2024-02-29 00:00:00"), "2024-02-29 00:00:00");
}

TEST_F(DateTimePickerTest, KeysTypeAndStepTheChosenField)
{
    Set(kTime, At(2026, 3, 14, 10, 0, 0));
    Click(kTime, 0, 0);
    // Two digits fill a field and the typing moves on to the next: 01, 30, 45.
    for (int key : {'0', '1', '3', '0', '4', '5'})
        pressKey(key);
    EXPECT_EQ(ValueOnceShown(kTime, "2026-03-14 01:30:45"), "2026-03-14 01:30:45");
    // The seconds are still chosen after the last digit, so one step left reaches the minutes, and
    // down takes 30 to 29.
    pressKey(WXK_LEFT);
    pressKey(WXK_DOWN);
    EXPECT_EQ(ValueOnceShown(kTime, "2026-03-14 01:29:45"), "2026-03-14 01:29:45");
    // A number beyond the range starts the field anew with the last digit
    // (25 is no hour); a field that can take no further digit is done.
    Click(kTime, 0, 0);
    pressKey('2');
    pressKey('5');
    EXPECT_EQ(ValueOnceShown(kTime, "2026-03-14 05:29:45"), "2026-03-14 05:29:45");
    // After 5 another digit would make at least 50, so the hours are done and the 7 goes to the
    // minutes.
    pressKey('7');
    EXPECT_EQ(ValueOnceShown(kTime, "2026-03-14 05:07:45"), "2026-03-14 05:07:45");

    Set(kDate, At(2026, 3, 14, 0, 0, 0));
    Click(kDate, 2, 0);
    for (int key : {'2', '0', '2', '8'})
        pressKey(key);
    EXPECT_EQ(ValueOnceShown(kDate, "2028-03-14 00:00:00"), "2028-03-14 00:00:00");
    Click(kDate, 0, 0);
    // 3 can still become 30 or 31, so the day waits for a second digit.
    pressKey('3');
    pressKey('1');
    EXPECT_EQ(ValueOnceShown(kDate, "2028-03-31 00:00:00"), "2028-03-31 00:00:00");

    // A disabled picker takes no clicks.
    ::EnableWindow(Picker(kDate), FALSE);
    Click(kDate, 0, 1);
    EXPECT_EQ(ValueOnceShown(kDate, "2028-03-31 00:00:00"), "2028-03-31 00:00:00");
}
