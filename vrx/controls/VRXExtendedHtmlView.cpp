/*
 * Hosts a WebView in a child window and gives each view its own page setup, although the browser's
 * values lie in one shared registry key. Printing and page setup are bracketed: PS_ENTER backs up
 * the browser's values and puts the view's in their place, the dialog works on the browser key,
 * and PS_LEAVE stores the result for the view and restores the backup. A registry flag marks the
 * swap as open. Browser callbacks for keys, navigation and failed loads are answered here, and
 * CVRXHtmlCtrl turns "app:" addresses into commands. m_browser is null after a failed creation or
 * once the window is destroyed, so users of it test it first.
 */
#include "vrx/controls/VRXExtendedHtmlView.h"

#include "platform/ui/Brush.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Window.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellOpen.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWinAppBase.h"
#include "vrx/controls/VRXQpcTimer.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr const char* kSource = ".\\VRXExtendedHtmlView.cpp";
// This DWORD in the view's key is 1 from Enter until Leave has finished, and it outlives the
// process.
constexpr const char* kEditMode = "_InParaEditMode";
constexpr DWORD kMaxValueChars = 256;
// The order matters: readBrowserSetup picks values by position, 2 to 5 for the margins, 6 for
// orientation, 7 for paper and 9 for the printer.
constexpr const char* kValueNames[] = {"footer",     "header",      "margin_bottom", "margin_left", "margin_right",
                                       "margin_top", "orientation", "paper_size",    "paper_source", "printer"};

// A registry key closed when it goes out of scope.
class Key {
public:
    Key() = default;
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // Call Open or Create only once per object: a second success would overwrite the handle
    // without closing the first. Both ask for write access even if the key is only read, so they
    // fail for an account that may not write there.
    LSTATUS Open(HKEY root, const std::string& path)
    {
        return RegOpenKeyEx(root, path.c_str(), 0, KEY_READ | KEY_WRITE, &m_key);
    }
    LSTATUS Create(HKEY root, const std::string& path)
    {
        return RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                              &m_key, nullptr);
    }
    // A string of at most 256 characters; false for anything else.
    bool ReadString(const char* name, std::string& value) const
    {
        char buffer[kMaxValueChars + 1];
        DWORD type = 0, size = sizeof buffer;
        if (RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return false;
        // Registry strings may be stored with or without a terminator, so one is dropped only if
        // present. The first test keeps an empty value from indexing before the buffer.
        value.assign(buffer, size && buffer[size - 1] == '\0' ? size - 1 : size);
        // The limit counts the terminator, so 255 characters of text are the longest accepted.
        return value.size() < kMaxValueChars;
    }
    LSTATUS WriteString(const char* name, const std::string& value) const
    {
        // The byte count of a REG_SZ value includes the terminating null.
        return RegSetValueEx(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1));
    }
    LSTATUS ReadDword(const char* name, DWORD& value) const
    {
        DWORD type = 0, size = sizeof value;
        LSTATUS status = RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        // A value of another type that fits into four bytes is read without error, so the type has
        // to be checked separately.
        return status == ERROR_SUCCESS && type != REG_DWORD ? ERROR_INVALID_PARAMETER : status;
    }
    LSTATUS WriteDword(const char* name, DWORD value) const
    {
        return RegSetValueEx(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

private:
    HKEY m_key = nullptr;
};

// Turns a Windows error code into an HRESULT, for example 2 (file not found) into 0x80070002, and
// reports it. The line argument is a fixed number that identifies the failing step in the report;
// it does not follow the code when that moves.
HRESULT failed(LSTATUS status, int line)
{
    return ReportError(theTrace, kSource, line, HRESULT_FROM_WIN32(static_cast<DWORD>(status)));
}

// Copies the ten page-setup values; one that cannot be read is skipped.
HRESULT copyValues(const Key& from, const Key& to)
{
    for (const char* name : kValueNames) {
        std::string value;
        if (!from.ReadString(name, value))
            continue;
        // A failed write stops the copy, and the values already written stay. A skipped name keeps
        // whatever the target held before.
        if (LSTATUS status = to.WriteString(name, value); status != ERROR_SUCCESS)
            return failed(status, 180);
    }
    return S_OK;
}

// Paper sizes by their Windows number (DMPAPER_...) and GTK name.
struct Paper {
    int number;
    const char* name;
};
constexpr Paper kPapers[] = {{1, "na_letter"}, {5, "na_legal"}, {8, "iso_a3"}, {9, "iso_a4"}, {11, "iso_a5"}};

std::string paperName(const std::string& number)
{
    for (const Paper& p : kPapers)
        if (std::atoi(number.c_str()) == p.number)
            return p.name;
    // Numbers outside the table, and text without a number, are shown as A4. The stored number
    // survives this, because writeBrowserSetup writes the paper only if it changed in the dialog.
    return "iso_a4";
}

std::string paperNumber(const std::string& name, const std::string& old)
{
    for (const Paper& p : kPapers)
        if (name == p.name)
            return std::to_string(p.number);
    // A chosen paper that has no number in the table leaves the stored one as it was.
    return old;
}

std::string inches(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The page setup the browser's values describe (the print has no header
// or footer: WebKit prints none).
ui::PrintPageSetup readBrowserSetup(const Key& key, std::string (&values)[std::size(kValueNames)])
{
    // The raw strings go back to the caller as well, since writeBrowserSetup needs the old paper
    // number. A value that is absent leaves its string empty.
    for (std::size_t i = 0; i < std::size(kValueNames); ++i)
        key.ReadString(kValueNames[i], values[i]);
    ui::PrintPageSetup setup;
    // An empty string leaves the margin at the default of PrintPageSetup instead of turning it
    // into 0.
    auto margin = [&](int index, double& out) {
        if (!values[index].empty())
            out = std::atof(values[index].c_str());
    };
    margin(2, setup.marginBottom);
    margin(3, setup.marginLeft);
    margin(4, setup.marginRight);
    margin(5, setup.marginTop);
    // "2" is the Windows number for landscape; any other text, or none, counts as portrait.
    setup.landscape = values[6] == "2";
    setup.paper = paperName(values[7]);
    setup.printer = values[9];
    return setup;
}

// Writes back what the user changed in the browser's dialog.
void writeBrowserSetup(const Key& key, const ui::PrintPageSetup& before, const ui::PrintPageSetup& after,
                       const std::string (&values)[std::size(kValueNames)])
{
    auto margin = [&](const char* name, double was, double now) {
        // The tolerance ignores rounding from text and unit conversion: 0.75 against 0.75004 is no
        // change, 0.75 against 0.7502 is written as "0.750200".
        if (std::abs(was - now) > 1e-4)
            key.WriteString(name, inches(now));
    };
    margin("margin_bottom", before.marginBottom, after.marginBottom);
    margin("margin_left", before.marginLeft, after.marginLeft);
    margin("margin_right", before.marginRight, after.marginRight);
    margin("margin_top", before.marginTop, after.marginTop);
    if (before.landscape != after.landscape)
        key.WriteString("orientation", after.landscape ? "2" : "1");
    if (before.paper != after.paper)
        key.WriteString("paper_size", paperNumber(after.paper, values[7]));
}

// A view without a browser shows its window text (why there is none)
// where the page would be.
LRESULT htmlViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    if (HDC hdc = BeginPaint(hwnd, &paint)) {
        RECT client;
        GetClientRect(hwnd, &client);
        // The whole client area has to be filled here, because OnWndMsg suppresses WM_ERASEBKGND.
        FillSolidRect(hdc, client, RGB(0xFF, 0xFF, 0xFF));
        InflateRect(&client, -8, -8);
        SetBkMode(hdc, TRANSPARENT);
        // DT_NOPREFIX keeps an "&" in the message from being taken as a mnemonic mark.
        DrawText(hdc, GetWindowTextString(hwnd), &client, DT_WORDBREAK | DT_NOPREFIX);
    }
    EndPaint(hwnd, &paint);
    return 0;
}

bool pathExists(const std::string& path)
{
    // lstat looks at a link itself, as std::remove does, so a link whose target is gone still
    // counts as existing and can be deleted.
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

} // namespace

CVRXExtendedHtmlView::CVRXExtendedHtmlView(const char* optionName)
    : m_strOptionName(optionName ? optionName : "WebBrowserControl")
{
    CWinApp* app = AfxGetApp();
    m_strOptionKey = "Software\\" + (app ? app->m_pszRegistryKey : std::string()) + "\\" +
                     (app ? app->m_pszProfileName : std::string()) + "\\" + m_strOptionName;
    // InitPageSetup reads m_strOptionKey, so the key path must be complete before this call.
    InitPageSetup();
}

CVRXExtendedHtmlView::~CVRXExtendedHtmlView()
{
    // Cancel comes first: a WaitForDocComplete further up the stack may be pumping the very
    // message that destroys this view, and its token tells it to return without touching members.
    // The browser goes before the window that hosts it.
    m_alive.Cancel();
    DeletePrintFile();
    m_browser.reset();
    if (IsWindow())
        DestroyWindow();
}

BOOL CVRXExtendedHtmlView::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    static bool registered = false;
    if (!registered) {
        RegisterWindowClass(kClassName, &htmlViewProc);
        registered = true;
    }
    if (!CWnd::Create(kClassName, "", style, rect, parent, id))
        return FALSE;
    std::string why;
    m_browser = ui::WebView::Create(m_hWnd, this, &why);
    // Without a browser the result is FALSE, but the window remains and shows the reason. A caller
    // must not take FALSE to mean that there is no window.
    if (!m_browser) {
        theTrace.Trace(0xFFFFFFFF, "CVRXExtendedHtmlView::Create(): %s\n", why.c_str());
        SetWindowText(why);
    }
    return m_browser != nullptr;
}

void CVRXExtendedHtmlView::Navigate(const std::string& url, DWORD flags)
{
    if (m_browser)
        m_browser->LoadUrl(url, (flags & navNoReadFromCache) != 0);
}

std::string CVRXExtendedHtmlView::GetLocationURL() const
{
    return m_browser ? m_browser->GetCurrentUrl() : std::string();
}

bool CVRXExtendedHtmlView::ExecScript(const std::string& script, std::string* result)
{
    return m_browser && m_browser->RunScript(script, result);
}

void CVRXExtendedHtmlView::OnInitialUpdate()
{
    // Without a browser the done flag stays unset, so a later call can still load the page.
    if (m_bInitialUpdateDone || !m_browser)
        return;
    std::string location = m_browser->GetCurrentUrl();
    // m_strHtml is loaded only if nothing else has been opened, so an earlier Navigate is not
    // overwritten once its address is current.
    if ((location.empty() || location == "about:blank") && !m_strHtml.empty()) {
        m_browser->SetPage(m_strHtml);
        WaitForDocComplete();
    }
    m_bInitialUpdateDone = TRUE;
}

void CVRXExtendedHtmlView::WaitForDocComplete()
{
    double start = QpcNow();
    if (!m_browser || m_browser->IsComplete())
        return;
    // The token must be taken before messages are pumped, as afterwards the object may no longer
    // exist.
    const Subscription::Token alive = m_alive.MakeToken();
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The member holds seconds, so a value of 30 gives a limit of 30000 milliseconds. The
        // caller gets no sign of a timeout except the trace and a page that is still incomplete.
        if (QpcElapsedExceeds(start, m_nDocCompleteTimeout * 1000.0)) {
            theTrace.Trace(0xFFFFFFFF, "CVRXExtendedHtmlView::WaitForDocComplete: TIMEOUT after %d s\n",
                           m_nDocCompleteTimeout);
            break;
        }
        PumpWaitingMessages(nullptr, 200);
        // A pumped message can delete this view, so the token, a local variable, is checked before
        // any member is used.
        if (!alive.Open())
            return;
        // The view may live on while its window, and with it the browser, has gone. The second
        // test repeats this because pending work can have the same effect.
        if (m_browser)
            m_browser->RunPendingWork();
        if (!m_browser || m_browser->IsComplete())
            return;
    }
}

HKEY CVRXExtendedHtmlView::Root() const
{
    auto* app = dynamic_cast<CVRXWinAppBase*>(AfxGetApp());
    // All page setup keys are looked up under this one root. Without a CVRXWinAppBase application
    // it is the user's hive.
    return !app || app->m_bPerUserData ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

HRESULT CVRXExtendedHtmlView::InitPageSetup()
{
    Key option;
    // Seeding runs only while the option key cannot be opened, so an existing setup is not
    // replaced by the browser's values.
    if (option.Open(Root(), m_strOptionKey) != ERROR_SUCCESS)
        return SwapPageSetup(PS_SEED);
    return S_OK;
}

HRESULT CVRXExtendedHtmlView::SwapPageSetup(int action)
{
    switch (action) {
    case PS_ENTER: return Enter();
    case PS_LEAVE: return Leave();
    case PS_BACKUP: return Backup();
    case PS_RESTORE: return Restore();
    case PS_SEED: return Seed();
    default: return E_FAIL;
    }
}

HRESULT CVRXExtendedHtmlView::Seed()
{
    Key view, browser;
    if (LSTATUS s = view.Create(Root(), ViewKey()); s != ERROR_SUCCESS)
        return failed(s, 201);
    if (LSTATUS s = browser.Open(Root(), kBrowserPageSetupKey); s != ERROR_SUCCESS)
        return failed(s, 205);
    return copyValues(browser, view);
}

HRESULT CVRXExtendedHtmlView::Backup()
{
    Key view, backup, browser;
    if (LSTATUS s = view.Open(Root(), ViewKey()); s != ERROR_SUCCESS)
        return failed(s, 221);
    DWORD editMode = 0;
    // While the flag is set, the browser key holds the view's values, and copying them would
    // destroy the real backup. A flag that cannot be read counts as not set, which covers a view
    // that was never swapped.
    if (view.ReadDword(kEditMode, editMode) == ERROR_SUCCESS && editMode != 0)
        return E_FAIL;
    if (LSTATUS s = backup.Create(Root(), BackupKey()); s != ERROR_SUCCESS)
        return failed(s, 229);
    if (LSTATUS s = browser.Open(Root(), kBrowserPageSetupKey); s != ERROR_SUCCESS)
        return failed(s, 233);
    return copyValues(browser, backup);
}

HRESULT CVRXExtendedHtmlView::Restore()
{
    Key browser, backup;
    if (LSTATUS s = browser.Create(Root(), kBrowserPageSetupKey); s != ERROR_SUCCESS)
        return failed(s, 251);
    if (LSTATUS s = backup.Open(Root(), BackupKey()); s != ERROR_SUCCESS)
        return failed(s, 255);
    return copyValues(backup, browser);
}

// Suppose margin_left is 0.75 for the browser and 0.5 for the view. Enter puts 0.75 into the
// backup and 0.5 into the browser key. If the user then picks 0.6, Leave stores 0.6 for the view
// and returns 0.75 to the browser.
HRESULT CVRXExtendedHtmlView::Enter()
{
    // S_FALSE means that the browser's values were not swapped. This also happens if an earlier
    // run ended with the flag still set; the next Leave then completes that swap.
    if (FAILED(Backup()))
        return S_FALSE;
    Key view, browser;
    if (LSTATUS s = view.Open(Root(), ViewKey()); s != ERROR_SUCCESS)
        return failed(s, 271);
    // The flag is written before the browser's values are replaced, so an interruption during the
    // copy leaves the swap marked and the backup protected.
    if (LSTATUS s = view.WriteDword(kEditMode, 1); s != ERROR_SUCCESS)
        return failed(s, 274);
    if (LSTATUS s = browser.Open(Root(), kBrowserPageSetupKey); s != ERROR_SUCCESS)
        return failed(s, 277);
    return copyValues(view, browser);
}

HRESULT CVRXExtendedHtmlView::Leave()
{
    Key view, browser;
    if (LSTATUS s = view.Open(Root(), ViewKey()); s != ERROR_SUCCESS)
        return failed(s, 291);
    DWORD editMode = 0;
    if (LSTATUS s = view.ReadDword(kEditMode, editMode); s != ERROR_SUCCESS)
        return failed(s, 295);
    // Without an open swap the backup may be old, and restoring it would overwrite the browser's
    // current values.
    if (editMode == 0)
        return E_FAIL;
    if (LSTATUS s = browser.Open(Root(), kBrowserPageSetupKey); s != ERROR_SUCCESS)
        return failed(s, 300);
    // The view's copy has to be taken before Restore overwrites the browser key. The flag is
    // cleared last, so after a failure in either step the swap still counts as open and Leave can
    // be called again.
    if (HRESULT hr = copyValues(browser, view); FAILED(hr))
        return hr;
    if (HRESULT hr = Restore(); FAILED(hr))
        return hr;
    if (LSTATUS s = view.WriteDword(kEditMode, 0); s != ERROR_SUCCESS)
        return failed(s, 309);
    return S_OK;
}

HRESULT CVRXExtendedHtmlView::PrepareDocumentForPrint()
{
    // S_FALSE is a success code, so OnFilePrint goes on to print.
    return S_FALSE;
}

int CVRXExtendedHtmlView::DeletePrintFile()
{
    bool removed = pathExists(m_strPrintFile) && std::remove(m_strPrintFile.c_str()) == 0;
    // The name is forgotten even if the deletion failed, so there is no second attempt. The result
    // is 0 only if a file was really removed.
    m_strPrintFile.clear();
    return removed ? 0 : 1;
}

void CVRXExtendedHtmlView::OnFilePrint()
{
    SwapPageSetup(PS_ENTER);
    HRESULT hr = PrepareDocumentForPrint();
    if (FAILED(hr))
        ReportError(theTrace, kSource, 420, hr);
    else
        RunWithBrowserPageSetup(true);
    // The swap is closed even if the preparation failed; otherwise the browser would keep the
    // view's values.
    SwapPageSetup(PS_LEAVE);
}

void CVRXExtendedHtmlView::OnFilePageSetup()
{
    SwapPageSetup(PS_ENTER);
    RunWithBrowserPageSetup(false);
    SwapPageSetup(PS_LEAVE);
}

void CVRXExtendedHtmlView::RunWithBrowserPageSetup(bool print)
{
    Key browser;
    if (!m_browser || browser.Create(Root(), kBrowserPageSetupKey) != ERROR_SUCCESS)
        return;
    std::string values[std::size(kValueNames)];
    ui::PrintPageSetup before = readBrowserSetup(browser, values);
    // The dialog changes this copy, and the comparison with the original decides which values are
    // written. Changes go to the browser key only; the Leave that follows carries them to the
    // view. A false result writes nothing.
    ui::PrintPageSetup chosen = before;
    if (print ? m_browser->Print(chosen, true) : m_browser->PageSetup(chosen))
        writeBrowserSetup(browser, before, chosen, values);
}

HRESULT CVRXExtendedHtmlView::OnTranslateAccelerator(const MSG* msg, bool ctrlHeld, bool altHeld)
{
    if (!msg)
        return S_OK;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return S_FALSE;
    // S_OK reports the key as handled and S_FALSE leaves it to the browser. Letters match by
    // virtual key code, which equals the capital letter: C with Ctrl held is handled, C alone is
    // not.
    switch (msg->wParam & 0xFF) {
    case VK_ESCAPE:
    case VK_F5:
    case VK_F11:
        return S_OK;
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        return altHeld ? S_OK : S_FALSE;
    case 'A': case 'C': case 'E': case 'F': case 'H': case 'I':
    case 'N': case 'O': case 'P': case 'S': case 'V': case 'X':
        return ctrlHeld ? S_OK : S_FALSE;
    default:
        return S_FALSE;
    }
}

bool CVRXExtendedHtmlView::OnWebKeyDown(UINT virtualKey, bool ctrl, bool alt)
{
    MSG msg{};
    msg.hwnd = m_hWnd;
    // Windows reports a key pressed with Alt as WM_SYSKEYDOWN, and the translated message follows
    // that.
    msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = virtualKey;
    return OnTranslateAccelerator(&msg, ctrl, alt) == S_OK;
}

BOOL CVRXExtendedHtmlView::OnBeforeNavigate2(const std::string&)
{
    // FALSE lets the navigation go on; TRUE says that the address was dealt with here and must not
    // be loaded.
    return FALSE;
}

bool CVRXExtendedHtmlView::OnWebNavigating(const std::string& url)
{
    return OnBeforeNavigate2(url) != FALSE;
}

void CVRXExtendedHtmlView::OnWebNewWindow(const std::string& url)
{
    ShellOpen(url);
}

namespace {

// The single quote is not escaped, so the result fits element text and double-quoted attributes
// only. Bytes of UTF-8 characters pass through unchanged.
std::string HtmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string HostOf(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    const std::size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
    return url.substr(begin, url.find_first_of("/:?#", begin) - begin);
}

// Every pattern must contain "%s": OnWebLoadFailed replaces it without testing that it was found,
// and std::string::replace throws if the position is npos.
const char* ReasonPattern(ui::WebLoadFailure why)
{
    switch (why) {
    case ui::WebLoadFailure::HostNotFound: return "No se encuentra el servidor «%s».";
    case ui::WebLoadFailure::CannotConnect: return "No se puede conectar con el servidor «%s».";
    case ui::WebLoadFailure::TimedOut: return "El servidor «%s» no responde.";
    case ui::WebLoadFailure::Certificate: return "El certificado del servidor «%s» no es válido.";
    default: return "No se ha podido cargar la página del servidor «%s».";
    }
}

} // namespace

std::string CVRXExtendedHtmlView::OnWebLoadFailed(const std::string& url, ui::WebLoadFailure why)
{
    std::string reason = ReasonPattern(why);
    // Host and address are escaped because characters such as "&" and "<" in them would otherwise
    // be read as markup of the error page.
    reason.replace(reason.find("%s"), 2, HtmlEscaped(HostOf(url)));
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>No se ha podido abrir la página</title>"
           "<style>body { font: 14px sans-serif; margin: 2em; }</style></head><body>"
           "<h2>No se ha podido abrir la página</h2><p id=\"reason\">" + reason + "</p>"
           "<p>Dirección: " + HtmlEscaped(url) + "</p>"
           "<p>Compruebe la conexión a Internet y vuelva a intentarlo.</p></body></html>";
}

void CVRXExtendedHtmlView::OnDestroy()
{
    // The browser is released while its host window still exists. The later reset in the
    // destructor then has nothing left to do.
    m_browser.reset();
}

BOOL CVRXExtendedHtmlView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    // Erasing is skipped to avoid flicker: either the browser covers the window or htmlViewProc
    // paints all of it.
    case WM_ERASEBKGND:
        *result = FALSE;
        return TRUE;
    case WM_SIZE:
        if (m_browser)
            m_browser->FitToWindow();
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_FILE_PRINT:
            OnFilePrint();
            *result = 0;
            return TRUE;
        case ID_FILE_PAGE_SETUP:
        case ID_FILE_PRINT_SETUP:
            OnFilePageSetup();
            *result = 0;
            return TRUE;
        }
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CVRXHtmlCtrl::CreateOverPlaceholder(UINT id, CWnd* parent)
{
    CWnd* placeholder = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    if (!placeholder)
        return FALSE;
    RECT r;
    // The rectangle must be read and converted before the placeholder is destroyed. The new window
    // then takes over its place and id; if Create fails, the placeholder is gone all the same.
    placeholder->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    placeholder->DestroyWindow();
    return Create(WS_CHILD | WS_VISIBLE, r, parent, id);
}

BOOL CVRXHtmlCtrl::OnBeforeNavigate2(const std::string& url)
{
    // The prefix matches in any case, so "APP:open" calls OnAppCommand with "open". Returning TRUE
    // keeps the browser from loading the address.
    if (url.size() < 4 || ::strncasecmp(url.c_str(), "app:", 4) != 0)
        return FALSE;
    OnAppCommand(url.substr(4));
    return TRUE;
}

// The default does nothing, yet the "app:" navigation is still cancelled.
void CVRXHtmlCtrl::OnAppCommand(const std::string&)
{
}
