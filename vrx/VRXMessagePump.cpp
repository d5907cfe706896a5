// The one place that pumps the UI thread's waiting work, the toolkit's included.
#include "platform/ui/Application.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Sync.h"
#include "vrx/VRXTime.h"

void PumpWaitingMessages(HWND, int limitMs)
{
    ULONGLONG start = GetTickCount64();
    auto timeLeft = [&] { return limitMs < 0 || GetTickCount64() - start < static_cast<ULONGLONG>(limitMs); };
    while (timeLeft()) {
        bool ran = ui::DispatchOne();
        if (!timeLeft())
            break;
        bool toolkitBusy = ui::PumpToolkit();
        if (!ran && !toolkitBusy)
            break;
    }
}
