// The 16 x 16 icons of the settings forms' section labels and rows, cut
// from the task pane's icon strip (magenta made transparent).
#pragma once

void RegisterFormIcons();
