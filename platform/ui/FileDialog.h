// The file dialog: the desktop's file chooser, run modally. Its open action
// only lets existing files be chosen; the save action takes any name. The
// toolkit's own button labels are used.
#pragma once

#include "platform/ui/Messages.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct FileDialogRequest {
    HWND owner = nullptr;
    // Open: the name must exist. Otherwise the save action.
    bool mustExist = false;
    std::string title;
    // The proposed path: its folder is shown, its name proposed.
    std::string path;
    // Pairs of text and patterns separated by "|", ended by "||"
    // ("Todos los ficheros (*.*)|*.*||"); "*.*" matches every name.
    std::string filter;
    // When set: receives the index of the filter pair shown at OK, from 1.
    int* filterIndex = nullptr;
};

// True when the user chose a file: its path is the result.
bool RunFileDialog(const FileDialogRequest& request, std::string& result);

// The toolkit's patterns for a filter ("*" for "*.*", ";"-separated lists
// split), one entry per pair: (text, patterns).
std::vector<std::pair<std::string, std::vector<std::string>>> ParseFileDialogFilter(const std::string& filter);

namespace ui {

// A shown file dialog as a test sees it.
class FileDialogDriver {
public:
    virtual ~FileDialogDriver() = default;
    virtual const FileDialogRequest& Request() const = 0;
    // The path the dialog shows (its folder and the proposed name).
    virtual std::string ShownPath() const = 0;
    // Chooses the path and presses the dialog's accept button.
    virtual void Choose(const std::string& path) = 0;
    virtual void Cancel() = 0;
};

// Runs each time a file dialog is on screen and its event loop runs; an
// empty function removes the hook.
void SetFileDialogHook(std::function<void(FileDialogDriver&)> hook);

} // namespace ui
