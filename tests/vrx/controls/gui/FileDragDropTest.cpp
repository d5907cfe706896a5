// Real drags with the pointer (xdotool through the X server) from one of
// the program's windows onto a list in another.
#include "vrx/controls/VRXFileDropTarget.h"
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
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    CXListCtrl list;
    std::unique_ptr<CVRXFileDropTarget> target;
    std::vector<std::vector<std::string>> drops;
    std::vector<DROPEFFECT> effects;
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

} // namespace
