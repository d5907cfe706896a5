// The task pane: groups of clickable tasks under captions that collapse
// (animated), with icons, a hot group and task under the pointer, scroll
// buttons across its top and bottom when the groups do not fit, and a thin sunken frame around the
// current task. A click on a task sends its command (WM_COMMAND) to the
// pane's parent. Painted by the visual manager's task-pane operations.
#pragma once

#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

constexpr UINT BDR_SUNKENOUTER = 0x0002;

class CVRXTasksPane : public CWnd {
public:
    CVRXTasksPane();
    ~CVRXTasksPane() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The group's handle (its position).
    int AddGroup(const std::string& caption);
    // The task's handle (its position in the group); -1 for no such group.
    int AddTask(int group, const std::string& caption, int icon, UINT command);
    void RemoveAllGroups();
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    int GetTaskCount(int group) const;
    std::string GetGroupCaption(int group) const;
    std::string GetTaskCaption(int group, int task) const;
    UINT GetTaskCommand(int group, int task) const;
    // Images of the tasks: a strip of cx-wide images with a mask colour.
    void SetIcons(const ImagePixels& strip, int cx, COLORREF mask);

    void SelectTask(int group, int task, UINT edge);
    int GetSelectedGroup() const { return m_selGroup; }
    int GetSelectedTask() const { return m_selTask; }

    void CollapseGroup(int group, bool collapse, bool animate = true);
    bool IsGroupCollapsed(int group) const;
    // In client coordinates; empty for what is not shown.
    RECT GetTaskRect(int group, int task) const;
    RECT GetCaptionRect(int group) const;
    int GetHotGroup() const { return m_hotGroup; }
    int GetHotTask() const { return m_hotTask; }
    int GetScrollPos() const { return m_scroll; }
    bool HasScrollButtons() const { return m_scrollButtons; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    static constexpr UINT_PTR kAnimationTimer = 1;

private:
    struct Task {
        std::string caption;
        int icon = -1;
        UINT command = 0;
        RECT rect{};
    };
    struct Group {
        std::string caption;
        std::vector<Task> tasks;
        bool collapsed = false;
        RECT caption_rect{};
        RECT area{};
        int shown_height = -1; // while animating: the area's current height
    };

    bool ValidTask(int group, int task) const;
    void Layout();
    // How far the content scrolls before its end shows.
    int MaxScroll() const;
    void ScrollBy(int pixels);
    int FullAreaHeight(const Group& g) const;
    void InvalidateTask(int group, int task);
    void Paint();
    void OnMouseMove(POINT at);
    void OnClick(POINT at);
    void OnAnimationStep();
    RECT ScrollButtonRect(bool up) const;

    std::vector<Group> m_groups;
    HIMAGELIST m_images = nullptr;
    int m_selGroup = -1, m_selTask = -1;
    UINT m_edge = BDR_SUNKENOUTER;
    int m_hotGroup = -1, m_hotTask = -1;
    int m_hotScroll = 0; // -1 up, 1 down
    int m_scroll = 0;    // pixels the content is moved up
    int m_contentHeight = 0;
    bool m_scrollButtons = false;
    int m_animating = -1;
};
