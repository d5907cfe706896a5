// The application object and its message loop over wxWidgets, in the
// order the program's code expects: InitApplication, InitInstance, the loop
// (every input event offered to PreTranslateMessage first, idle handling),
// ExitInstance. No wxWidgets in this header.
#pragma once

#include "platform/ui/Messages.h"

#include <string>
#include <vector>

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Runs before the display is opened and the toolkit starts (m_argv is
    // set); FALSE ends the program with m_nInitExitCode.
    virtual BOOL InitBeforeToolkit() { return TRUE; }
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
    // The main window; the loop ends once it is destroyed.
    CWnd* m_pMainWnd = nullptr;
    // The exit code of a start that InitApplication ends (0: nothing more to do).
    int m_nInitExitCode = 0;
};

CWinApp* AfxGetApp();

// Runs the application object that exists (a global of the program).
int AfxWinMain(int argc, char** argv);

// Offers a message to the application before dispatch.
BOOL AfxPreTranslateMessage(MSG* msg);

// Ends the message loop once the calls queued before it ran; the exit code
// is what ExitInstance returns.
void EndMessageLoop();

namespace ui {

// Offers every input event of the toolkit to AfxPreTranslateMessage as a
// message of the program's window it belongs to (the loop of AfxWinMain
// turns this on).
void OfferInputToApplication(bool on);

// Lets the toolkit handle what waits: its events when its loop runs, else
// its queued events. True when it ran something and still has events queued.
bool PumpToolkit();

// Handles the toolkit's waiting events for about budgetMs at most, then its
// queued events and one idle round (a yield that ends when events keep
// coming). The toolkit's display must be open.
void YieldToToolkit(int budgetMs);

// Whether the UI thread is in the application's own loop and nowhere
// deeper: the start is over, and no modal dialog's loop and no pump of
// the program's (YieldToToolkit) runs now. Only there may the main
// window go, since nothing on the stack still uses it.
bool IsInMainLoopAtRest();
// Whether the UI thread runs a loop other than the application's own at
// rest: a modal dialog's, a window's own (a CD copy's), a pump or a yield.
bool IsInNestedLoop();
// One more idle round of the application's after about that many
// milliseconds, in whichever loop runs then: a wait that checks at idle
// asks again later instead of keeping the loop busy.
void IdleAgainAfter(int milliseconds);

} // namespace ui
