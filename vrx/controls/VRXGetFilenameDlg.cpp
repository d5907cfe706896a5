/*
 * Runs the desktop's file chooser in a loop until the user cancels or settles on a name. Each
 * choice is completed with the default extension and then, if the flags ask for it, checked
 * against existing files; a declined replacement becomes the chooser's next starting path.
 */
#include "vrx/controls/VRXGetFilenameDlg.h"

#include "platform/ui/FileDialog.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VRXControlResources.h"

namespace {

// A dot anywhere in the name counts, even a leading one, so ".profile" gets no default extension.
bool hasExtension(const std::string& path)
{
    std::string name = GetFileNameOfPath(path);
    return name.find('.') != std::string::npos;
}

} // namespace

CVRXGetFilenameDlg::CVRXGetFilenameDlg(BOOL, const char* defaultExtension, const char* fileName, DWORD flags,
                                       const char* filter, CWnd* parent)
    : m_dwFlags(flags), m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_path(fileName ? fileName : ""), m_filter(filter ? filter : ""), m_pParent(parent)
{
    RegisterControlResources();
}

// The path goes into the question as it stands (never as a format).
bool CVRXGetFilenameDlg::ConfirmOverwrite() const
{
    std::string question = FormatInsert(LoadStringResource(IDS_FILE_EXISTS_REPLACE), {m_path});
    return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

INT_PTR CVRXGetFilenameDlg::DoModal()
{
    FileDialogRequest request;
    request.owner = m_pParent ? m_pParent->GetSafeHwnd() : nullptr;
    request.mustExist = (m_dwFlags & OFN_FILEMUSTEXIST) != 0;
    request.title = m_strTitle;
    request.filter = m_filter;
    request.path = m_path;
    while (true) {
        std::string chosen;
        if (!RunFileDialog(request, chosen))
            return IDCANCEL;
        // Done before the existence check, so that the check sees the final name: "report" with
        // "txt" or ".txt" becomes "report.txt".
        if (!m_defaultExtension.empty() && !hasExtension(chosen))
            chosen += (m_defaultExtension.front() == '.' ? "" : ".") + m_defaultExtension;
        // Stored before the check because ConfirmOverwrite builds its question from m_path.
        m_path = chosen;
        if (!(m_dwFlags & OFN_OVERWRITEPROMPT) || !IsFile(chosen) || ConfirmOverwrite())
            return IDOK;
        request.path = chosen;
    }
}
