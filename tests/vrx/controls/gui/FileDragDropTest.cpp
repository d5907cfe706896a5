// Real drags with the pointer (xdotool through the X server) from one of
// the program's windows onto a list in another.
#include "vrx/controls/VRXFileDropTarget.h"
#include "vrx/controls/VrxListView.h"
#include "vrx/controls/XListCtrl.h"

#include "DragTesting.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr UINT kDropMessage = WM_USER + 5;

// A list that takes dropped files; the window records the drop messages.
class HostWindow : public CWnd {
public:
    HostWindow()
    {
        CreateEx(0, "DropHostWindow", "host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 250}, nullptr, 0);
        list.Create(WS_VISIBLE, RECT{10, 10, 290, 240}, this, 50034);
        target = std::make_unique<CVRXFileDropTarget>(&list, this, kDropMessage);
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == kDropMessage) {
            auto* from = reinterpret_cast<CVRXFileDropTarget*>(wParam);
            drops.push_back(from->m_Names);
            effects.push_back(from->m_DropEffect);
            extras.push_back(from->m_bHasExtraData ? std::string(from->m_ExtraData.begin(), from->m_ExtraData.end())
                                                   : std::string("(none)"));
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    CXListCtrl list;
    std::unique_ptr<CVRXFileDropTarget> target;
    std::vector<std::vector<std::string>> drops;
    std::vector<DROPEFFECT> effects;
    std::vector<std::string> extras;
};

// A list view of names beside their folder's name whose selected rows
// leave by a file drag carrying extra bytes.
class ListSourceWindow : public CWnd {
public:
    ListSourceWindow(const std::string& folder) : m_folder(folder)
    {
        CreateEx(0, "ListDragSourceWindow", "rows", WS_POPUP | WS_VISIBLE, RECT{0, 0, 260, 160}, nullptr, 0);
        HWND hwnd = CreateWindowEx(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 5, 5, 250, 150, m_hWnd,
                                   7, nullptr);
        list.SubclassWindow(hwnd);
        list.InsertColumn(0, "Carpeta", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "Nombre", LVCFMT_LEFT, 120);
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const auto* info = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (message == WM_NOTIFY && info->hdr.code == LVN_BEGINDRAG) {
            static const BYTE extra[] = {'p', 'i', 's', 't', 'a', 's'};
            effect = m_drag.DragListSelection(*info, m_folder, 1, DROPEFFECT_COPY | DROPEFFECT_MOVE, extra, sizeof extra);
            NMLISTVIEW fromAnother = *info;
            fromAnother.hdr.hwndFrom = m_hWnd;
            notListEffect = m_drag.DragListSelection(fromAnother, m_folder, 1, DROPEFFECT_COPY, extra, sizeof extra);
            ended = true;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    CVrxListView list;
    DROPEFFECT effect = 0xFF, notListEffect = 0xFF;
    bool ended = false;

private:
    std::string m_folder;
    CVRXFileDragSource m_drag;
};

class FileDragDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"one.wav", "two words.mp3"}) {
            std::ofstream(dir.file(name)) << name;
            paths.push_back(dir.file(name));
        }
        source.paths = paths;
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(host.list)->IsShownOnScreen(); }));
        // Without a window manager a place given before the window was
        // mapped is lost: the windows are placed once shown.
        source.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        host.SetWindowPos(nullptr, 400, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        pump(200);
    }
    void TearDown() override
    {
        // Nothing stays pressed for the next test.
        std::system("xdotool keyup ctrl mouseup 1 2>/dev/null");
        pump(100);
    }

    TempDir dir;
    std::vector<std::string> paths;
    DragSourceWindow source;
    HostWindow host;
};

TEST_F(FileDragDropTest, DropPostsTheHostMessageOnceWithThePaths)
{
    dragWithXdotool(screenCentre(source), screenCentre(host.list), "mouseup 1");
    ASSERT_TRUE(waitFor([&] { return source.ended && !host.drops.empty(); }, 10000));
    pump(300);
    ASSERT_EQ(1u, host.drops.size());
    EXPECT_EQ(paths, host.drops[0]);
    EXPECT_EQ(DROPEFFECT_MOVE, host.effects[0]);
    // The other program (here the source) is told of a copy only.
    EXPECT_EQ(DROPEFFECT_COPY, source.effect);
}

TEST_F(FileDragDropTest, CtrlHeldAtTheDropRecordsCopy)
{
    dragWithXdotool(screenCentre(source), screenCentre(host.list),
                    "keydown ctrl sleep 0.2 mousemove 552 170 sleep 0.3 mouseup 1 sleep 0.1 keyup ctrl");
    ASSERT_TRUE(waitFor([&] { return source.ended && !host.drops.empty(); }, 10000));
    EXPECT_EQ(DROPEFFECT_COPY, host.effects.at(0));
}

TEST_F(FileDragDropTest, EscCancelsTheDragWithNoEffect)
{
    dragWithXdotool(screenCentre(source), screenCentre(host.list), "key Escape sleep 0.3 mouseup 1");
    ASSERT_TRUE(waitFor([&] { return source.ended; }, 10000));
    pump(300);
    EXPECT_EQ(DROPEFFECT_NONE, source.effect);
    EXPECT_TRUE(host.drops.empty());
}

// The selected rows leave as their folder's paths, in row order, with the
// drag's extra bytes; a notification from no list view starts no drag.
TEST_F(FileDragDropTest, ListSelectionLeavesAsPathsWithTheExtraBytes)
{
    for (const char* name : {"uno.wav", "dos.wav", "tres.wav"})
        std::ofstream(dir.file(name)) << name;
    ListSourceWindow rows(dir.path());
    ASSERT_TRUE(waitFor([&] { return WxWidgetOf(rows.list)->IsShownOnScreen(); }));
    rows.SetWindowPos(nullptr, 40, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    for (const char* name : {"uno.wav", "dos.wav", "tres.wav"})
        rows.list.AddRow({"música", name}, -1);
    pump(200);
    clickRow(rows.list, 0);
    clickRow(rows.list, 2, true);
    waitFor([&] { return rows.list.GetSelectedRows() == std::vector<int>{0, 2}; });
    ASSERT_EQ(rows.list.GetSelectedRows(), (std::vector<int>{0, 2}));
    dragWithXdotool(rowPoint(rows.list, 2), screenCentre(host.list), "mouseup 1");
    ASSERT_TRUE(waitFor([&] { return rows.ended && !host.drops.empty(); }, 10000));
    pump(300);
    ASSERT_EQ(1u, host.drops.size());
    EXPECT_EQ(host.drops[0], (std::vector<std::string>{dir.file("uno.wav"), dir.file("tres.wav")}));
    EXPECT_EQ(host.extras[0], "pistas");
    EXPECT_EQ(DROPEFFECT_COPY, rows.effect);
    EXPECT_EQ(DROPEFFECT_NONE, rows.notListEffect);
}

} // namespace
