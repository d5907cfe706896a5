// The application object and its message loop over wxWidgets, in the
// order the program's code expects: InitApplication, InitInstance, the loop
// (every input event offered to PreTranslateMessage first, idle handling),
// ExitInstance. No wxWidgets in this header.
#pragma once

#include "platform/ui/Messages.h"

#include <string>
#include <vector>

class wxWindow;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitApplication() { return TRUE; }
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // TRUE when the message was handled and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* /*msg*/) { return FALSE; }
    // TRUE asks for more idle time.
    virtual BOOL OnIdle(LONG /*count*/) { return FALSE; }

    std::vector<std::string> m_argv; // the C run time's argument vector
    std::string m_pszRegistryKey;    // company key of the profile root
    std::string m_pszProfileName;    // product key of the profile root
    wxWindow* m_pMainWnd = nullptr;
    // The exit code of a start that InitApplication ends (0: nothing more to do).
    int m_nInitExitCode = 0;
};

CWinApp* AfxGetApp();

// Runs the application object that exists (a global of the program).
int AfxWinMain(int argc, char** argv);

// Offers a message to the application before dispatch.
BOOL AfxPreTranslateMessage(MSG* msg);

// Restores a minimised window or shows it, and brings it to the front.
void ActivateTopWindow(wxWindow* window);
BOOL IsWindowMinimized(wxWindow* window);
void RestoreWindow(wxWindow* window);
void MinimizeWindow(wxWindow* window);
// Asks the window to close, from the message queue (as a posted WM_CLOSE).
void PostCloseWindow(wxWindow* window);
