// The main window: a splitter with the task pane view on the left and the
// task forms on the right, the tray icon with its clicks and menu, a
// minimum size that follows the screen's resolution, a size and place kept
// from one run to the next, and a close that waits for disc jobs and the
// converter.
#pragma once

#include "app/TasksPaneView.h"
#include "platform/ui/TrayIcon.h"
#include "vrx/VRXSplitterWnd.h"

#include <memory>
#include <string>

constexpr UINT WM_TRAY_CALLBACK = 5001;
constexpr UINT ID_TRAY_TIMER = 32822;
constexpr UINT ID_TRAY_RESTORE = 32800;
constexpr UINT ID_TRAY_HELP = 32801;
constexpr UINT ID_TRAY_EXIT = 32802;
constexpr UINT ID_TRAY_RECORD = 32820;
constexpr UINT ID_TRAY_STOP_RECORD = 32821;

// The tray menu's commands for the radio state and help file, 0 a
// separator.
std::vector<UINT> TrayMenuCommands(int radioState, bool hasHelpFile);

class CMainFrame : public CWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The frame window (hidden) with its client: splitter, task pane and
    // every task form, the start task, the tray icon.
    BOOL Create(const std::string& title);
    void SetActiveView(CWnd* view);
    CWnd* GetActiveView() const { return m_pActiveView; }
    CVRXSplitterWnd* GetSplitter() const { return m_pSplitter.get(); }
    CTasksPaneView* GetTasksPaneView() const { return m_pTasksPaneView; }
    // The start task of the profile ("StartWithProjectType", "LastProjectType").
    static int StartTask();
    static SIZE MinimumSize(int dpiX, int dpiY);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // When not empty, closing asks this first (the radio sets it while it records).
    std::string m_strCloseConfirmation;
    BYTE m_bSkipTrayMenu = FALSE;

protected:
    // The boxes the frame shows; the answer.
    virtual int AskUser(const std::string& text, UINT type, int messageId);
    void OnTrayCallback(LPARAM mouse);
    void ShowTrayMenu();
    void OnClose();

private:
    BOOL OnCreateClient();
    void ToggleRadioRecording();
    void OnGetMinMaxInfo(MINMAXINFO* info);
    // The window's size and place for the next start.
    void SavePlacement() const;

    std::unique_ptr<CVRXSplitterWnd> m_pSplitter;
    CTasksPaneView* m_pTasksPaneView = nullptr;
    CWnd* m_pActiveView = nullptr;
};
