// The burn form's compilation list: the program's report list, whose Delete
// key asks the owner to delete the selected entry (command 32814).
#pragma once

#include "vrx/controls/XListCtrl.h"

class CCompilationList : public CXListCtrl {
public:
    static constexpr UINT kDeleteCommand = 32814;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
