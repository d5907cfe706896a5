/*
 * Runs a wxFileDialog modally for a request and reports the chosen path, with a hook that can
 * operate the dialog while it is shown. RunFileDialog splits the proposed path, turns the filter
 * into the toolkit's wildcard and queues the hook before it enters the modal loop, so the hook
 * runs inside that loop. The Driver given to the hook works on the GTK chooser behind the dialog
 * and ends it with a dialog response, after which RunFileDialog reads the result as after a user's
 * click. The hook is one value for the whole process.
 */
#include "platform/ui/FileDialog.h"

#include "platform/ui/ModalDialogs.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxText.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <vector>

namespace {

std::function<void(ui::FileDialogDriver&)>& dialogHook()
{
    // Made at the first call, so a hook can be set even while other static objects are still being
    // initialised. The setter and the dialog share it through the returned reference.
    static std::function<void(ui::FileDialogDriver&)> hook;
    return hook;
}

// Empty parts are kept, which the filter parser needs to see the closing "||": "a|*.a||" gives
// "a", "*.a", "" and "". An empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// Puts the parsed pairs back together without the closing bars: "Images|*.png;*.jpg||" becomes
// "Images|*.png;*.jpg". A filter with no pairs falls back to "*", which shows every file.
wxString wildcardOf(const std::string& filter)
{
    wxString wildcard;
    for (const auto& [text, patterns] : ParseFileDialogFilter(filter)) {
        std::string joined;
        for (const std::string& p : patterns)
            joined += (joined.empty() ? "" : ";") + p;
        wildcard += (wildcard.empty() ? "" : "|") + WxText(text) + "|" + WxText(joined);
    }
    return wildcard.empty() ? wxString("*") : wildcard;
}

// Holds references only, so the dialog and the request must outlive it; in RunFileDialog all of
// them last until the modal loop has returned.
class Driver : public ui::FileDialogDriver {
public:
    Driver(wxFileDialog& dialog, const FileDialogRequest& request) : m_dialog(dialog), m_request(request) {}
    const FileDialogRequest& Request() const override { return m_request; }
    std::string ShownPath() const override
    {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(m_dialog.GetHandle());
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        std::string path = folder ? folder : "";
        g_free(folder);
        // The root folder already ends in a slash; adding one to it would give "//".
        if (path.size() > 1)
            path += "/";
        // An open chooser has a selected file but no name field. With nothing selected the answer
        // is the folder with its slash.
        if (m_request.mustExist) {
            gchar* file = gtk_file_chooser_get_filename(chooser);
            std::string chosen = file ? file : "";
            g_free(file);
            return chosen.empty() ? path : chosen;
        }
        // The name field belongs to save choosers and may hold a name that does not exist yet, so
        // it is joined to the folder by hand. The strings the chooser returns belong to the
        // caller, hence the g_free calls.
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        path += name ? name : "";
        g_free(name);
        return path;
    }
    void Choose(const std::string& path) override
    {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(m_dialog.GetHandle());
        size_t slash = path.rfind('/');
        if (m_request.mustExist || slash == std::string::npos) {
            gtk_file_chooser_set_filename(chooser, path.c_str());
            // The chooser selects the file once its folder has loaded; an
            // open chooser accepts nothing before that.
            WaitFor([&] {
                gchar* selected = gtk_file_chooser_get_filename(chooser);
                const bool done = selected && path == selected;
                g_free(selected);
                return done;
            });
        } else {
            // For "/a.txt" the slash is at 0 and the text before it is empty, so the root is named
            // outright; "/tmp/a.txt" splits into "/tmp" and "a.txt".
            std::string folder = slash == 0 ? "/" : path.substr(0, slash);
            gchar* current = gtk_file_chooser_get_current_folder(chooser);
            if (!current || folder != current)
                gtk_file_chooser_set_current_folder(chooser, folder.c_str());
            g_free(current);
            gtk_file_chooser_set_current_name(chooser, path.substr(slash + 1).c_str());
            // A save chooser too takes the answer only once it stands in the folder.
            WaitFor([&] {
                gchar* now = gtk_file_chooser_get_current_folder(chooser);
                const bool there = now && folder == now;
                g_free(now);
                return there;
            });
        }
        // Sent even when the wait above ran out of time, so Choose does not block for good.
        gtk_dialog_response(GTK_DIALOG(m_dialog.GetHandle()), GTK_RESPONSE_ACCEPT);
    }
    void Cancel() override { gtk_dialog_response(GTK_DIALOG(m_dialog.GetHandle()), GTK_RESPONSE_CANCEL); }

private:
    // Runs the toolkit's events until the chooser is as done says, 5 s at most.
    template <class Done>
    static void WaitFor(const Done& done)
    {
        wxStopWatch watch;
        // The iteration does not block, so the time limit holds even when no event arrives; the
        // short sleep keeps the loop from using a whole processor.
        while (watch.Time() < 5000 && !done()) {
            g_main_context_iteration(nullptr, FALSE);
            wxMilliSleep(5);
        }
    }

    wxFileDialog& m_dialog;
    const FileDialogRequest& m_request;
};

} // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> ParseFileDialogFilter(const std::string& filter)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    std::vector<std::string> parts = split(filter, '|');
    // Walks the parts two at a time; a last text without patterns has no partner and is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break;
        std::vector<std::string> patterns;
        // "*.*" becomes "*" because a glob would take the dot literally and hide names without
        // one. Empty patterns, as from a trailing ";", are left out.
        for (const std::string& p : split(parts[i + 1], ';'))
            if (!p.empty())
                patterns.push_back(p == "*.*" ? "*" : p);
        entries.emplace_back(parts[i], patterns);
    }
    return entries;
}

bool RunFileDialog(const FileDialogRequest& request, std::string& result)
{
    if (!wxTheApp)
        return false;
    size_t slash = request.path.rfind('/');
    // The folder keeps its slash, so that "/a.txt" proposes the folder "/" and not an empty one. A
    // path without a slash is taken as a name alone.
    wxString folder = slash == std::string::npos ? wxString() : WxText(request.path.substr(0, slash + 1));
    wxString name = WxText(slash == std::string::npos ? request.path : request.path.substr(slash + 1));
    long style = request.mustExist ? (wxFD_OPEN | wxFD_FILE_MUST_EXIST) : wxFD_SAVE;
    wxFileDialog dialog(WxWidgetOf(request.owner), WxText(request.title), folder, name,
                        wildcardOf(request.filter), style);
    Driver driver(dialog, request);
    // CallAfter only queues the call; it runs once the modal loop handles events. Called directly,
    // the hook would find a dialog that is not yet shown. The hook is looked up at that moment,
    // not when it is queued.
    dialog.CallAfter([&driver] {
        if (auto& hook = dialogHook())
            hook(driver);
    });
    if (ui::RunToolkitDialog(dialog) != wxID_OK)
        return false;
    result = dialog.GetPath().utf8_string();
    // The toolkit counts filters from 0 and the request from 1, so the first pair is reported as
    // 1. After a cancel the caller's value stays as it was.
    if (request.filterIndex)
        *request.filterIndex = dialog.GetFilterIndex() + 1;
    return !result.empty();
}

namespace ui {

void SetFileDialogHook(std::function<void(FileDialogDriver&)> hook)
{
    dialogHook() = std::move(hook);
}

} // namespace ui
