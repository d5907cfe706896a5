// Real drags with the pointer (xdotool through the X server) from one of
// the program's windows onto a list in another.
#include "vrx/controls/VRXFileDragSource.h"
#include "vrx/controls/VRXFileDropTarget.h"
#include "vrx/controls/XListCtrl.h"

#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr UINT kDropMessage = WM_USER + 5;

// Starts a drag of its paths when the pointer moves with the button held.
class SourceWindow : public CWnd {
public:
    SourceWindow()
    {
        CreateEx(0, "DragSourceWindow", "source", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0);
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_LBUTTONDOWN)
            m_pressed = true;
        if (message == WM_LBUTTONUP)
            m_pressed = false;
        if (message == WM_MOUSEMOVE && m_pressed) {
            m_pressed = false;
            effect = m_drag.DragFiles(paths, this, DROPEFFECT_COPY | DROPEFFECT_MOVE);
            ended = true;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    DROPEFFECT effect = 0xFF;
    bool ended = false;
    std::vector<std::string> paths;

private:
    CVRXFileDragSource m_drag;
    bool m_pressed = false;
};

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
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    CXListCtrl list;
    std::unique_ptr<CVRXFileDropTarget> target;
    std::vector<std::vector<std::string>> drops;
    std::vector<DROPEFFECT> effects;
};

POINT screenCentre(HWND hwnd)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    wxPoint at = widget->ClientToScreen(wxPoint(widget->GetClientSize().x / 2, widget->GetClientSize().y / 2));
    return POINT{at.x, at.y};
}

// The pointer's way from the source to the target, with what happens at
// the end (held keys, the release or Esc); runs while the drag loop runs.
void dragWithXdotool(POINT from, POINT to, const std::string& atEnd)
{
    std::string steps = "mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " sleep 0.2 mousedown 1";
    for (int i = 1; i <= 8; ++i) {
        long x = from.x + (to.x - from.x) * i / 8, y = from.y + (to.y - from.y) * i / 8;
        steps += " sleep 0.08 mousemove " + std::to_string(x) + " " + std::to_string(y);
    }
    steps += " sleep 0.3 mousemove " + std::to_string(to.x + 3) + " " + std::to_string(to.y + 3) + " sleep 0.3 " + atEnd;
    ASSERT_EQ(0, std::system(("xdotool " + steps + " &").c_str()));
}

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
    SourceWindow source;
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

} // namespace
