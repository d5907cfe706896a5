// Dialog data exchange: moving values between a dialog's controls and its
// members (loading) and back with checks (saving and validating). A failed
// check puts the focus on the control it was at and throws CUserException.
#pragma once

#include "platform/ui/Wnd.h"

#include <stdexcept>

struct CUserException {};
// A control that cannot take part in the exchange.
class CNotSupportedException : public std::runtime_error {
public:
    CNotSupportedException() : std::runtime_error("operation not supported") {}
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The dialog's control of that id, remembered as the one the exchange
    // is at; throws CNotSupportedException when there is none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Focus to the last prepared control, then CUserException.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

private:
    HWND m_hWndLastControl = nullptr;
};
