#include "platform/ui/MessageBox.h"


#include <wx/generic/msgdlgg.h>

namespace {

long IconStyle(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONHAND: return wxICON_ERROR;
    case MB_ICONQUESTION: return wxICON_QUESTION;
    case MB_ICONEXCLAMATION: return wxICON_WARNING;
    case MB_ICONASTERISK: return wxICON_INFORMATION;
    default: return 0;
    }
}

// The dialog's buttons: OK/Cancel and Yes/No/Cancel carry every layout,
// relabelled where Windows names them otherwise.
struct Layout {
    long style;
    int yes, no, ok, cancel;  // the answer of each dialog button
};

Layout LayoutOf(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return {wxOK | wxCANCEL, 0, 0, IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {wxYES_NO | wxCANCEL, IDABORT, IDRETRY, 0, IDIGNORE};
    case MB_YESNOCANCEL: return {wxYES_NO | wxCANCEL, IDYES, IDNO, 0, IDCANCEL};
    case MB_YESNO: return {wxYES_NO, IDYES, IDNO, 0, 0};
    case MB_RETRYCANCEL: return {wxOK | wxCANCEL, 0, 0, IDRETRY, IDCANCEL};
    default: return {wxOK, 0, 0, IDOK, 0};
    }
}

}  // namespace

int MessageBox(HWND, const std::string& text, const std::string& caption, UINT type) {
    Layout layout = LayoutOf(type);
    wxGenericMessageDialog box(nullptr, wxString::FromUTF8(text), wxString::FromUTF8(caption), layout.style | IconStyle(type));
    if ((type & 0xF) == MB_RETRYCANCEL) box.SetOKCancelLabels(_("&Retry"), wxID_CANCEL);
    if ((type & 0xF) == MB_ABORTRETRYIGNORE) box.SetYesNoCancelLabels(_("&Abort"), _("&Retry"), _("&Ignore"));
    switch (box.ShowModal()) {
    case wxID_YES: return layout.yes;
    case wxID_NO: return layout.no;
    case wxID_OK: return layout.ok;
    default:
        // Closing the box answers Cancel, or the only button there is.
        if (layout.cancel) return layout.cancel;
        return layout.ok ? layout.ok : layout.no;
    }
}
