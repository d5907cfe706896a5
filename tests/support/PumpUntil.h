// Runs the UI dispatcher on the calling thread until a condition holds.
#pragma once

#include "platform/ui/UiDispatcher.h"

// Pumps until the condition holds or about 5 s passed; the condition's last
// answer.
template <typename Pred>
bool PumpUntil(Pred done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        ui::WaitForPending(10);
        ui::DispatchPending();
    }
    return done();
}
