// The log of a task run: one report-mode row per report entry with the
// entry kind's icon, the time and the text; the description column always
// fills the rest of the control's width.
#pragma once

#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"
#include "vrx/VRXTime.h"

#include <string>

class CVRXLogListCtrl : public CWnd {
public:
    CVRXLogListCtrl() = default;
    ~CVRXLogListCtrl() override;

    // Once, after the list is bound to its window.
    void Setup();
    // Appends a row (a time of 0 is the time of insertion); its index.
    int AddEntry(int kind, CVRXTime time, const std::string& text);

    int GetReserve() const { return m_nReserve; }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void FitDescriptionColumn();
    void InsertColumn(int index, const char* text, int format, int width);

    HIMAGELIST m_imageList = nullptr;
    int m_nReserve = 0;
};
