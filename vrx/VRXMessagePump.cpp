// The one place that pumps the UI thread's waiting work, wx included.
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Sync.h"
#include "vrx/VRXTime.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace {

// Lets wx handle what waits: toolkit events when its loop runs, else the
// queued wx events. True when anything may have run.
bool PumpWx()
{
    if (!wxTheApp)
        return false;
    if (wxEventLoopBase::GetActive()) {
        wxTheApp->Yield(true);
        return true;
    }
    if (!wxTheApp->HasPendingEvents())
        return false;
    wxTheApp->ProcessPendingEvents();
    return true;
}

} // namespace

void PumpWaitingMessages(HWND, int limitMs)
{
    ULONGLONG start = GetTickCount64();
    auto timeLeft = [&] { return limitMs < 0 || GetTickCount64() - start < static_cast<ULONGLONG>(limitMs); };
    while (timeLeft()) {
        bool ran = ui::DispatchOne();
        if (!timeLeft())
            break;
        bool wxRan = PumpWx();
        if (!ran && !(wxRan && wxTheApp->HasPendingEvents()))
            break;
    }
}
