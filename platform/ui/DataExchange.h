// Dialog data exchange: the direction of one exchange between a dialog's
// controls and the program's data, and the failure a binding reports.
#pragma once

#include "platform/ui/Wnd.h"

#include <stdexcept>

// Thrown when an exchange cannot be done (a control that cannot be bound).
class CNotSupportedException : public std::runtime_error {
public:
    CNotSupportedException() : std::runtime_error("operation not supported") {}
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate; // true: controls to data; false: data to controls
    CWnd* m_pDlgWnd;
};
