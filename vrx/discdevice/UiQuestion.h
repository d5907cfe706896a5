// A question of a disc task, asked on the UI thread while the worker waits:
// the answer, or IDCANCEL as soon as the task is cancelled or its run
// abandoned: a box of the question still on screen is then closed as Cancel
// closes it.
#pragma once

#include "vrx/discdevice/AbortContext.h"

#include <functional>

namespace Dravix {

// box runs on the UI thread (at once when called there) and returns the button.
int AskOnUiThread(std::function<int()> box, const AbortContext* context);

}  // namespace Dravix
