/*
 * Plays a drag by hand against a drop target: paths are packed into a data object, OnDragEnter
 * picks the effect and fills m_Names and m_ExtraData, OnDragOver renews the effect, and OnDrop
 * tells the host window by a message. The fixture's helper dispatches pending messages before it
 * returns, so the host's record can be read right after it. What one drag leaves in the target
 * must not show up in the next, which is why several tests run drag after drag on the same object.
 */
#include "vrx/controls/VRXFileDropTarget.h"
#include "vrx/controls/VRXFileDragSource.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/ui/UriList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Has to be nonzero, since a target whose message is 0 refuses each drag.
constexpr UINT kDropMessage = WM_USER + 5;

// The host: records the drop messages it gets.
class Host : public CWnd {
public:
    Host()
    {
        ui::SetUiThread();
        CreateEx(0, "DropHost", "", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0);
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Recorded and still passed on, so the base class handles this message like the others.
        if (message == kDropMessage)
            drops.push_back({wParam, lParam});
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<std::pair<WPARAM, LPARAM>> drops;
};

bool onlyWav(void*, const std::string& path)
{
    // The length test keeps size() - 4 from wrapping round on a short path and also refuses a bare
    // ".wav". The comparison is case-sensitive: "a.wav" passes, "a.WAV" does not.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
}

class FileDropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder comes first because an ofstream creates no directories, and folder/inner.wav
        // would silently be missing.
        std::filesystem::create_directory(dir.file("folder"));
        for (const char* name : {"a.wav", "b.txt", "folder/inner.wav"})
            std::ofstream(dir.file(name)) << name;
        std::filesystem::create_symlink(dir.file("a.wav"), dir.file("link.wav"));
        target.m_pfnFilter = onlyWav;
    }

    // Copies each format the drag source makes into a data object, so the target sees what a drag
    // from this program's own source offers. The null pointer and 0 stand for no extra data.
    COleDataObject filesData(const std::vector<std::string>& paths)
    {
        COleDataObject data;
        COleDataSource source = drag.MakeData(paths, nullptr, 0);
        for (const auto& [format, bytes] : source.Items())
            data.SetData(format, bytes);
        return data;
    }

    // Enter, then drop with the effect the target offered.
    DROPEFFECT enterAndDrop(COleDataObject& data, DWORD keyState)
    {
        DROPEFFECT effect = target.OnDragEnter(&host, &data, keyState, POINT{5, 5});
        // The drop gets the effect of the last OnDragOver, not the one from OnDragEnter. After
        // DROPEFFECT_NONE there is no drop at all.
        if (effect)
            target.OnDrop(&host, &data, target.OnDragOver(&host, &data, keyState, POINT{6, 6}), POINT{6, 6});
        ui::DispatchPending();
        return effect;
    }

    TempDir dir;
    Host host;
    // Declared after host, so it is built with the address of a living window and destroyed before
    // it.
    CVRXFileDropTarget target{&host, &host, kDropMessage};
    CVRXFileDragSource drag;
};

TEST_F(FileDropTargetTest, FolderAndFilteredFileGiveTheFolderAsCopyOrMove)
{
    // The filter takes b.txt out but is no bar to the folder, although that name does not end in
    // ".wav" either. One usable path is enough for the drag to be accepted.
    COleDataObject data = filesData({dir.file("folder"), dir.file("b.txt")});
    EXPECT_EQ(DROPEFFECT_MOVE, target.OnDragEnter(&host, &data, 0, POINT{0, 0}));
    EXPECT_EQ(std::vector<std::string>{dir.file("folder")}, target.m_Names);
    // The effect follows Ctrl while the drag moves; the drop keeps the last.
    EXPECT_EQ(DROPEFFECT_COPY, target.OnDragOver(&host, &data, MK_CONTROL | MK_LBUTTON, POINT{1, 1}));
    EXPECT_EQ(DROPEFFECT_MOVE, target.OnDragOver(&host, &data, MK_LBUTTON, POINT{1, 1}));
    EXPECT_EQ(DROPEFFECT_COPY, enterAndDrop(data, MK_CONTROL));
    EXPECT_EQ(DROPEFFECT_COPY, target.m_DropEffect);
    ASSERT_EQ(1u, host.drops.size());
    // The message carries the target itself, so a receiver can read m_Names and m_DropEffect from
    // it.
    EXPECT_EQ(reinterpret_cast<WPARAM>(&target), host.drops[0].first);
    EXPECT_EQ(reinterpret_cast<LPARAM>(&host), host.drops[0].second);
}

TEST_F(FileDropTargetTest, LinkGivesItsTarget)
{
    // The link passes as a .wav and comes out as a.wav, the file it points to; the order of the
    // paths is kept.
    COleDataObject data = filesData({dir.file("link.wav"), dir.file("folder/inner.wav")});
    EXPECT_EQ(DROPEFFECT_MOVE, enterAndDrop(data, 0));
    EXPECT_EQ((std::vector<std::string>{dir.file("a.wav"), dir.file("folder/inner.wav")}), target.m_Names);
    EXPECT_EQ(DROPEFFECT_MOVE, target.m_DropEffect);
}

// A single missing path refuses the whole drag, even next to a good file and a folder, whereas a
// filtered file is only left out. If nothing remains after filtering, the drag is refused as well.
TEST_F(FileDropTargetTest, RefusedDragsPostNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> paths;
    } cases[] = {
        {"one missing path", {dir.file("a.wav"), dir.file("gone.wav"), dir.file("folder")}},
        {"only filtered files", {dir.file("b.txt")}},
        {"a URI that is no local file", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COleDataObject data = filesData(c.paths);
        EXPECT_EQ(DROPEFFECT_NONE, enterAndDrop(data, MK_CONTROL));
        EXPECT_TRUE(target.m_Names.empty());
        // enterAndDrop makes no drop after a refusal, so one is forced here. It must fail although
        // it is handed DROPEFFECT_COPY, and m_DropEffect must read NONE.
        EXPECT_FALSE(target.OnDrop(&host, &data, DROPEFFECT_COPY, POINT{0, 0}));
        EXPECT_EQ(DROPEFFECT_NONE, target.m_DropEffect);
    }
    // A drag of something else than files.
    COleDataObject text;
    text.SetData(RegisterClipboardFormat("text/plain"), {'x'});
    EXPECT_EQ(DROPEFFECT_NONE, enterAndDrop(text, 0));
    ui::DispatchPending();
    EXPECT_TRUE(host.drops.empty());
}

TEST_F(FileDropTargetTest, UnsetNotifyWindowOrMessageRefusesEveryDrag)
{
    // Each target lacks just one of the two things it needs, so either gap alone must cause the
    // refusal. Neither has a filter, and a.wav exists, so the path is no reason to refuse.
    CVRXFileDropTarget noWindow(&host, nullptr, kDropMessage);
    CVRXFileDropTarget noMessage(&host, &host, 0);
    COleDataObject data = filesData({dir.file("a.wav")});
    for (CVRXFileDropTarget* t : {&noWindow, &noMessage}) {
        EXPECT_EQ(DROPEFFECT_NONE, t->OnDragEnter(&host, &data, MK_CONTROL, POINT{0, 0}));
        EXPECT_FALSE(t->OnDrop(&host, &data, DROPEFFECT_COPY, POINT{0, 0}));
    }
    ui::DispatchPending();
    EXPECT_TRUE(host.drops.empty());
}

TEST_F(FileDropTargetTest, ExtraDataIsReadBackAndNeverPastItsBlock)
{
    // The zero in the middle shows that the block's length decides where the data ends, not a
    // terminator.
    const BYTE bytes[] = {1, 2, 3, 0, 5};
    COleDataSource source = drag.MakeData({dir.file("a.wav")}, bytes, sizeof bytes);
    COleDataObject data;
    for (const auto& [format, block] : source.Items())
        data.SetData(format, block);
    target.OnDragEnter(&host, &data, 0, POINT{0, 0});
    EXPECT_TRUE(target.m_bHasExtraData);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 5), target.m_ExtraData);

    // A length that claims more than the block holds.
    CLIPFORMAT extra = RegisterClipboardFormat(kVRXFileDragDropExtraData);
    // The first four bytes are the length, low byte first: 0x7FFFFFFF. Only two bytes follow, so
    // the target must stop at the end of the block and give {9, 8}.
    data.SetData(extra, {0xFF, 0xFF, 0xFF, 0x7F, 9, 8});
    target.OnDragEnter(&host, &data, 0, POINT{0, 0});
    EXPECT_EQ((std::vector<BYTE>{9, 8}), target.m_ExtraData);
    // Too short to hold a length; then a drag without extra data.
    data.SetData(extra, {1, 0});
    target.OnDragEnter(&host, &data, 0, POINT{0, 0});
    EXPECT_FALSE(target.m_bHasExtraData);
    // The extra data of earlier drags must be gone: both the flag and the bytes are reset on
    // entering.
    COleDataObject plain = filesData({dir.file("a.wav")});
    target.OnDragEnter(&host, &plain, 0, POINT{0, 0});
    EXPECT_FALSE(target.m_bHasExtraData);
    EXPECT_TRUE(target.m_ExtraData.empty());
}

} // namespace
