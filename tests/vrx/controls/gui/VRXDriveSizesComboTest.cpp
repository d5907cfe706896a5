/*
 * Checks a list of size limits whose last entry, the manual one, opens a small editor for a value
 * and a unit. Two tests cover the conversions between sizes and texts without a window; the others
 * fill the list on a real form, open the editor through the manual entry and type into it with
 * simulated keys. The editor closes on Return, Esc or a loss of activation, after which
 * GetEditor() gives null, so the tests wait for that before they read the list. The form records
 * the message that tells it the editor is done.
 */
#include "vrx/controls/VRXDriveSizesCombo.h"

#include "vrx/gui/GuiActions.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/choice.h>

#include <vector>

namespace {

constexpr int kComboId = 1200;

// The station dialog's part: keeps the combo's done messages.
class Form : public CWnd {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_SIZE_EDITOR_DONE) {
            // wParam carries the id of the combo that sent the message. Returning TRUE ends the
            // handling here, and other messages go on to CWnd.
            told.push_back(static_cast<int>(wParam));
            *result = 0;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<int> told;
};

class SizesComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(form.CreateEx(0, "SizesForm", "Emisora", WS_POPUP | WS_CAPTION, RECT{60, 60, 420, 160}, nullptr, 0));
        ASSERT_TRUE(caption.Create("Static", "Dividir la grabación a partir de", WS_CHILD | WS_VISIBLE,
                                   RECT{10, 8, 300, 26}, &form, 1000));
        ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{10, 30, 250, 60},
                                 &form, kComboId));
        form.ShowWindow(SW_SHOW);
        pump(100);
    }
    void TearDown() override { form.DestroyWindow(); }
    std::string Text(int index) const
    {
        return static_cast<wxChoice*>(WxWidgetOf(combo.m_hWnd))->GetString(static_cast<unsigned>(index)).utf8_string();
    }
    int Count() const { return static_cast<int>(combo.SendMessage(CB_GETCOUNT)); }
    int Selected() const { return static_cast<int>(combo.SendMessage(CB_GETCURSEL)); }
    void Choose(int index) { chooseEntry(combo.m_hWnd, index); }
    // Opens the editor on the manual entry and clicks into its value field.
    CVRXInnerDriveSizesCombo* OpenEditor()
    {
        // The manual entry is the last one, so the list must have been filled with it beforehand.
        Choose(Count() - 1);
        CVRXInnerDriveSizesCombo* editor = combo.GetEditor();
        if (!editor)
            return nullptr;
        clickOn(editor->GetDlgItem(IDC_SIZE_VALUE)->m_hWnd, 10);
        // The click may have ended the editor (a lost activation); asked again
        // so that a test fails on it instead of using the freed editor.
        return combo.GetEditor();
    }
    void Type(const std::string& keys)
    {
        // Goes through real key presses and so through the editor's key filter, which
        // SetDlgItemText passes by.
        for (char key : keys)
            pressKey(key);
    }

    Form form;
    CWnd caption;
    CVRXDriveSizesCombo combo;
};

} // namespace

TEST(DriveSizesFormat, ManualTextsUseTheLargestWholeUnit)
{
    // A unit is used only if it divides the size evenly: 730000384 is 712891 x 1024, and as 712891
    // is odd the text stays at kB. GB is the largest unit, so 8 x 2^40 bytes read as 8192 GB.
    struct Case {
        ULONGLONG size;
        const char* text;
    } cases[] = {
        {0, "Manual"},
        {730000384, "Manual (712891 kB)"},
        {104857600, "Manual (100 MB)"},
        {3221225472ull, "Manual (3 GB)"},
        {3000000001ull, "Manual (3000000001 B)"},
        {8ull << 40, "Manual (8192 GB)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVRXDriveSizesCombo::FormatManualSize(c.size), c.text) << c.size;
}

TEST(DriveSizesParse, OnlyDigitsThatFitGiveASize)
{
    // The unit is the power of 1024: 3 with unit 3 is 3 x 2^30 = 3221225472. The last value is
    // 2^34, and times 2^30 it makes 2^64, one more than 64 bits can hold.
    struct Case {
        const char* value;
        int unit;
        bool parsed;
        ULONGLONG size;
    } cases[] = {
        {"3", 3, true, 3221225472ull},
        {"712891", 1, true, 730000384},
        {"3000000001", 0, true, 3000000001ull},
        {"", 2, false, 0},
        {"12a", 2, false, 0},      // pasted past the key filter
        {"+5", 2, false, 0},
        {"123456789012345678901234567890", 0, false, 0},
        {"17179869184", 3, false, 0}, // 16 G GB does not fit 64 bits
    };
    for (const Case& c : cases) {
        ULONGLONG size = 0;
        EXPECT_EQ(CVRXInnerDriveSizesCombo::ParseSize(c.value, c.unit, size), c.parsed) << c.value;
        EXPECT_EQ(size, c.size) << c.value;
    }
}

TEST_F(SizesComboTest, TheCurrentSizeSelectsItsEntry)
{
    combo.FillSizes(IDS_DRIVE_SIZES, 730000384, true);
    // Ten fixed sizes and the manual entry. The size matches a fixed one, which is selected, yet
    // the manual text shows it too.
    ASSERT_EQ(Count(), 11);
    EXPECT_EQ(Text(Selected()), "CD-R (700 MB)");
    EXPECT_EQ(Text(10), "Manual (712891 kB)");
    EXPECT_EQ(combo.GetSelectedSize(), 730000384u);

    combo.FillSizes(IDS_DRIVE_SIZES, 104857600, true);
    // 100 MB is not among the fixed sizes, so the manual entry at index 10 is selected.
    EXPECT_EQ(Selected(), 10);
    EXPECT_EQ(Text(10), "Manual (100 MB)");

    combo.FillSizes(IDS_DRIVE_SIZES, 0, false);
    EXPECT_EQ(Count(), 10) << "no manual entry";
    EXPECT_EQ(Selected(), 0);
    combo.FillSizes(IDS_DRIVE_SIZES, 0, true);
    // In the list a zero size is written out with a unit, whereas FormatManualSize(0) gives the
    // bare word.
    EXPECT_EQ(Text(Selected()), "Manual (0 MB)");

    // Without a list of fixed sizes the manual entry is the only one, even though the last
    // argument asks for none.
    combo.FillSizes(0, 3000000001ull, false);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Text(0), "Manual (3000000001 B)");
    EXPECT_EQ(combo.GetSelectedSize(), 3000000001ull) << "bytes, all 64 bits";
}

TEST_F(SizesComboTest, ATypedSizeWithAUnitBecomesTheManualEntry)
{
    combo.FillSizes(IDS_DRIVE_SIZES, 730000384, true);
    CVRXInnerDriveSizesCombo* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    CWnd* units = editor->GetDlgItem(IDC_SIZE_UNIT);
    EXPECT_EQ(units->SendMessage(CB_GETCURSEL), 2) << "MB unless preset";
    // Index 3 is GB, so the typed 3 becomes 3 x 2^30 bytes.
    units->SendMessage(CB_SETCURSEL, 3);
    Type("3xy");
    EXPECT_EQ(editor->GetDlgItemText(IDC_SIZE_VALUE), "3") << "letters are swallowed";
    ScreenShotOfClient(editor->m_hWnd, 240, 30, artifactPath("size-limit-editor.png"), [](const wxImage&) { return true; });
    pressKey(WXK_RETURN);
    // The editor ends while the loop runs; editor and units must not be used after this.
    EXPECT_TRUE(waitFor([&] { return combo.GetEditor() == nullptr; }));
    EXPECT_EQ(Text(10), "Manual (3 GB)");
    EXPECT_EQ(Selected(), 10);
    EXPECT_EQ(combo.GetSelectedSize(), 3221225472ull);
    // Exactly one message, carrying the combo's id.
    EXPECT_EQ(form.told, std::vector<int>{kComboId});
}

TEST_F(SizesComboTest, EscapeKeepsTheSelection)
{
    combo.FillSizes(IDS_DRIVE_SIZES, 730000384, true);
    ASSERT_NE(OpenEditor(), nullptr);
    Type("42");
    pressKey(WXK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return combo.GetEditor() == nullptr; }));
    EXPECT_EQ(Text(Selected()), "CD-R (700 MB)");
    EXPECT_EQ(Text(10), "Manual (712891 kB)");
    // The form is told on Esc as well, so the message means that the editor has closed and not
    // that the size has changed.
    EXPECT_EQ(form.told, std::vector<int>{kComboId});
}

TEST_F(SizesComboTest, AValueTooLongForTheSizeKeepsTheSelection)
{
    combo.FillSizes(IDS_DRIVE_SIZES, 730000384, true);
    CVRXInnerDriveSizesCombo* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Setting the text directly brings in more digits than 64 bits can hold. The value can't be
    // parsed, so Return leaves the old size in place, as Esc would.
    editor->SetDlgItemText(IDC_SIZE_VALUE, "123456789012345678901234567890"); // a paste
    pressKey(WXK_RETURN);
    EXPECT_TRUE(waitFor([&] { return combo.GetEditor() == nullptr; }));
    EXPECT_EQ(combo.GetSelectedSize(), 730000384u);
    EXPECT_EQ(Text(10), "Manual (712891 kB)");
}

TEST_F(SizesComboTest, AUnitPresetFixesTheUnit)
{
    combo.FillSizes(IDS_DRIVE_SIZES, 0, true);
    // Set before the editor opens, which then shows unit 1, kB, and locks the choice.
    combo.SetUnitPreset(1);
    CVRXInnerDriveSizesCombo* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    CWnd* units = editor->GetDlgItem(IDC_SIZE_UNIT);
    EXPECT_EQ(units->SendMessage(CB_GETCURSEL), 1);
    EXPECT_FALSE(units->IsWindowEnabled());
    Type("1024");
    pressKey(WXK_RETURN);
    EXPECT_TRUE(waitFor([&] { return combo.GetEditor() == nullptr; }));
    // 1024 kB are 1048576 bytes, which the text gives in the largest unit that divides them
    // evenly.
    EXPECT_EQ(Text(10), "Manual (1 MB)");
}

TEST_F(SizesComboTest, ActivatingAnotherWindowEndsTheEditorWithTheTypedSize)
{
    combo.FillSizes(IDS_DRIVE_SIZES, 730000384, true);
    ASSERT_NE(OpenEditor(), nullptr);
    Type("5");
    CWnd other;
    // Stands to the right of the form, whose right edge is at 420, so the click below lands on
    // this window.
    ASSERT_TRUE(other.CreateEx(0, "SizesForm", "Otra", WS_POPUP | WS_CAPTION, RECT{500, 300, 700, 400}, nullptr, 0));
    other.ShowWindow(SW_SHOW);
    clickOn(other.m_hWnd);
    EXPECT_TRUE(waitFor([&] { return combo.GetEditor() == nullptr; }));
    // Losing the activation takes over the typed value as Return does; the unit was left at its
    // starting MB.
    EXPECT_EQ(Text(10), "Manual (5 MB)");
    other.DestroyWindow();
}
