// The settings forms inside the real main window: the general settings,
// the view management, the update form with its check against an HTTP
// server on 127.0.0.1, and the about form, driven with real clicks and keys.
#include "app/AboutForm.h"
#include "app/Aurivo.h"
#include "app/GeneralSettingsForm.h"
#include "app/InternetDlg.h"
#include "app/MainFrame.h"
#include "app/ManageViewsForm.h"
#include "app/SettingsForms.h"
#include "app/ShellHooks.h"
#include "app/TaskForms.h"
#include "app/UpdateCheck.h"
#include "app/UpdateForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DialogManager.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "support/ClosedPort.h"
#include "support/HttpTestServer.h"
#include "support/RegistryEnv.h"
#include "support/ScopedEnvironment.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using G = CGeneralSettingsForm;
using V = CManageViewsForm;
using A = CAboutForm;

// Precedes the version and the address in the aurivo.ini the tests serve, all on one line and
// separated by semicolons, as in kSection;1.2.0;address;
const std::string kSection = "[zadizazedizizizaruz_1_1034]";

struct QuietApp : CAurivoApp {
    int AskUser(UINT, UINT) override { return IDNO; }
};

// Records what xdg-open is asked to open, through a stub first on PATH.
class OpenRecorder {
public:
    // The body runs after both members are set: m_path keeps the old PATH for the destructor, and
    // a null from getenv becomes an empty string.
    OpenRecorder() : m_path(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        {
            // The stream ends with its block, so the script is written out and closed before it is
            // made executable and run.
            std::ofstream stub(m_dir.file("xdg-open"));
            // Each argument goes on a line of its own and is appended, so the record grows over
            // all calls and a call with two arguments gives two lines.
            stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record() << "'\n";
        }
        // Without the execute bit a PATH search passes the stub over and goes on to a real
        // xdg-open.
        std::filesystem::permissions(m_dir.file("xdg-open"), std::filesystem::perms::owner_all);
        setenv("PATH", (m_dir.path() + ":" + m_path).c_str(), 1);
    }
    // The body runs before m_dir is destroyed, so PATH no longer names the folder by then.
    ~OpenRecorder() { setenv("PATH", m_path.c_str(), 1); }
    // The stub runs as a process of its own and may write late, so this waits until at least the
    // expected number of lines is there or ms milliseconds have passed. It returns whatever was
    // recorded, too few or too many, and leaves the verdict to the caller.
    std::vector<std::string> opened(size_t expected, int ms = 3000) const
    {
        waitFor([&] { return lines().size() >= expected; }, ms);
        return lines();
    }

private:
    std::string record() const { return m_dir.file("opened"); }
    std::vector<std::string> lines() const
    {
        std::ifstream in(record());
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    TempDir m_dir;
    std::string m_path;
};

// Runs the application with its real forms. A test writes its profile values first, then calls
// start() or CreateMainFrame(). The helpers look controls up by id in whatever form is current, so
// they need a frame and go on working after a switch of task. env is declared before app and so
// outlives it.
class SettingsForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        ClearTaskForms();
        RegisterSettingsForms();
    }
    void TearDown() override
    {
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
        // The hooks are reached by reference and do not belong to the fixture, so a test's changes
        // would carry over to the next.
        GetShellHooks() = ShellHooks{};
    }
    void start(int task)
    {
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        // The value is the task's number plus one, as 0 stands for the last view: task 8 is stored
        // as 9. It has to be written before InitInstance, which chooses the first form by it.
        WriteProfileInt("", "StartWithProjectType", task + 1);
        ASSERT_TRUE(app.InitInstance());
        view = app.m_pMainFrame->GetTasksPaneView();
        ASSERT_EQ(view->GetCurrentTask(), task);
    }
    // Asked for anew on each call, since switching tasks puts another form into the second pane.
    CWnd* form() const { return app.m_pMainFrame->GetSplitter()->GetSecondPane(); }
    HWND item(UINT id) const { return form()->GetDlgItem(static_cast<int>(id))->m_hWnd; }
    std::string text(UINT id) const { return form()->GetDlgItemText(static_cast<int>(id)); }
    int selection(UINT id) const { return static_cast<int>(::SendMessage(item(id), CB_GETCURSEL, 0, 0)); }
    bool checked(UINT id) const { return ::SendMessage(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool enabled(UINT id) const { return ::IsWindowEnabled(item(id)) != FALSE; }
    // Looks at the control's own WS_VISIBLE bit. IsWindowVisible would also ask the parents and
    // give false for a shown control in a hidden frame.
    bool shown(UINT id) const { return (::GetWindowLong(item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    RECT rectOf(UINT id) const
    {
        RECT r;
        ::GetWindowRect(item(id), &r);
        // In the form's client coordinates the rectangle can index the pixels of a
        // ScreenShotOfClient picture of the form.
        form()->ScreenToClient(&r);
        return r;
    }
    // Replaces an edit's text by typing, as a user does.
    void type(UINT id, const std::string& keys)
    {
        clickOn(item(id));
        // The click may put the caret inside the text; from the end, one Backspace per character
        // removes it all.
        pressKey(WXK_END);
        for (std::size_t n = text(id).size(); n > 0; --n)
            pressKey(WXK_BACK);
        for (char c : keys)
            pressKey(c);
    }
    bool inPane(int task)
    {
        int group = -1, paneTask = -1;
        return view->FindTask(task, &group, &paneTask) && paneTask >= 0;
    }
    // The frame's client area on screen once the form's top lines show.
    void screenshot(const char* name)
    {
        RECT client, shownForm;
        app.m_pMainFrame->GetClientRect(&client);
        ::GetWindowRect(form()->m_hWnd, &shownForm);
        // The picture is of the frame, so the form's rectangle is brought into the frame's client
        // coordinates before it picks a pixel.
        app.m_pMainFrame->ScreenToClient(&shownForm);
        wxImage shot = ScreenShotOfClient(app.m_pMainFrame->m_hWnd, client.right, client.bottom, artifactPath(name),
                                          [&](const wxImage& image) {
                                              int x = shownForm.left + 60, y = shownForm.top;
                                              return image.IsOk() && image.GetRed(x, y) == 0x81;
                                          });
        EXPECT_TRUE(shot.IsOk());
    }

    RegistryEnv env;
    QuietApp app;
    CTasksPaneView* view = nullptr;
};

// --- general settings ----------------------------------------------------

TEST_F(SettingsForms, GeneralFormBandwidthAndPauseAsTyped)
{
    WriteProfileInt("Settings", "Bandwidth", 2000);
    start(TASK_GENERAL);
    ASSERT_NE(dynamic_cast<G*>(form()), nullptr);
    EXPECT_EQ(selection(G::IDC_BANDWIDTH), 4) << "DSL (2000 Kbit)";
    EXPECT_EQ(text(G::IDC_BANDWIDTH_KBIT), "2000");
    EXPECT_FALSE(enabled(G::IDC_ACCEPT));
    // A number from the list selects its entry, 1544 entry 7 and 56 entry 0; 1500 and abc match
    // none and select entry 9, the own value. Neighbouring rows expect different entries, so each
    // row has to move the selection.
    struct Case {
        const char* typed;
        int entry;
    } cases[] = {{"1544", 7}, {"1500", 9}, {"56", 0}, {"abc", 9}};
    for (const Case& c : cases) {
        type(G::IDC_BANDWIDTH_KBIT, c.typed);
        EXPECT_TRUE(waitFor([&] { return text(G::IDC_BANDWIDTH_KBIT) == c.typed; })) << c.typed;
        EXPECT_EQ(selection(G::IDC_BANDWIDTH), c.entry) << c.typed;
    }
    EXPECT_TRUE(enabled(G::IDC_ACCEPT));
    // No bandwidth is not stored: the previous value stays.
    clickOn(item(G::IDC_ACCEPT));
    EXPECT_TRUE(waitFor([&] { return !enabled(G::IDC_ACCEPT); }));
    EXPECT_EQ(GetProfileInt("Settings", "Bandwidth", 0), 2000u);
    EXPECT_EQ(text(G::IDC_BANDWIDTH_KBIT), "2000");
    EXPECT_EQ(app.m_nBandwidth, 2000);

    chooseEntry(item(G::IDC_BANDWIDTH), 1);
    EXPECT_EQ(text(G::IDC_BANDWIDTH_KBIT), "64");
    chooseEntry(item(G::IDC_BANDWIDTH), 9);
    EXPECT_EQ(text(G::IDC_BANDWIDTH_KBIT), "64") << "the own value keeps the number";

    // The pause is held between 0 and 99: 150 becomes 99, -5 becomes 0 and 42 stays.
    for (auto [typed, shows] : {std::pair{"150", "99"}, {"-5", "0"}, {"42", "42"}}) {
        type(G::IDC_PAUSE, typed);
        // The init capture is needed because C++17 does not let a lambda capture a structured
        // binding directly.
        EXPECT_TRUE(waitFor([&, shows = shows] { return text(G::IDC_PAUSE) == shows; }))
            << typed << " shows " << text(G::IDC_PAUSE);
    }
}

TEST_F(SettingsForms, GeneralFormSavesWhatItShows)
{
    TempDir music;
    WriteProfileString("Settings", "MusicFolder", music.path().c_str());
    start(TASK_GENERAL);
    EXPECT_EQ(::SendMessage(item(G::IDC_RADIO_PATTERN), CB_GETCOUNT, 0, 0), 4);
    char entry[512] = {};
    ::SendMessage(item(G::IDC_RADIO_PATTERN), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(std::string(entry), music.path() + "/Artista - Título pista") << "an absolute folder stays whole";
    EXPECT_EQ(selection(G::IDC_RADIO_PATTERN), 1);
    EXPECT_TRUE(checked(G::IDC_BUP));

    chooseEntry(item(G::IDC_RADIO_PATTERN), 3);
    chooseEntry(item(G::IDC_RIPPER_PATTERN), 2);
    type(G::IDC_BANDWIDTH_KBIT, "128");
    type(G::IDC_PAUSE, "7");
    type(G::IDC_CLIENT_NAME, "radio uno");
    // Each click flips its box. BUP starts checked and goes off, the other two go on, which gives
    // the 0, 1 and 1 of the stored table.
    for (UINT box : {G::IDC_BUP, G::IDC_SKIP_ERRORS, G::IDC_HIDE_PREVIEW})
        clickOn(item(box), 6);
    ASSERT_TRUE(waitFor([&] { return !checked(G::IDC_BUP) && checked(G::IDC_HIDE_PREVIEW); }));
    clickOn(item(G::IDC_ACCEPT));
    ASSERT_TRUE(waitFor([&] { return !enabled(G::IDC_ACCEPT); }));
    EXPECT_FALSE(enabled(G::IDC_UNDO));
    const std::pair<const char*, UINT> stored[] = {{"PathNaming", 3}, {"Bandwidth", 128}, {"BUP", 0},
                                                   {"SkipErrorMessages", 1}, {"HidePreview", 1},
                                                   {"AudioCDTrackPregap", 7}, {"RipperPathNaming", 2}};
    // 99 is what a missing entry would read as, and no row expects it, so a setting that was never
    // written fails.
    for (auto [name, value] : stored)
        EXPECT_EQ(GetProfileInt("Settings", name, 99), value) << name;
    EXPECT_EQ(GetProfileString("Settings", "MP3ClientName", ""), "radio uno");
    EXPECT_EQ(app.m_nBandwidth, 128);
    EXPECT_FALSE(app.m_bBUP);
    EXPECT_EQ(app.m_nAudioCDTrackPregap, 7);

    // Defaults are shown only; leaving the form stores them.
    clickOn(item(G::IDC_DEFAULTS));
    ASSERT_TRUE(waitFor([&] { return text(G::IDC_BANDWIDTH_KBIT) == "1000"; }));
    EXPECT_EQ(GetProfileInt("Settings", "Bandwidth", 0), 128u);
    EXPECT_TRUE(enabled(G::IDC_UNDO));
    ASSERT_EQ(app.SwitchToTask(TASK_VIEW), S_OK);
    // Each default differs from the value stored above, such as 1 against 3 or 1000 against 128,
    // so every row proves a write.
    const std::pair<const char*, UINT> defaults[] = {{"PathNaming", 1}, {"Bandwidth", 1000}, {"BUP", 1},
                                                     {"SkipErrorMessages", 0}, {"HidePreview", 0},
                                                     {"AudioCDTrackPregap", 2}, {"RipperPathNaming", 0}};
    for (auto [name, value] : defaults)
        EXPECT_EQ(GetProfileInt("Settings", name, 99), value) << name;
    EXPECT_EQ(GetProfileString("Settings", "MP3ClientName", ""), "Melodara Audio Studio");
}

TEST_F(SettingsForms, GeneralFormUndoAndScreenshot)
{
    // 5 is neither the default 2 nor the typed 9, so its return shows that undo goes back to the
    // stored value.
    WriteProfileInt("Settings", "AudioCDTrackPregap", 5);
    start(TASK_GENERAL);
    type(G::IDC_PAUSE, "9");
    ASSERT_TRUE(waitFor([&] { return enabled(G::IDC_UNDO); }));
    clickOn(item(G::IDC_UNDO));
    EXPECT_TRUE(waitFor([&] { return text(G::IDC_PAUSE) == "5"; }));
    EXPECT_FALSE(enabled(G::IDC_UNDO));
    screenshot("general-form.png");
    // The back link's bold caption shows whole: its ink keeps clear of the
    // link's edges (a caption cut at both ends runs into them), and the
    // link of the buttons.
    const RECT link = rectOf(G::IDC_BACK_PAGE);
    EXPECT_LT(link.right, rectOf(G::IDC_DEFAULTS).left);
    RECT client;
    form()->GetClientRect(&client);
    const wxImage shot = ScreenShotOfClient(form()->m_hWnd, client.right, client.bottom,
                                            artifactPath("general-form-link.png"),
                                            [](const wxImage& image) { return image.IsOk(); });
    ASSERT_TRUE(shot.IsOk());
    int first = -1, last = -1;
    // Ink is a pixel whose sum of red, green and blue differs by more than 120 from the background
    // in its row, about 40 per channel: against 600, a sum of 450 counts and one of 500 does not.
    // first and last end as the outermost columns with ink.
    for (int y = link.top; y < link.bottom; ++y) {
        // The form's background in this row, just left of the link.
        const int back = shot.GetRed(link.left - 1, y) + shot.GetGreen(link.left - 1, y) + shot.GetBlue(link.left - 1, y);
        for (int x = link.left; x < link.right; ++x)
            if (std::abs(shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) - back) > 120) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
    }
    ASSERT_GE(first, 0) << "the link shows its caption";
    EXPECT_GT(first, link.left);
    EXPECT_LT(last, link.right - 1);
}

// The back link is black, lights up in the heading band's grey under the
// pointer and turns black again when the pointer leaves.
TEST_F(SettingsForms, GeneralFormBackLinkLightsUpUnderThePointer)
{
    start(TASK_GENERAL);
    const RECT link = rectOf(G::IDC_BACK_PAGE);
    RECT client;
    form()->GetClientRect(&client);
    // The darkest grey level of the link's caption on screen.
    auto darkest = [&](const wxImage& shot) {
        // 255 is the lightest level, so any darker pixel replaces it. The minimum follows the
        // caption's ink and ignores the lighter background around it.
        int level = 255;
        for (int y = link.top; y < link.bottom; ++y)
            for (int x = link.left; x < link.right; ++x)
                level = std::min(level, (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y)) / 3);
        return level;
    };
    // The colour changes only once the pointer's events are handled, so the picture is judged by
    // looks, and the level of the accepted one is returned.
    auto shotWhere = [&](const char* name, const std::function<bool(int)>& looks) {
        const wxImage shot = ScreenShotOfClient(form()->m_hWnd, client.right, client.bottom, artifactPath(name),
                                                [&](const wxImage& image) { return image.IsOk() && looks(darkest(image)); });
        return shot.IsOk() ? darkest(shot) : -1;
    };
    wxUIActionSimulator sim;
    const wxPoint origin = WxWidgetOf(form()->m_hWnd)->ClientToScreen(wxPoint(0, 0));
    const wxPoint away = origin + wxPoint(link.left - 20, link.bottom + 20);
    // The pointer starts outside, so that the move onto the link is a real entry wherever an
    // earlier test left it.
    sim.MouseMove(away);
    EXPECT_LT(shotWhere("general-form-link-normal.png", [](int level) { return level < 0x40; }), 0x40);
    sim.MouseMove(origin + wxPoint((link.left + link.right) / 2, (link.top + link.bottom) / 2));
    const int lit = shotWhere("general-form-link-hover.png", [](int level) { return level > 0x90; });
    EXPECT_GT(lit, 0x90) << "the caption keeps its black under the pointer";
    EXPECT_LT(lit, 0xE0) << "the caption shows under the pointer";
    sim.MouseMove(away);
    EXPECT_LT(shotWhere("general-form-link-left.png", [](int level) { return level < 0x40; }), 0x40);
}

// Tab and Shift+Tab go through the form's controls in the template's
// order, past disabled buttons and round the end, as in a dialog.
TEST_F(SettingsForms, GeneralFormTabGoesThroughTheControlsInTemplateOrder)
{
    start(TASK_GENERAL);
    // Switched on for the Tab and Alt keys of this test and off again at the end, because the
    // setting does not belong to the fixture.
    ui::OfferInputToApplication(true);
    clickOn(item(G::IDC_BANDWIDTH_KBIT));
    ASSERT_TRUE(waitFor([&] { return GetFocus() == item(G::IDC_BANDWIDTH_KBIT); }));
    // Each step starts from the focus of the one before, so the order matters. The first moves go
    // forward, back and forward again; the last one goes back from the first control to the
    // defaults button, over the disabled undo and accept that the step before it passed forwards.
    struct Step {
        int modifiers;
        UINT focused;
    } steps[] = {
        {wxMOD_NONE, G::IDC_CLIENT_NAME},   {wxMOD_NONE, G::IDC_BUP},          {wxMOD_NONE, G::IDC_PAUSE},
        {wxMOD_SHIFT, G::IDC_BUP},          {wxMOD_SHIFT, G::IDC_CLIENT_NAME}, {wxMOD_NONE, G::IDC_BUP},
        {wxMOD_NONE, G::IDC_PAUSE},         {wxMOD_NONE, G::IDC_RIPPER_PATTERN}, {wxMOD_NONE, G::IDC_SKIP_ERRORS},
        {wxMOD_NONE, G::IDC_HIDE_PREVIEW},  {wxMOD_NONE, G::IDC_BACK_PAGE},   {wxMOD_NONE, G::IDC_DEFAULTS},
        {wxMOD_NONE, G::IDC_RADIO_PATTERN}, // undo and accept are disabled: round to the first
        {wxMOD_SHIFT, G::IDC_DEFAULTS},
    };
    for (const Step& step : steps) {
        pressKey(WXK_TAB, step.modifiers);
        EXPECT_TRUE(waitFor([&] { return GetFocus() == item(step.focused); }, 2000))
            << "expected " << step.focused << ", focus on " << GetDlgCtrlID(GetFocus());
    }
    // Alt and a marked letter press the form's button.
    type(G::IDC_PAUSE, "9");
    // Undo is disabled on an unchanged form, so a new pause has to enable it before the shortcut
    // can press it.
    ASSERT_TRUE(waitFor([&] { return enabled(G::IDC_UNDO); }));
    pressKey('v', wxMOD_ALT);
    EXPECT_TRUE(waitFor([&] { return !enabled(G::IDC_UNDO); }));
    ui::OfferInputToApplication(false);
}

// --- view management -------------------------------------------------------

TEST_F(SettingsForms, ViewFormStartEntryFromTheProfile)
{
    // Task 8 has no start entry: nothing is selected.
    for (auto [stored, entry] : {std::pair{14, "General"}, {0, "<Ultima vista>"}, {9, ""}}) {
        WriteProfileInt("", "StartWithProjectType", stored);
        // CreateMainFrame is called without InitInstance, so one application can build the frame
        // anew for each stored value; the loop destroys it before the next round.
        ASSERT_TRUE(app.CreateMainFrame());
        view = app.m_pMainFrame->GetTasksPaneView();
        ASSERT_EQ(view->SwitchToTask(TASK_VIEW), S_OK);
        CWnd* views = form();
        auto* manage = dynamic_cast<V*>(views);
        ASSERT_NE(manage, nullptr);
        // The switch above wrote "StartWithProjectType" of the initial update.
        const int index = selection(V::IDC_START_TASK);
        char caption[64] = {};
        // Without a selection the index is negative, CB_GETLBTEXT is skipped and the zeroed buffer
        // reads as no caption.
        if (index >= 0)
            ::SendMessage(item(V::IDC_START_TASK), CB_GETLBTEXT, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(caption));
        EXPECT_EQ(std::string(caption), entry) << stored;
        app.m_pMainFrame->DestroyWindow();
    }
}

TEST_F(SettingsForms, ViewFormRowsFollowTheInstallation)
{
    app.m_bHideUpdates = 1;
    WriteProfileInt("", "StartWithProjectType", TASK_VIEW + 1);
    ASSERT_TRUE(app.CreateMainFrame());
    auto& list = dynamic_cast<V*>(form())->GetTaskList();
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(list.GetItemText(row, 0));
    EXPECT_EQ(rows, (std::vector<std::string>{"Radio Internet", "Capturar Audio", "Editar ficheros de Audio",
                                              "Copiar CD", "Convertir Audio", "Grabar CD/DVD", "Reproductor",
                                              "Búsqueda Online", "Borrar CD/DVD RW", "Ripeador de Audio CD/DVD",
                                              "General", "Información"}))
        << "no help file, no label editor, updates hidden";
    // Row 6 is Reproductor, counting from 0. Column 1 carries the task's number as cell data and
    // its check mark, 1 for a task that is not hidden.
    EXPECT_EQ(list.GetCellData(6, 1), static_cast<DWORD>(TASK_PLAYER));
    EXPECT_EQ(list.GetCellCheck(6, 1), 1);
}

TEST_F(SettingsForms, ViewFormHidesATaskAtOnce)
{
    start(TASK_VIEW);
    auto* manage = dynamic_cast<V*>(form());
    auto& list = manage->GetTaskList();
    // The row is found by its caption, since row numbers shift with the tasks the installation
    // offers.
    int player = -1;
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0) == "Reproductor")
            player = row;
    ASSERT_GE(player, 0);
    ASSERT_TRUE(inPane(TASK_PLAYER));
    screenshot("view-form.png");
    RECT cell = list.GetCellRect(player, 1);
    // Apart by more than the double-click time: each press is a click of its own.
    auto tick = [&] {
        pump(600);
        clickOn(list.m_hWnd, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    };

    tick();
    ASSERT_TRUE(waitFor([&] { return list.GetCellCheck(player, 1) == 0; }));
    EXPECT_TRUE(manage->IsModified());
    EXPECT_TRUE(enabled(V::IDC_ACCEPT));
    // The second click restores the stored state; IsModified has to compare values, not remember
    // that something was touched.
    tick();
    ASSERT_TRUE(waitFor([&] { return list.GetCellCheck(player, 1) == 1; }));
    EXPECT_FALSE(manage->IsModified()) << "back as stored";
    EXPECT_FALSE(enabled(V::IDC_ACCEPT));
    chooseEntry(item(V::IDC_START_TASK), 2);
    EXPECT_TRUE(manage->IsModified());
    // Entry 0 would be stored as 0, but start() wrote TASK_VIEW + 1, so the form still differs
    // from the profile.
    chooseEntry(item(V::IDC_START_TASK), 0);
    EXPECT_TRUE(manage->IsModified()) << "the start task read at start was 14";

    tick();
    ASSERT_TRUE(waitFor([&] { return list.GetCellCheck(player, 1) == 0; }));
    clickOn(item(V::IDC_ACCEPT));
    ASSERT_TRUE(waitFor([&] { return !inPane(TASK_PLAYER); })) << "the pane follows at once";
    EXPECT_EQ(GetProfileInt("", "HidePlayer", 0), 1u);
    EXPECT_EQ(GetProfileInt("", "StartWithProjectType", 99), 0u);
    EXPECT_FALSE(manage->IsModified());
    EXPECT_TRUE(inPane(TASK_GENERAL));

    clickOn(item(V::IDC_DEFAULTS));
    ASSERT_TRUE(waitFor([&] { return list.GetCellCheck(player, 1) == 1; }));
    EXPECT_TRUE(manage->IsModified());
    EXPECT_EQ(GetProfileInt("", "HidePlayer", 0), 1u) << "defaults wait for a save";
}

// --- update check and update form -----------------------------------------

// A check whose boxes are answered by the test.
struct RecordingCheck : CInternetDlg {
    // Notes the string id in place of showing a box. The answer IDOK agrees to the download
    // question, so an address that may be opened is opened.
    int Tell(UINT stringId, UINT) override
    {
        told.push_back(stringId);
        return answer;
    }
    std::vector<UINT> told;
    int answer = IDOK;
};

// directory_iterator gives no fixed order, so the names are sorted to let two listings be compared
// with ==.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SettingsForms, UpdateCheckAgainstTheServer)
{
    TempDir files, temp;
    OpenRecorder recorder;
    HttpServer server(files.path());
    ASSERT_GT(server.Port(), 0);
    // TMPDIR points at a folder of the test's own, so whatever the check leaves behind there can
    // be found at the end.
    ScopedEnvironment tempFolder("TMPDIR", temp.path());
    const std::vector<std::string> before = FolderEntries(".");
    app.m_strVersionNo = "1.1.9";
    // Here the section comes only after 4100 blanks; the table expects 2041 for it, although the
    // line names a newer version.
    const std::string far = std::string(4100, ' ') + kSection + ";1.2.0;https://dl.example/far;\n";
    // In these rows the same version gives 2039, a newer one 2040 and a failed request 2042. A
    // newer version's address is opened when it begins with http or https; the file address and
    // the bare path are asked about but not opened. A quiet check drops 2039 and 2042 and still
    // asks 2040.
    struct Case {
        std::string base, file;
        std::string version;
        bool quiet;
        std::vector<UINT> told;
        std::vector<std::string> opened;
    } cases[] = {
        {"/files", kSection + ";1.2.0;https://dl.example/new;\n", "1.2.0", false, {2039}, {}},
        {"/files", kSection + ";1.2.0;https://dl.example/new;\n", "1.1.9", false, {2040}, {"https://dl.example/new"}},
        {"/files", kSection + ";1.2.0;file:///etc/passwd;\n", "1.1.9", false, {2040}, {}},
        {"/files", kSection + ";1.2.0;/usr/bin/xterm;\n", "1.1.9", false, {2040}, {}},
        {"/files", kSection + ";1.2.0;http://dl.example/quiet;\n", "1.1.9", true, {2040}, {"http://dl.example/quiet"}},
        {"/files", kSection + ";1.2.0;http://dl.example/x;\n", "1.2.0", true, {}, {}},
        {"/files", far, "1.1.9", false, {2041}, {}},
        {"/status/404", "", "1.1.9", false, {2042}, {}},
        {"/status/500", "", "1.1.9", false, {2042}, {}},
        {"down", "", "1.1.9", false, {2042}, {}},
        {"down", "", "1.1.9", true, {}, {}},
    };
    // The record is not cleared between rows, so this counts all addresses expected so far: 1
    // after the second row, 2 after the fifth.
    std::size_t opened = 0;
    for (const Case& c : cases) {
        // The temporary stream is destroyed at the end of the statement, so the file is complete
        // before the server reads it; opening it also empties what the previous row wrote.
        std::ofstream(files.file("aurivo.ini")) << c.file;
        const std::string base = c.base == "down" ? "http://127.0.0.1:" + std::to_string(ClosedPort())
                                                  : server.Url(c.base);
        WriteProfileString("Settings", "UpdateServer", base.c_str());
        app.m_strVersionNo = c.version;
        RecordingCheck check;
        check.m_bQuiet = c.quiet;
        check.Run();
        EXPECT_EQ(check.told, c.told) << c.base << " " << c.file.substr(0, 60) << " quiet " << c.quiet;
        opened += c.opened.size();
        std::vector<std::string> all = recorder.opened(opened, c.opened.empty() ? 300 : 3000);
        EXPECT_EQ(all.size(), opened) << c.file.substr(0, 60);
        if (!c.opened.empty() && !all.empty()) {
            EXPECT_EQ(all.back(), c.opened.back());
        }
    }
    EXPECT_EQ(FolderEntries("."), before) << "nothing is left in the current folder";
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "nor in the temporary folder";
}

TEST_F(SettingsForms, UpdateCheckAtStartAndFromTheForm)
{
    TempDir files;
    OpenRecorder recorder;
    HttpServer server(files.path());
    // The server and its file have to be ready before start(), because UpdateCheck 1 runs the
    // check inside InitInstance.
    std::ofstream(files.file("aurivo.ini")) << kSection << ";1.2.0;https://dl.example/;\n";
    WriteProfileString("Settings", "UpdateServer", server.Url("/files").c_str());
    WriteProfileInt("Settings", "UpdateCheck", 1);
    {
        // The quiet check before the main window still asks about a newer version.
        BoxAnswerer answerer;
        // The box opens while InitInstance is running, so the answerer has to exist beforehand to
        // reply to it.
        start(TASK_GENERAL);
        EXPECT_EQ(answerer.text, LoadStringResource(IDS_UPDATE_AVAILABLE));
        EXPECT_EQ(recorder.opened(1), std::vector<std::string>{"https://dl.example/"});
    }
    ASSERT_EQ(app.SwitchToTask(TASK_UPDATE), S_OK);
    ASSERT_NE(dynamic_cast<CUpdateForm*>(form()), nullptr);
    EXPECT_TRUE(checked(CUpdateForm::IDC_CHECK_AT_START));
    EXPECT_EQ(app.m_nUpdateCheck, 1);
    EXPECT_EQ(text(CUpdateForm::IDC_LANGUAGE), "Español");
    EXPECT_EQ(text(CUpdateForm::IDC_VERSION), app.m_strVersionNo);
    screenshot("update-form.png");

    app.m_strVersionNo = "1.2.0";
    // A new answerer starts without a text, so the text waited for below can only come from the
    // second box.
    BoxAnswerer answerer;
    clickOn(item(CUpdateForm::IDC_UPDATE_NOW));
    EXPECT_TRUE(waitFor([&] { return !answerer.text.empty(); }, 15000));
    EXPECT_EQ(answerer.text, LoadStringResource(IDS_UPDATE_NONE));

    clickOn(item(CUpdateForm::IDC_CHECK_AT_START), 6);
    ASSERT_TRUE(waitFor([&] { return !checked(CUpdateForm::IDC_CHECK_AT_START); }));
    EXPECT_EQ(GetProfileInt("Settings", "UpdateCheck", 9), 1u) << "written when the form is left";
    ASSERT_EQ(app.SwitchToTask(TASK_GENERAL), S_OK);
    EXPECT_EQ(GetProfileInt("Settings", "UpdateCheck", 9), 0u);
    EXPECT_EQ(app.m_nUpdateCheck, 0);
}

// --- about form ----------------------------------------------------------------

TEST_F(SettingsForms, AboutFormByBranding)
{
    // Per branding the table gives controls the form shows and hides, and its two logos. Branding
    // 1 shows the support section in place of the developer's controls; branding 2 swaps the two
    // logos.
    struct Case {
        DWORD branding;
        std::vector<UINT> shown, hidden;
        UINT logo0, logo1;
    } cases[] = {
        {0, {A::IDC_DEVELOPER, A::IDC_MORE_INFO, A::IDC_LINK_SUPPORT, A::IDC_LINK_DEVELOPER, A::IDC_LOGO_SECOND},
         {A::IDC_SUPPORT_SECTION, A::IDC_PHONE, A::IDC_MAIL, A::IDC_HOURS}, A::IDB_ABOUT_LOGO, 28054},
        {1, {A::IDC_SUPPORT_SECTION, A::IDC_PHONE, A::IDC_MAIL, A::IDC_HOURS, A::IDC_LINK_PRODUCT},
         {A::IDC_DEVELOPER, A::IDC_MORE_INFO, A::IDC_LOGO_SECOND, A::IDC_LINK_DEVELOPER, A::IDC_LINK_SUPPORT},
         A::IDB_ABOUT_LOGO, 28054},
        {2, {A::IDC_MORE_INFO, A::IDC_LINK_SUPPORT, A::IDC_LINK_PRODUCT},
         {A::IDC_DEVELOPER, A::IDC_LOGO_SECOND, A::IDC_LINK_DEVELOPER, A::IDC_SUPPORT_SECTION}, 28054,
         A::IDB_ABOUT_LOGO},
    };
    for (const Case& c : cases) {
        // The install values of start-up are the test's: the frame alone.
        app.m_nAboutInfo = c.branding;
        app.m_strVersionNo = "2.0.1";
        WriteProfileInt("", "StartWithProjectType", TASK_ABOUT + 1);
        ASSERT_TRUE(app.CreateMainFrame());
        app.m_pMainFrame->ShowWindow(SW_SHOW);
        auto* about = dynamic_cast<A*>(form());
        ASSERT_NE(about, nullptr);
        for (UINT id : c.shown)
            EXPECT_TRUE(shown(id)) << c.branding << " shows " << id;
        for (UINT id : c.hidden)
            EXPECT_FALSE(shown(id)) << c.branding << " hides " << id;
        EXPECT_EQ(about->GetLogoId(0), c.logo0) << c.branding;
        EXPECT_EQ(about->GetLogoId(1), c.logo1) << c.branding;
        EXPECT_EQ(text(IDC_FORM_TITLE), "Información");
        EXPECT_EQ(text(A::IDC_VERSION), app.m_strVersionNo);
        EXPECT_EQ(text(A::IDC_LINK_PRODUCT), LoadStringResource(c.branding == 2 ? 2389 : 2388));
        // With branding 1 the product section sits 10 pixels below the hours, so hours ending at
        // 200 put it at 210; otherwise it lies below the developer link's place, even with
        // branding 2, where that link is hidden.
        if (c.branding == 1)
            EXPECT_EQ(rectOf(A::IDC_PRODUCT_SECTION).top, rectOf(A::IDC_HOURS).bottom + 10);
        else
            EXPECT_GT(rectOf(A::IDC_PRODUCT_SECTION).top, rectOf(A::IDC_LINK_DEVELOPER).bottom);
        app.m_pMainFrame->DestroyWindow();
    }
}

TEST_F(SettingsForms, AboutFormLinksOpenTheirCaptions)
{
    OpenRecorder recorder;
    start(TASK_ABOUT);
    screenshot("about-form.png");
    std::vector<std::string> expected;
    for (UINT id : {A::IDC_LINK_SUPPORT, A::IDC_LINK_DEVELOPER, A::IDC_LINK_PRODUCT, A::IDC_LOGO_PRODUCT,
                    A::IDC_LOGO_SECOND}) {
        clickOn(item(id), 8);
        // The logos take their address from a link: the product logo opens the product link's
        // caption, the second logo the developer link's.
        const UINT source = id == A::IDC_LOGO_PRODUCT ? A::IDC_LINK_PRODUCT
                            : id == A::IDC_LOGO_SECOND ? A::IDC_LINK_DEVELOPER
                                                       : id;
        expected.push_back(text(source));
        // The whole record is compared, so a click that opens the wrong address fails at its own
        // control.
        EXPECT_EQ(recorder.opened(expected.size()), expected) << id;
    }
}

TEST_F(SettingsForms, AboutFormWithoutSupportAddress)
{
    // The string table outlives the fixture, so string 2387 is kept here, replaced before the form
    // is created and put back at the end.
    const std::string address = LoadStringResource(2387);
    RegisterStringTable({{2387, ""}});
    start(TASK_ABOUT);
    EXPECT_FALSE(shown(A::IDC_LINK_SUPPORT));
    EXPECT_FALSE(shown(A::IDC_MORE_INFO));
    EXPECT_TRUE(shown(A::IDC_LINK_DEVELOPER));
    RegisterStringTable({{2387, address.c_str()}});
}

} // namespace
