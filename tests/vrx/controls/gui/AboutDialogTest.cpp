/*
 * Builds the about dialog with varied settings and checks what it shows and where, then runs it
 * modally under real mouse clicks. The layout test reads one dialog with every setting filled as
 * its baseline, then builds a fresh dialog for each case and compares positions and height with
 * that baseline, so few absolute coordinates are needed. Settings go in before the dialog is
 * created. The click test puts recording scripts at the front of PATH and reads from their logs
 * which programs were started and with which arguments.
 */
#include "platform/ui/Resources.h"
#include "vrx/VRXImages.h"
#include "vrx/controls/VrxAboutDialog.h"

#include "ControlTesting.h"
#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

using D = CVrxAboutDialog;
// Names the picture that the fixture registers for the "80-pixel logo" case. It must differ from
// the ids of the framework's own images.
constexpr UINT IDB_TALL_LOGO = 9601;

// A copy of what one dialog showed, kept after the dialog is destroyed so that two dialogs can be
// compared. A height of 0 with empty maps means the dialog could not be created.
struct Layout {
    int height = 0;
    // In client coordinates of the dialog, so the values of two dialogs compare directly wherever
    // each stood on the screen.
    std::map<UINT, RECT> rects;
    std::map<UINT, bool> shown;
    std::map<UINT, std::string> texts;
};

// The controls that layoutOf reads. Each id must belong to a control of the dialog, because the
// item found for it is used at once.
const UINT kIds[] = {D::IDC_VERSION_LABEL, D::IDC_VERSION, D::IDC_UPDATE, D::IDC_PRODUCT_LOGO, D::IDC_COPYRIGHT,
                     D::IDC_LINK1, D::IDC_LEGAL, D::IDC_DEVELOPER_LOGO, D::IDC_LINK2, D::IDC_DEVELOPER,
                     D::IDC_INFORMATION, D::IDC_LINK3, D::IDC_OK};

// Every setting filled in: all rows show.
void fillAll(D& d)
{
    // The order is product link (link 1), developer link (link 2), information link (link 3). An
    // empty string here hides the rows that belong to that link.
    d.SetLinks("https://melodara.example/", "https://varnholt.example/", "https://help.example/");
    // With false the name is set into a ready-made sentence, "Partes de este programa ... por
    // Varnholt Media."; with true the text is shown exactly as given.
    d.SetCopyright("© 2026 Varnholt Media. Todos los derechos reservados.", "Varnholt Media", false);
    d.SetVersion("1.0.0.0");
    // A non-empty program is what makes the update row show. The layout test clicks nothing, so it
    // is not started there.
    d.m_strUpdateProgram = "/bin/true";
}

// Creates the dialog without running it modally, copies the state of each control and destroys it
// again. The settings are applied first because the rows are already arranged when Create returns.
Layout layoutOf(const std::function<void(D&)>& configure)
{
    D dialog(nullptr);
    configure(dialog);
    Layout out;
    // The empty Layout fails the height check of the baseline. In a case's check, the at() lookups
    // throw instead of reading a made-up rectangle.
    if (!dialog.Create(D::IDD, nullptr))
        return out;
    RECT client;
    dialog.GetClientRect(&client);
    out.height = RectHeight(client);
    for (UINT id : kIds) {
        CWnd* item = dialog.GetDlgItem(static_cast<int>(id));
        RECT r;
        item->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        out.rects[id] = r;
        // Reads the control's own style bit, which does not depend on whether the dialog around it
        // is on screen.
        out.shown[id] = (item->GetStyle() & WS_VISIBLE) != 0;
        out.texts[id] = item->GetWindowText();
    }
    dialog.DestroyWindow();
    return out;
}

struct AboutDialog : ::testing::Test {
    static void SetUpTestSuite()
    {
        RegisterFrameworkImages();
        // 120 * 80 gives 9600 equal pixels. The height of 80 is the number that the tall-logo case
        // expects back from the control.
        RegisterGeneratedImage(IDB_TALL_LOGO, RT_BITMAP_NAME, [] {
            return ImagePixels{120, 80, std::vector<std::uint32_t>(120 * 80, 0xFF3060A0)};
        });
    }
};

// Every case is judged against full, so a change in the template's spacing moves both sides
// together; just the fixed distances (10, 16, 30 and 80 pixels) are tied to the design.
TEST_F(AboutDialog, RowsCloseUpAndGrowAsTheSettingsSay)
{
    Layout full = layoutOf(fillAll);
    ASSERT_GT(full.height, 0);
    for (UINT id : kIds)
        EXPECT_TRUE(full.shown[id]) << id;
    EXPECT_EQ(full.texts[D::IDC_DEVELOPER], "Partes de este programa han sido desarrollados por Varnholt Media.");
    EXPECT_EQ(full.texts[D::IDC_LINK1], "https://melodara.example/");
    EXPECT_EQ(full.texts[D::IDC_VERSION], "1.0.0.0");
    // OK sits 10 pixels under the information link.
    EXPECT_EQ(full.rects[D::IDC_OK].top, full.rects[D::IDC_LINK3].bottom + 10);
    EXPECT_LE(full.rects[D::IDC_OK].bottom, full.height);

    auto hidden = [](const Layout& l, std::initializer_list<UINT> ids) {
        for (UINT id : ids)
            EXPECT_FALSE(l.shown.at(id)) << id;
    };
    auto top = [](const Layout& l, UINT id) { return l.rects.at(id).top; };

    // The name goes into the failure trace, change is applied on top of fillAll, and check gets
    // the layout that results.
    struct Case {
        const char* name;
        std::function<void(D&)> change;
        std::function<void(const Layout&)> check;
    } cases[] = {
        {"only link 1", [](D& d) { d.SetLinks("https://melodara.example/", "", ""); },
         [&](const Layout& l) {
             hidden(l, {D::IDC_DEVELOPER_LOGO, D::IDC_LINK2, D::IDC_DEVELOPER, D::IDC_INFORMATION, D::IDC_LINK3});
             // OK comes up under the legal notice; the dialog loses the same.
             EXPECT_EQ(top(l, D::IDC_OK), l.rects.at(D::IDC_LEGAL).bottom + 10);
             // If OK stood at 300 in the full layout and stands at 220 here, saved is 80 and the
             // dialog must be 80 lower as well. Rows above the gap, such as the legal notice, must
             // not move.
             int saved = top(full, D::IDC_OK) - top(l, D::IDC_OK);
             EXPECT_GT(saved, 0);
             EXPECT_EQ(l.height, full.height - saved);
             EXPECT_EQ(top(l, D::IDC_LEGAL), top(full, D::IDC_LEGAL));
         }},
        {"no link 1", [](D& d) { d.SetLinks("", "https://varnholt.example/", "https://help.example/"); },
         [&](const Layout& l) {
             hidden(l, {D::IDC_PRODUCT_LOGO, D::IDC_COPYRIGHT, D::IDC_LINK1});
             // The notice keeps the gap it had to the product block, now to
             // the version row.
             int gap = top(full, D::IDC_LEGAL) - full.rects.at(D::IDC_LINK1).bottom;
             EXPECT_EQ(top(l, D::IDC_LEGAL), full.rects.at(D::IDC_VERSION).bottom + gap);
             int up = top(full, D::IDC_LEGAL) - top(l, D::IDC_LEGAL);
             EXPECT_EQ(top(l, D::IDC_OK), top(full, D::IDC_OK) - up);
             EXPECT_EQ(l.height, full.height - up);
         }},
        {"name as is", [](D& d) { d.SetCopyright("© 2026", "Hecho por el equipo de Varnholt", true); },
         [&](const Layout& l) {
             EXPECT_EQ(l.texts.at(D::IDC_DEVELOPER), "Hecho por el equipo de Varnholt");
             EXPECT_EQ(l.height, full.height);
         }},
        {"no developer name", [](D& d) { d.SetCopyright("© 2026", "", false); },
         [&](const Layout& l) { hidden(l, {D::IDC_DEVELOPER}); }},
        {"80-pixel logo", [](D& d) { d.m_nProductLogoId = IDB_TALL_LOGO; },
         [&](const Layout& l) {
             // The rows under the product block and the dialog's height grow by 30, while link 1
             // stands inside the block and stays where it was.
             EXPECT_EQ(RectHeight(l.rects.at(D::IDC_PRODUCT_LOGO)), 80);
             for (UINT id : {D::IDC_LEGAL, D::IDC_DEVELOPER_LOGO, D::IDC_LINK3, D::IDC_OK})
                 EXPECT_EQ(top(l, id), top(full, id) + 30) << id;
             EXPECT_EQ(top(l, D::IDC_LINK1), top(full, D::IDC_LINK1));
             EXPECT_EQ(l.height, full.height + 30);
         }},
        {"no logos", [](D& d) { d.m_nProductLogoId = d.m_nDeveloperLogoId = -1; },
         [&](const Layout& l) {
             // An id of -1 stands for no logo. The texts beside the logos keep their rows, so the
             // height does not change.
             hidden(l, {D::IDC_PRODUCT_LOGO, D::IDC_DEVELOPER_LOGO});
             EXPECT_EQ(l.height, full.height);
         }},
        {"extra notice", [](D& d) { d.m_strExtraNotice = "Versión de evaluación."; },
         [&](const Layout& l) {
             // The extra notice comes before the legal text with a blank line between them. The
             // control grows by 80, and the rows below and the dialog follow by the same 80.
             EXPECT_EQ(l.texts.at(D::IDC_LEGAL), "Versión de evaluación.\n\n" + full.texts.at(D::IDC_LEGAL));
             EXPECT_EQ(RectHeight(l.rects.at(D::IDC_LEGAL)), RectHeight(full.rects.at(D::IDC_LEGAL)) + 80);
             EXPECT_EQ(top(l, D::IDC_DEVELOPER_LOGO), top(full, D::IDC_DEVELOPER_LOGO) + 80);
             EXPECT_EQ(top(l, D::IDC_OK), top(full, D::IDC_OK) + 80);
             EXPECT_EQ(l.height, full.height + 80);
         }},
        {"no update program", [](D& d) { d.m_strUpdateProgram.clear(); },
         [&](const Layout& l) {
             hidden(l, {D::IDC_UPDATE});
             // No empty band under the version row: the logo and the
             // copyright start 16 pixels under it.
             EXPECT_EQ(top(l, D::IDC_PRODUCT_LOGO), l.rects.at(D::IDC_VERSION).bottom + 16);
             EXPECT_EQ(top(l, D::IDC_COPYRIGHT), top(l, D::IDC_PRODUCT_LOGO));
         }},
        {"no version, no update program", [](D& d) { d.SetVersion(""), d.m_strUpdateProgram.clear(); },
         [&](const Layout& l) {
             // With both the version and the update row gone, the product block starts 16 pixels
             // from the top edge of the dialog.
             EXPECT_EQ(top(l, D::IDC_PRODUCT_LOGO), 16);
             EXPECT_EQ(l.height, full.height - (top(full, D::IDC_OK) - top(l, D::IDC_OK)));
         }},
        {"no version, no copyright", [](D& d) { d.SetVersion(""), d.SetCopyright("", "Varnholt Media", false); },
         [&](const Layout& l) { hidden(l, {D::IDC_VERSION_LABEL, D::IDC_VERSION, D::IDC_COPYRIGHT}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fillAll runs before the change, so a case differs from the baseline just in the settings
        // it touches. The dialog is new each time and carries nothing over from the case before.
        c.check(layoutOf([&](D& d) { fillAll(d), c.change(d); }));
    }
}

// SetLinks is not called here, so the links keep the values a new dialog has. That differs from
// passing empty strings to SetLinks, which hides the rows.
TEST_F(AboutDialog, EmptyLinksShowTheirDefaultsAndTheTitleReplacesTheCaption)
{
    D dialog(nullptr);
    dialog.m_strTitle = "Acerca de Melodara";
    ASSERT_TRUE(dialog.Create(D::IDD, nullptr));
    EXPECT_EQ(dialog.GetWindowText(), "Acerca de Melodara");
    EXPECT_EQ(dialog.GetDlgItemText(D::IDC_LINK1), "https://www.melodara.com");
    EXPECT_EQ(dialog.GetDlgItemText(D::IDC_LINK2), "https://www.varnholt-media.com");
    dialog.DestroyWindow();
}

// A stand-in program that writes each of its arguments on a line of a log.
std::string makeRecorder(const TempDir& dir, const std::string& name)
{
    // The path is written into the script between single quotes, so it must not contain one. Runs
    // append to the log, which first appears when the script gets an argument.
    std::string log = dir.file(name + ".log");
    std::ofstream(dir.file(name)) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log
                                  << "'; done\n";
    ::chmod(dir.file(name).c_str(), 0755);
    return log;
}

// The dialog run modally; act gets it once it is on screen.
struct DrivenAbout : D {
    using D::D;
    // Must be set before DoModal, since it is called without a check once the dialog is shown.
    std::function<void(DrivenAbout&)> act;
    BOOL OnInitDialog() override
    {
        BOOL r = D::OnInitDialog();
        // Deferred until the modal loop runs, because the dialog is not on screen yet during its
        // initialisation. If it never appears, -2 ends the loop, so the test fails instead of
        // hanging.
        wxTheApp->CallAfter([this] {
            if (!waitFor([this] { return WxWidgetOf(m_hWnd) && WxWidgetOf(m_hWnd)->IsShownOnScreen(); }))
                return EndDialog(-2);
            SetWindowPos(nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            pump(150);
            act(*this);
        });
        return r;
    }
    // Clicks 8 pixels from the left edge at half the control's height. The caller's landed tells
    // when the click has had its effect.
    bool click(UINT id, const std::function<bool()>& landed)
    {
        CWnd* item = GetDlgItem(static_cast<int>(id));
        RECT r;
        item->GetClientRect(&r);
        return ClickAt(item->m_hWnd, 8, RectHeight(r) / 2, landed);
    }
};

TEST_F(AboutDialog, ClicksOpenLinksRunTheUpdateProgramAndOkCloses)
{
    TempDir dir;
    std::string opened = makeRecorder(dir, "xdg-open");
    std::string updated = makeRecorder(dir, "melodara-update");
    std::string oldPath = std::getenv("PATH");
    // The directory goes in front, so the recorder named xdg-open is found before the system's
    // own, and the bare name melodara-update is found too.
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);

    DrivenAbout dialog(nullptr);
    fillAll(dialog);
    dialog.m_strUpdateProgram = "melodara-update";
    // The quoted words must arrive as one argument and $(id);x as plain text. A shell would
    // replace $(id) with output and run x as a second command.
    dialog.m_strUpdateParameters = "--check \"Melodara Audio Studio\" $(id);x";
    dialog.m_linkNormal = 0xFF1F4E8C;
    dialog.m_linkHot = 0xFF0000CD;
    dialog.act = [&](DrivenAbout& d) {
        RECT client, ok;
        d.GetClientRect(&client);
        d.GetDlgItem(D::IDC_OK)->GetWindowRect(&ok);
        d.ScreenToClient(&ok);
        // Shown once the OK button's face is painted over the background.
        wxImage shot = ScreenShotOfClient(d.m_hWnd, RectWidth(client), RectHeight(client),
                                          artifactPath("about-dialog.png"), [&](const wxImage& s) {
                                              // Compares a point 3 pixels inside the button's top
                                              // edge with one 5 pixels to its left at the same
                                              // height; they differ once the button is painted.
                                              return ShotPixel(s, (ok.left + ok.right) / 2, ok.top + 3) !=
                                                     ShotPixel(s, ok.left - 5, ok.top + 3);
                                          });
        EXPECT_NE(ShotPixel(shot, (ok.left + ok.right) / 2, ok.top + 3), ShotPixel(shot, ok.left - 5, ok.top + 3));
        // The line break is part of the search, so a line still being written does not count as
        // logged.
        auto logged = [](const std::string& log, const std::string& line) {
            return [log, line] { return ReadWholeFile(log).find(line + "\n") != std::string::npos; };
        };
        EXPECT_TRUE(d.click(D::IDC_LINK2, logged(opened, "https://varnholt.example/")));
        EXPECT_TRUE(d.click(D::IDC_PRODUCT_LOGO, logged(opened, "https://melodara.example/")));
        EXPECT_TRUE(d.click(D::IDC_UPDATE, logged(updated, "Melodara Audio Studio")));
        EXPECT_TRUE(d.click(D::IDC_OK, [&d] { return !WxWidgetOf(d.m_hWnd)->IsShown(); }));
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The environment belongs to the whole process, so later tests would otherwise search the
    // recorders' directory too.
    setenv("PATH", oldPath.c_str(), 1);
    // The parameters were split as a command line, never by a shell.
    EXPECT_EQ(ReadWholeFile(updated), "--check\nMelodara Audio Studio\n$(id);x\n");
}

} // namespace
