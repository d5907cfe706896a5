// The program's file dialog: the desktop's chooser (platform/ui/FileDialog.h)
// with the program's own question before an existing file is replaced
// (string 30127); any answer but Yes opens the chooser again on that name.
#pragma once

#include "platform/ui/Wnd.h"

#include <string>

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

class CVRXGetFilenameDlg {
public:
    // The chooser's open action is used only with OFN_FILEMUSTEXIST (it
    // refuses names that do not exist), otherwise its save action. A chosen
    // name without extension gets the default extension.
    CVRXGetFilenameDlg(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags,
                       const char* filter, CWnd* parent);

    INT_PTR DoModal();
    const std::string& GetPathName() const { return m_path; }

    std::string m_strTitle;
    DWORD m_dwFlags;

private:
    bool ConfirmOverwrite() const;

    std::string m_defaultExtension;
    std::string m_path;
    std::string m_filter;
    CWnd* m_pParent;
};
