// The HTML view's page-setup swap on the registry store, its key filter and
// the "app:" links of the HTML control, without a window.
#include "platform/ui/Application.h"
#include "platform/win/Registry.h"
#include "vrx/controls/VRXExtendedHtmlView.h"

#include "support/RegistryEnv.h"
#include "support/UserRegistryValues.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Ends in a backslash so that an option name can be appended directly; an empty name therefore
// gives this string itself as the key.
constexpr const char* kRoot = "Software\\Varnholt Media\\Melodara Audio Studio\\";
const std::string kOption = std::string(kRoot) + "WebBrowserControl";
const std::string kViewKey = kOption + "\\PageSetup";
const std::string kBackupKey = kOption + "\\IE\\PageSetup";
constexpr const char* kBrowserKey = CVRXExtendedHtmlView::kBrowserPageSetupKey;

// Sets the flag by hand, which lets a test start in the state of a run that entered the swap and
// did not leave it.
void setEditMode(DWORD value)
{
    HKEY h = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, kViewKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
    RegSetValueEx(h, "_InParaEditMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
}

using V = CVRXExtendedHtmlView;

// The company and profile names must be set before a view is constructed, because its option key
// is built from them. The browser's key gets five values to serve as the source for seeding. The
// registry environment is declared first, so it exists before the application object and outlives
// it.
struct HtmlPageSetup : ::testing::Test {
    RegistryEnv registry;
    CWinApp app;
    void SetUp() override
    {
        app.m_pszRegistryKey = "Varnholt Media";
        app.m_pszProfileName = "Melodara Audio Studio";
        WriteUserStrings(kBrowserKey, {{"header", "&w&bPágina &p de &P"}, {"footer", "&u&b&d"}, {"margin_top", "0.750000"},
                            {"orientation", "1"}, {"paper_size", "9"}});
    }
    std::optional<std::string> view(const char* name) { return ReadUserValue(kViewKey, name); }
    std::optional<std::string> browser(const char* name) { return ReadUserValue(kBrowserKey, name); }
};

TEST_F(HtmlPageSetup, EnterAppliesTheViewsSetupAndLeaveKeepsWhatChangedInBetween)
{
    CVRXExtendedHtmlView v;
    // Construction seeded the view's own setup from the browser's.
    EXPECT_EQ(view("header"), "&w&bPágina &p de &P");
    EXPECT_EQ(view("paper_size"), "9");
    // Makes the two setups differ: orientation is 2 here but 1 in the browser's key, and
    // margin_left is a value the browser's key does not have.
    WriteUserStrings(kViewKey, {{"orientation", "2"}, {"margin_left", "0.250000"}});

    // Entering saves the browser's values to the backup key, puts the view's in their place and
    // raises the flag. For orientation, the browser's 1 goes to the backup and the view's 2 takes
    // over.
    ASSERT_EQ(v.SwapPageSetup(CVRXExtendedHtmlView::PS_ENTER), S_OK);
    EXPECT_EQ(view("_InParaEditMode"), "1");
    EXPECT_EQ(browser("orientation"), "2");
    EXPECT_EQ(browser("margin_left"), "0.250000");
    EXPECT_EQ(ReadUserValue(kBackupKey, "orientation"), "1");

    // What the user changes in the browser's dialog meanwhile.
    WriteUserStrings(kBrowserKey, {{"margin_top", "1.000000"}});
    // Leaving must first copy the browser's values to the view and then restore the backup; the
    // other way round the user's change would be lost. Here margin_top 1.000000 reaches the view
    // and 0.750000 returns to the browser.
    ASSERT_EQ(v.SwapPageSetup(CVRXExtendedHtmlView::PS_LEAVE), S_OK);
    EXPECT_EQ(view("_InParaEditMode"), "0");
    EXPECT_EQ(view("margin_top"), "1.000000");
    EXPECT_EQ(view("orientation"), "2");
    EXPECT_EQ(browser("orientation"), "1");
    EXPECT_EQ(browser("margin_top"), "0.750000");
    EXPECT_EQ(browser("header"), "&w&bPágina &p de &P");
    // margin_left never was one of the browser's: the backup cannot bring
    // its absence back, it keeps the view's value (a missing value keeps the
    // destination's).
    EXPECT_EQ(browser("margin_left"), "0.250000");

    // A second construction finds the option key and seeds nothing.
    WriteUserStrings(kBrowserKey, {{"paper_size", "1"}});
    CVRXExtendedHtmlView again;
    EXPECT_EQ(view("paper_size"), "9");
}

TEST_F(HtmlPageSetup, LongValuesAreSkippedAndMissingOnesKeepTheDestinations)
{
    // These two lengths mark the limit: a value of 255 characters is copied, one of 256 is
    // skipped.
    WriteUserStrings(kBrowserKey, {{"printer", std::string(256, 'p')}, {"paper_source", std::string(255, 's')}});
    // Writing under the view's key also creates the option key above it, so the constructor does
    // not seed and the explicit PS_SEED below does the copying.
    WriteUserStrings(kViewKey, {{"printer", "Impresora del salón"}, {"margin_bottom", "0.500000"}});
    CVRXExtendedHtmlView v; // the option key exists: no seeding
    ASSERT_EQ(v.SwapPageSetup(CVRXExtendedHtmlView::PS_SEED), S_OK);
    EXPECT_EQ(view("printer"), "Impresora del salón");
    EXPECT_EQ(view("paper_source"), std::string(255, 's'));
    EXPECT_EQ(view("margin_bottom"), "0.500000");
    EXPECT_EQ(view("header"), "&w&bPágina &p de &P");
}

TEST_F(HtmlPageSetup, AFlagLeftByAnInterruptedRunIsRecovered)
{
    CVRXExtendedHtmlView v;
    // Backup, browser and view each hold a different margin_top (0.75, 2.0 and 0.3), so every
    // later check shows which key a value came from.
    WriteUserStrings(kBackupKey, {{"orientation", "1"}, {"margin_top", "0.750000"}});
    WriteUserStrings(kBrowserKey, {{"orientation", "2"}, {"margin_top", "2.000000"}});
    WriteUserStrings(kViewKey, {{"orientation", "1"}, {"margin_top", "0.300000"}});
    setEditMode(1);

    // The backup would be overwritten: nothing is applied.
    EXPECT_EQ(v.SwapPageSetup(CVRXExtendedHtmlView::PS_ENTER), S_FALSE);
    EXPECT_EQ(browser("margin_top"), "2.000000");
    EXPECT_EQ(ReadUserValue(kBackupKey, "margin_top"), "0.750000");

    // Leave keeps the browser's current values as the view's and brings back
    // the browser's from the earlier run's backup.
    EXPECT_EQ(v.SwapPageSetup(CVRXExtendedHtmlView::PS_LEAVE), S_OK);
    EXPECT_EQ(view("margin_top"), "2.000000");
    EXPECT_EQ(view("orientation"), "2");
    EXPECT_EQ(browser("margin_top"), "0.750000");
    EXPECT_EQ(browser("orientation"), "1");
    EXPECT_EQ(view("_InParaEditMode"), "0");

    // Without the flag set, leave touches nothing.
    WriteUserStrings(kBrowserKey, {{"margin_top", "3.000000"}});
    // The flag was cleared by the leave above, so the 3.000000 just written to the browser's key
    // must not reach the view.
    EXPECT_EQ(v.SwapPageSetup(CVRXExtendedHtmlView::PS_LEAVE), E_FAIL);
    EXPECT_EQ(view("margin_top"), "2.000000");
    // A mode outside the known ones fails as well.
    EXPECT_EQ(v.SwapPageSetup(7), E_FAIL);
}

TEST_F(HtmlPageSetup, OptionNamesGiveTheirKeys)
{
    // No name gives the default WebBrowserControl key, while an empty string is a name of its own
    // and gives the root.
    CVRXExtendedHtmlView absent;
    EXPECT_EQ(absent.m_strOptionKey, kOption);
    CVRXExtendedHtmlView empty("");
    EXPECT_EQ(empty.m_strOptionKey, kRoot);
    CVRXExtendedHtmlView named("RadioSearch");
    EXPECT_EQ(named.m_strOptionKey, std::string(kRoot) + "RadioSearch");
    // Seeding goes by option key: RadioSearch is new here, so it receives the browser's paper_size
    // although other views were constructed before.
    EXPECT_EQ(ReadUserValue(std::string(kRoot) + "RadioSearch\\PageSetup", "paper_size"), "9");
    CVRXHtmlCtrl control;
    EXPECT_EQ(control.m_strOptionKey, kOption);
}

// S_OK tells the browser control that the key has been dealt with, which keeps the browser from
// acting on it; S_FALSE lets it through.
TEST(HtmlKeyFilter, NavigationAndEditingShortcutsAreSwallowed)
{
    RegistryEnv registry;
    CVRXExtendedHtmlView v;
    // The pairs show what decides: Left is swallowed with Alt but not alone, C with Ctrl but not
    // alone. Escape counts when pressed, not when released, and a WM_CHAR passes even with Ctrl
    // held.
    struct Case {
        UINT message;
        UINT key;
        bool ctrl, alt;
        HRESULT expected;
    } cases[] = {
        {WM_KEYDOWN, VK_ESCAPE, false, false, S_OK}, {WM_KEYDOWN, VK_F5, false, false, S_OK},
        {WM_KEYDOWN, VK_F11, false, false, S_OK},    {WM_SYSKEYDOWN, VK_LEFT, false, true, S_OK},
        {WM_KEYDOWN, VK_LEFT, false, false, S_FALSE}, {WM_SYSKEYDOWN, VK_HOME, false, true, S_OK},
        {WM_KEYDOWN, 'C', true, false, S_OK},        {WM_KEYDOWN, 'V', true, false, S_OK},
        {WM_KEYDOWN, 'X', true, false, S_OK},        {WM_KEYDOWN, 'C', false, false, S_FALSE},
        {WM_KEYDOWN, 'B', true, false, S_FALSE},     {WM_KEYDOWN, VK_UP, false, false, S_FALSE},
        {WM_SYSKEYDOWN, VK_UP, false, true, S_FALSE}, {WM_KEYUP, VK_ESCAPE, false, false, S_FALSE},
        {WM_CHAR, 'c', true, false, S_FALSE},
    };
    for (const Case& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.key;
        EXPECT_EQ(v.OnTranslateAccelerator(&msg, c.ctrl, c.alt), c.expected) << c.message << " " << c.key;
    }
    // A null message is answered as handled, without being read.
    EXPECT_EQ(v.OnTranslateAccelerator(nullptr, false, false), S_OK);
}

// Collects the commands in order and makes the navigation handler callable with just an address,
// so links can be tested without a window or a page.
struct RecordingCtrl : CVRXHtmlCtrl {
    std::vector<std::string> commands;
    void OnAppCommand(const std::string& command) override { commands.push_back(command); }
    BOOL Before(const std::string& url) { return OnBeforeNavigate2(url); }
};

// The prefix has to match up to and including the colon, which is why "application:x" is left to
// the browser, as are an address with "app:" further in and one shorter than the prefix. What
// follows the colon is passed on unchanged, query included, and a bare "app:" still yields a
// command, an empty one.
TEST(HtmlCtrlLinks, AppLinksBecomeCommandsWhateverTheirCase)
{
    RegistryEnv registry;
    RecordingCtrl c;
    EXPECT_TRUE(c.Before("APP:x"));
    EXPECT_TRUE(c.Before("app:play?id=3"));
    EXPECT_TRUE(c.Before("app:"));
    EXPECT_FALSE(c.Before("application:x"));
    EXPECT_FALSE(c.Before("http://127.0.0.1/app:x"));
    EXPECT_FALSE(c.Before("ap"));
    EXPECT_EQ(c.commands, (std::vector<std::string>{"x", "play?id=3", ""}));
}

} // namespace
