#include "platform/ui/TrayIcon.h"

#include "platform/ui/Window.h"
#include "platform/ui/WxIcon.h"
#include "platform/ui/WxText.h"

#include <wx/settings.h>
#include <wx/taskbar.h>
#include <wx/time.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

using IconKey = std::pair<HWND, UINT>;

// The clicks on an icon go to its window as the callback message, lParam
// the mouse message. The toolkit reports a press of either button alone
// (no release, no double click): a press is the click's release, and a
// second press within the double-click time is the double click. A right
// double click is followed by its release, as the system sends it.
void forwardClicks(wxTaskBarIcon& icon, const NOTIFYICONDATA& data)
{
    HWND hwnd = data.hWnd;
    UINT id = data.uID;
    UINT message = data.uCallbackMessage;
    auto post = [hwnd, id, message](UINT mouse) { ::PostMessage(hwnd, message, id, static_cast<LPARAM>(mouse)); };
    // True when this press follows the one before within the double-click
    // time (a double click's second press starts no new pair).
    auto secondPress = [](wxLongLong& last) {
        const wxLongLong now = wxGetLocalTimeMillis();
        const int doubleMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
        const bool second = last != 0 && now - last <= (doubleMs > 0 ? doubleMs : 500);
        last = second ? wxLongLong(0) : now;
        return second;
    };
    auto lastLeft = std::make_shared<wxLongLong>(0);
    icon.Bind(wxEVT_TASKBAR_LEFT_DOWN, [post, lastLeft, secondPress](wxTaskBarIconEvent&) {
        post(secondPress(*lastLeft) ? WM_LBUTTONDBLCLK : WM_LBUTTONUP);
    });
    auto lastRight = std::make_shared<wxLongLong>(0);
    icon.Bind(wxEVT_TASKBAR_RIGHT_DOWN, [post, lastRight, secondPress](wxTaskBarIconEvent&) {
        if (secondPress(*lastRight))
            post(WM_RBUTTONDBLCLK);
        post(WM_RBUTTONUP);
    });
}

// An icon on show, with the picture and tip it shows.
struct Shown {
    std::unique_ptr<wxTaskBarIcon> icon = std::make_unique<wxTaskBarIcon>();
    wxIcon picture;
    wxString tip;
};

std::map<IconKey, Shown>& icons()
{
    static std::map<IconKey, Shown> map;
    return map;
}

wxString tipOf(const NOTIFYICONDATA& data)
{
    return WxText(std::string(data.szTip, ::strnlen(data.szTip, sizeof(data.szTip))));
}

// Shows the picture and tip the data names, keeping what it leaves out.
bool apply(Shown& shown, const NOTIFYICONDATA& data)
{
    if (data.uFlags & NIF_ICON)
        shown.picture = IconFromResource(data.uIconResource);
    if (data.uFlags & NIF_TIP)
        shown.tip = tipOf(data);
    return shown.picture.IsOk() && shown.icon->SetIcon(shown.picture, shown.tip);
}

} // namespace

BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data)
{
    if (!data || !ui::IsNotificationAreaAvailable())
        return FALSE;
    IconKey key{data->hWnd, data->uID};
    auto& all = icons();
    auto it = all.find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != all.end())
            return FALSE;
        Shown shown;
        if (!apply(shown, *data))
            return FALSE;
        if (data->uFlags & NIF_MESSAGE)
            forwardClicks(*shown.icon, *data);
        all.emplace(key, std::move(shown));
        return TRUE;
    }
    case NIM_MODIFY:
        return it != all.end() && apply(it->second, *data) ? TRUE : FALSE;
    case NIM_DELETE:
        if (it == all.end())
            return FALSE;
        it->second.icon->RemoveIcon();
        all.erase(it);
        return TRUE;
    }
    return FALSE;
}

namespace ui {

bool IsNotificationAreaAvailable()
{
    return wxTaskBarIcon::IsAvailable();
}

} // namespace ui
