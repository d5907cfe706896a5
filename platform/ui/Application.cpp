#include "platform/ui/Application.h"

#include "platform/ui/ThemeImages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxWindowing.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace {

// How long one pump of the program's loops lets the toolkit run.
constexpr int kPumpBudgetMs = 50;

CWinApp* g_app = nullptr;
int g_exitCode = 0;
// How many of the program's pumps of the toolkit run now, one in another.
int g_yieldDepth = 0;

// Windows virtual-key codes of the keys the program looks at.
WPARAM VirtualKey(int wxKey)
{
    if (wxKey >= WXK_F1 && wxKey <= WXK_F24)
        return 0x70 + static_cast<WPARAM>(wxKey - WXK_F1);
    switch (wxKey) {
    case WXK_ESCAPE: return 0x1B;
    case WXK_RETURN: return 0x0D;
    case WXK_TAB: return 0x09;
    case WXK_DELETE: return 0x2E;
    default: return static_cast<WPARAM>(wxKey);
    }
}

class InputFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        MSG msg{};
        if (!ToMessage(event, msg))
            return Event_Skip;
        return AfxPreTranslateMessage(&msg) ? Event_Processed : Event_Skip;
    }

private:
    static bool ToMessage(wxEvent& event, MSG& msg)
    {
        wxEventType type = event.GetEventType();
        msg.hwnd = WindowOfWidget(dynamic_cast<wxWindow*>(event.GetEventObject()));
        if (type == wxEVT_KEY_DOWN) {
            msg.message = WM_KEYDOWN;
            msg.wParam = VirtualKey(static_cast<wxKeyEvent&>(event).GetKeyCode());
            return true;
        }
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
            msg.message = type == wxEVT_LEFT_DOWN ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
            return true;
        }
        return false;
    }
};

// How long a start waits for an X server that refuses connections (a
// loaded server does so for a moment).
constexpr int kDisplayWaitMs = 15000;

// The program draws with cairo only, so GDK's GL support, which loads the
// system's GL stack as the display is set up (on a machine without a GPU a
// software renderer of tens of megabytes), stays off unless the user set
// GDK_GL. GDK reads the setting as it parses its arguments (a copy of the
// program's: the toolkit still sees them all later); the variable is then
// taken back out, so the programs opened from here keep their GL.
void KeepGlOff(int argc, char** argv)
{
    const bool ours = !std::getenv("GDK_GL");
    if (ours)
        setenv("GDK_GL", "disable", 1);
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int count = argc;
    char** arguments = copy.data();
    gdk_parse_args(&count, &arguments);
    if (ours)
        unsetenv("GDK_GL");
}

// Opens the display the toolkit then runs on. The connection stays open
// and is the default display, so the toolkit's start takes it and opens no
// second one, which a loaded server could refuse: the toolkit reports that
// failure in a window on the display it has not got and aborts. Asked of
// the display system alone: initialising the toolkit here would come
// before the toolkit's own settings.
bool OpenDisplay(int argc, char** argv)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    KeepGlOff(argc, argv);
    wxStopWatch watch;
    for (;;) {
        if (gdk_display_open(nullptr))
            return true;
        if (watch.Time() >= kDisplayWaitMs)
            return false;
        g_usleep(200 * 1000);
    }
}

class Bridge : public wxApp {
public:
    bool OnInit() override
    {
        ui::SetUiThread();
        ui::SetWakeHandler([] {
            if (wxTheApp)
                wxTheApp->CallAfter([] { ui::DispatchPending(); });
        });
        ui::InstallWxWindowing();
        PreferThemeBitmaps();
        ui::OfferInputToApplication(true);
        Bind(wxEVT_IDLE, &Bridge::OnIdleEvent, this);
        // No window of the program handles idle events: after every event
        // the toolkit then walks its windows for their internal idle work
        // only, not for a handler (on an idle desktop the timers' ticks
        // cost that walk and no more).
        wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
        // The toolkit calls no OnExit when the start fails.
        if (!g_app->InitApplication()) {
            g_exitCode = g_app->m_nInitExitCode;
            Shutdown();
            return false;
        }
        if (!g_app->InitInstance()) {
            g_exitCode = g_app->ExitInstance();
            Shutdown();
            return false;
        }
        m_running = true;
        return true;
    }

    // An exception that left the start or the loop: the process fails
    // (called after OnExit, so its code stands).
    void OnUnhandledException() override
    {
        std::string what = "an unknown exception";
        try {
            throw;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "%s: unhandled exception: %s\n",
                     g_app && !g_app->m_argv.empty() ? g_app->m_argv[0].c_str() : "", what.c_str());
        g_exitCode = 1;
    }

    int OnExit() override
    {
        if (m_running)
            g_exitCode = g_app->ExitInstance();
        Shutdown();
        return g_exitCode;
    }

private:
    static void Shutdown()
    {
        // Its widgets go before the toolkit does.
        if (g_app->m_pMainWnd)
            g_app->m_pMainWnd->DestroyWindow();
        ui::SetWakeHandler({});
        ui::OfferInputToApplication(false);
    }

    void OnIdleEvent(wxIdleEvent& event)
    {
        ui::DispatchPending();
        // Once after every batch of events, as the user last saw them.
        if (m_idleCount == 0)
            UpdateToolBarsAtIdle();
        if (g_app->OnIdle(m_idleCount++))
            event.RequestMore();
        else
            m_idleCount = 0;
    }

public:
    void IdleAgainAfter(int milliseconds)
    {
        if (!m_idleAgain) {
            m_idleAgain = std::make_unique<wxTimer>();
            m_idleAgain->Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); });
        }
        if (!m_idleAgain->IsRunning())
            m_idleAgain->StartOnce(milliseconds);
    }

private:
    LONG m_idleCount = 0;
    bool m_running = false;
    std::unique_ptr<wxTimer> m_idleAgain;
};

} // namespace

CWinApp::CWinApp()
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

BOOL AfxPreTranslateMessage(MSG* msg)
{
    return g_app ? g_app->PreTranslateMessage(msg) : FALSE;
}

int AfxWinMain(int argc, char** argv)
{
    if (!g_app)
        return 1;
    g_app->m_argv.assign(argv, argv + argc);
    if (!g_app->InitBeforeToolkit())
        return g_app->m_nInitExitCode;
    // Without a display the toolkit's own report of it would crash trying
    // to show itself in a window.
    if (!OpenDisplay(argc, argv)) {
        std::fprintf(stderr, "%s: cannot open the display; set DISPLAY to the X server to show the window on\n",
                     argc > 0 ? argv[0] : "");
        return 1;
    }
    wxApp::SetInstance(new Bridge);
    g_exitCode = 0;
    wxEntry(argc, argv);
    return g_exitCode;
}

void EndMessageLoop()
{
    ui::Post([] {
        if (wxTheApp)
            wxTheApp->ExitMainLoop();
    });
}

namespace ui {

void OfferInputToApplication(bool on)
{
    static InputFilter filter;
    static bool installed = false;
    if (on == installed)
        return;
    if (on)
        wxEvtHandler::AddFilter(&filter);
    else
        wxEvtHandler::RemoveFilter(&filter);
    installed = on;
}

void YieldToToolkit(int budgetMs)
{
    if (!wxTheApp)
        return;
    // The toolkit's own yield runs until nothing waits, which never comes
    // while painting a window takes longer than the timer that redraws it.
    struct Depth {
        Depth() { ++g_yieldDepth; }
        ~Depth() { --g_yieldDepth; }
    } depth;
    wxStopWatch watch;
    while (gtk_events_pending() && watch.Time() < budgetMs)
        gtk_main_iteration_do(FALSE);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

bool IsInMainLoopAtRest()
{
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
    return wxTheApp && active && active == wxTheApp->GetMainLoop() && !active->IsYielding() && g_yieldDepth == 0;
}

bool IsInNestedLoop()
{
    return wxTheApp && wxEventLoopBase::GetActive() && !IsInMainLoopAtRest();
}

void IdleAgainAfter(int milliseconds)
{
    if (auto* bridge = dynamic_cast<Bridge*>(wxTheApp))
        bridge->IdleAgainAfter(milliseconds);
}

bool PumpToolkit()
{
    if (!wxTheApp)
        return false;
    if (wxEventLoopBase::GetActive()) {
        YieldToToolkit(kPumpBudgetMs);
        return wxTheApp->HasPendingEvents();
    }
    if (!wxTheApp->HasPendingEvents())
        return false;
    wxTheApp->ProcessPendingEvents();
    return wxTheApp->HasPendingEvents();
}

} // namespace ui
