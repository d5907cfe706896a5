// The framework's embedded web browser: a child window with the browser
// inside, no context menu, a filter that keeps navigation and editing
// shortcuts from the page, an HTML text shown at the initial update, a
// bounded wait for the document, and printing with a page setup of its own
// that it copies into the browser's page-setup values for the length of a
// print or page-setup command.
//
// Registry (under HKEY_CURRENT_USER in per-user data mode, else
// HKEY_LOCAL_MACHINE): the option key is "Software", the registry key, the
// profile name and the option name; its "PageSetup" holds the view's own
// setup and "_InParaEditMode", its "IE\PageSetup" the backup of the
// browser's setup (kBrowserPageSetupKey) while the view's is applied. The
// browser prints with the values of its own key.
#pragma once

#include "platform/ui/Wnd.h"
#include "platform/win/Registry.h"
#include "platform/win/Subscription.h"
#include "platform/webview/WebView.h"

#include <memory>
#include <string>

class CVRXExtendedHtmlView : public CWnd, protected ui::WebViewEvents {
public:
    enum PageSetupAction { PS_ENTER = 0, PS_LEAVE = 1, PS_BACKUP = 2, PS_RESTORE = 3, PS_SEED = 4 };
    static constexpr UINT ID_FILE_PAGE_SETUP = 57605, ID_FILE_PRINT_SETUP = 57606, ID_FILE_PRINT = 57607;
    static constexpr const char* kClassName = "VRXExtendedHtmlView";
    static constexpr const char* kBrowserPageSetupKey = "Software\\Microsoft\\Internet Explorer\\PageSetup";

    // Null: "WebBrowserControl".
    explicit CVRXExtendedHtmlView(const char* optionName = nullptr);
    ~CVRXExtendedHtmlView() override;

    // The view's window with the browser inside.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Navigation flags: no history entry (the browser keeps none a user
    // could go back to anyway), and the page asked of the server again
    // rather than read from the cache.
    enum : DWORD { navNoHistory = 2, navNoReadFromCache = 4 };
    void Navigate(const std::string& url, DWORD flags = 0);
    std::string GetLocationURL() const;
    // Runs a script in the page (the event loop runs while it waits).
    bool ExecScript(const std::string& script, std::string* result = nullptr);
    ui::WebView* GetBrowser() const { return m_browser.get(); }

    virtual void OnInitialUpdate();
    // Waits for the document to finish loading, the messages flowing, at
    // most m_nDocCompleteTimeout seconds; returns at once when the view is
    // destroyed meanwhile.
    void WaitForDocComplete();

    HRESULT SwapPageSetup(int action);
    HRESULT InitPageSetup();
    // WebKit prints the live document: no print file is needed (S_FALSE).
    HRESULT PrepareDocumentForPrint();
    // 0 when it removed the view's own print file, else 1.
    int DeletePrintFile();
    void OnFilePrint();
    void OnFilePageSetup();
    // The key filter: S_OK swallows the key (the browser never acts on it),
    // S_FALSE hands it on.
    HRESULT OnTranslateAccelerator(const MSG* msg, bool ctrlHeld, bool altHeld);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int m_nDocCompleteTimeout = 10;
    std::string m_strHtml;
    std::string m_strOptionKey;
    std::string m_strOptionName;
    BYTE m_bInitialUpdateDone = FALSE;
    std::string m_strPrintFile;

protected:
    // A navigation is about to start: TRUE cancels it.
    virtual BOOL OnBeforeNavigate2(const std::string& url);
    bool OnWebNavigating(const std::string& url) override;
    bool OnWebKeyDown(UINT virtualKey, bool ctrl, bool alt) override;
    void OnWebNewWindow(const std::string& url) override;
    // A page of the program's own that says in Spanish what failed.
    std::string OnWebLoadFailed(const std::string& url, ui::WebLoadFailure why) override;
    virtual void OnDestroy();

    std::unique_ptr<ui::WebView> m_browser;

private:
    HKEY Root() const;
    std::string ViewKey() const { return m_strOptionKey + "\\PageSetup"; }
    std::string BackupKey() const { return m_strOptionKey + "\\IE\\PageSetup"; }
    HRESULT Seed();
    HRESULT Backup();
    HRESULT Restore();
    HRESULT Enter();
    HRESULT Leave();
    // The browser's dialog or print with the page setup its key holds;
    // what the user chose is written back to that key.
    void RunWithBrowserPageSetup(bool print);
    // Closed once the view is gone: a wait that pumps messages looks at it.
    Subscription m_alive;
};

// The HTML view as a control of a dialog, made over a placeholder item:
// links to "app:..." become calls of OnAppCommand instead of navigations.
class CVRXHtmlCtrl : public CVRXExtendedHtmlView {
public:
    CVRXHtmlCtrl() : CVRXExtendedHtmlView(nullptr) {}
    BOOL CreateOverPlaceholder(UINT id, CWnd* parent);

protected:
    BOOL OnBeforeNavigate2(const std::string& url) override;
    // The text after "app:"; does nothing by default.
    virtual void OnAppCommand(const std::string& command);
};
