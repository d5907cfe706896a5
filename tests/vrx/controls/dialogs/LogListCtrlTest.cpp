/*
 * Tests the log list as a live child window: what a new entry puts into the columns, that the view
 * follows the newest line, and how the description column shares the width. Each test first calls
 * make, which creates the window and runs Setup, and then reads the results back through list view
 * messages.
 */
#include "vrx/controls/VRXLogListCtrl.h"

#include "platform/ui/ListViewMessages.h"
#include "platform/ui/SysColors.h"
#include "vrx/VRXTaskManager.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

namespace {

std::string cell(CWnd& list, int row, int column)
{
    char text[256];
    LVITEMA item{LVIF_TEXT, row, column, 0, 0, text, sizeof text};
    list.SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

int image(CWnd& list, int row)
{
    // The icon index starts as -1 so that a message that fills in nothing is not mistaken for icon
    // 0.
    LVITEMA item{LVIF_IMAGE, row, 0, 0, 0, nullptr, 0, -1};
    list.SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

struct LogList : ::testing::Test {
    void make(int width)
    {
        ASSERT_TRUE(createChild(list, "SysListView32", host, RECT{5, 5, 5 + width, 125}, LVS_REPORT));
        list.Setup();
    }
    // The host is declared before the list so that it outlives it.
    ControlHost host{560, 140};
    CVRXLogListCtrl list;
};

} // namespace

TEST_F(LogList, RowsCarryKindIconTimeAndTextInOrder)
{
    make(520);
    SYSTEMTIME st{2026, 3, 0, 14, 9, 30, 5, 0};
    LONGLONG fileTime = 0;
    ASSERT_TRUE(SystemTimeToFileTimeChecked(st, fileTime));
    std::string expected;
    // The expected text comes from the same formatter as is used below, so the test does not
    // depend on how the time is written.
    FormatFileTime(expected, CVRXTime(fileTime), 43);

    EXPECT_EQ(list.AddEntry(VRX::ReportInformation, CVRXTime(fileTime), "Iniciando Tarea: Grabar"), 0);
    EXPECT_EQ(list.AddEntry(VRX::ReportWarning, 0, "Velocidad reducida"), 1);
    EXPECT_EQ(list.AddEntry(VRX::ReportCompleted, 0, "¡Grabar Completado!"), 2);

    EXPECT_EQ(list.SendMessage(LVM_GETITEMCOUNT), 3);
    EXPECT_EQ(cell(list, 0, 1), expected);
    EXPECT_EQ(cell(list, 0, 2), "Iniciando Tarea: Grabar");
    EXPECT_EQ(cell(list, 2, 2), "¡Grabar Completado!");
    EXPECT_EQ(image(list, 0), 1);
    EXPECT_EQ(image(list, 1), 3);
    EXPECT_EQ(image(list, 2), 4);
    // An entry without a time shows the time it was added.
    std::string before, after;
    // The entry is added between two readings of the clock; its text must match one of them, even
    // if the displayed time changes in between.
    FormatFileTime(before, CVRXTime("Now"), 43);
    list.AddEntry(VRX::ReportErrorKind, 0, "Error de escritura");
    FormatFileTime(after, CVRXTime("Now"), 43);
    std::string shown = cell(list, 3, 1);
    EXPECT_TRUE(shown == before || shown == after) << shown;
}

TEST_F(LogList, NewestLineStaysInView)
{
    make(520);
    for (int i = 0; i < 40; ++i)
        list.AddEntry(VRX::ReportInformation, 0, "Línea " + std::to_string(i));
    ASSERT_TRUE(waitFor([&] {
        pump(30);
        return list.SendMessage(LVM_GETTOPINDEX) > 0;
    }));
    // The last of 40 rows has index 39, so it is in view when top plus page reaches 40.
    LRESULT top = list.SendMessage(LVM_GETTOPINDEX), page = list.SendMessage(LVM_GETCOUNTPERPAGE);
    EXPECT_GE(top + page, 40);
}

TEST_F(LogList, DescriptionFillsTheRestOrGetsOneHundredPixels)
{
    make(520);
    ASSERT_GT(list.GetReserve(), 40);
    RECT client;
    list.GetClientRect(&client);
    EXPECT_EQ(list.SendMessage(LVM_GETCOLUMNWIDTH, 2),
              RectWidth(client) - GetSystemMetrics(SM_CXVSCROLL) - list.GetReserve());
    EXPECT_EQ(list.SendMessage(LVM_GETCOLUMNWIDTH, 0), 20);

    // A control no wider than the reserve leaves nothing for the description, which then gets its
    // fixed 100 pixels.
    list.MoveWindow(5, 5, list.GetReserve(), 120);
    EXPECT_EQ(list.SendMessage(LVM_GETCOLUMNWIDTH, 2), 100);
}
