/*
 * Checks a combo box that lists disc writers, optionally followed by a folder entry and an image
 * file entry, and the document that holds its selection, label and sizes. Drives() presents image
 * files as drives, and Exchange() runs the dialog data exchange: false loads the document into the
 * combo, true saves the choice back. Picking a further entry opens a chooser, which the tests
 * answer through a hook. The discs and folders read come from a script that Fixtures() runs when
 * needed. The PhyDriveDoc tests use the document's path and size rules without a window.
 */
#include "vrx/controls/VRXPhyDriveCombo.h"

#include "ControlHost.h"
#include "vrx/gui/GuiActions.h"
#include "platform/discdevice/DiscFixtures.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderBrowser.h"
#include "vrx/discdevice/Devices.h"

#include <gtest/gtest.h>

using namespace discfixtures;

namespace {

// The window and the data exchange must use the same id, since the exchange finds the combo by it.
constexpr int kComboId = 1142;
constexpr ULONGLONG GB = 1ull << 30;

const std::string& Fixtures()
{
    // A local static, so the script is checked once per process. The result is empty when the
    // script fails, which the tests assert against before using a path.
    static const std::string folder = [] {
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        // Falls back to the current folder when the variable is not set.
        std::string script = std::string(source ? source : ".") + "/tests/fixtures/make_source_fixtures.sh";
        // Made once for all test processes (under a lock), again when the script is newer.
        std::string made = "flock source-fixtures.lock sh -c 'test source-fixtures/.made -nt \"$0\" || { \"$0\" "
                           "source-fixtures && touch source-fixtures/.made; }' " + Quote(script);
        // Made absolute so that the paths stay valid whatever the current folder is. The .made
        // file is touched only after the script succeeds, so a failed run is repeated by the next
        // process.
        return Run(made).status == 0 ? std::filesystem::absolute("source-fixtures").string() : std::string();
    }();
    return folder;
}

class PhyDriveComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Fixtures().empty());
        // Creates just the window. The combo member is not attached here, so a test calls
        // Exchange() before it uses combo.
        ASSERT_TRUE(CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 380, 30,
                                   host.hwnd, kComboId, nullptr));
    }
    void TearDown() override
    {
        // The hooks outlive the test object, and some capture a test's local variables by
        // reference. They must be cleared before the next test.
        ui::SetFolderBrowserHook({});
        ui::SetFileDialogHook({});
    }
    static void Drives(const std::string& entries)
    {
        // Entries have the form kind:path and are separated by semicolons. The new list takes
        // effect with the rescan.
        UseImageDrives(entries);
        Dravix::theDevices().Rescan();
    }
    void Exchange(bool save, bool folderEntry = false, bool imageEntry = false)
    {
        CDataExchange dx(host.Wnd(), save);
        DDX_PhyDriveCombo(&dx, kComboId, combo, doc, 1, false, folderEntry, imageEntry);
    }
    void ChooseFolder(int index, const std::string& folder)
    {
        // The folder is captured by value, since the hook stays installed after this function
        // returns.
        ui::SetFolderBrowserHook([folder](ui::FolderBrowserDriver& browser) {
            EXPECT_TRUE(browser.Select(folder));
            browser.PressOk();
        });
        Choose(index);
    }
    void Choose(int index) { chooseEntry(combo.m_hWnd, index); }
    static std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

    // Declared first and so destroyed last: the image files are still there while the combo and
    // its window go away.
    TempDir dir;
    ControlHost host{400, 80};
    CVRXPhyDriveCombo combo;
    CVRXPhyDriveDoc doc;
};

} // namespace

TEST_F(PhyDriveComboTest, WithoutWritersSavingGivesAllBitsSet)
{
    Drives("reader:" + Fixture("holiday.iso"));
    Exchange(false);
    EXPECT_EQ(combo.GetCount(), 0) << "readers are no writers";
    Exchange(true);
    // With nothing selected, all bits set stands for no drive; 0 is not used for that.
    EXPECT_EQ(doc.m_dwSelection, 0xFFFFFFFFu);
}

TEST_F(PhyDriveComboTest, AStaleSelectionTakesTheFirstDrive)
{
    Drives("writer:" + dir.file("a.iso") + ";writer:" + dir.file("b.iso"));
    // The two writers here have the values 0x01000000 and 0x01000100, so this one matches neither.
    doc.m_dwSelection = 0x01000700; // a writer that is gone
    Exchange(false);
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetCurSel(), 0);
    // Loading alone corrects the document; no save is needed.
    EXPECT_EQ(doc.m_dwSelection, 0x01000000u);
    EXPECT_EQ(doc.m_strDriveLetter, dir.file("a.iso"));
    EXPECT_EQ(combo.GetText(1), "(" + dir.file("b.iso") + ") Melodara Image Writer");
}

TEST_F(PhyDriveComboTest, ASavedDriveIsSelectedAgainAndSaved)
{
    Drives("writer:" + dir.file("a.iso") + ";writer:" + dir.file("b.iso"));
    doc.m_dwSelection = 0x01000100;
    Exchange(false);
    EXPECT_EQ(combo.GetCurSel(), 1);
    Choose(0);
    Exchange(true);
    EXPECT_EQ(doc.m_dwSelection, 0x01000000u);
}

TEST_F(PhyDriveComboTest, ADriveWithoutADiscHasNoLabelAndNoSize)
{
    Drives("writer:" + dir.file("blank.iso"));
    // A leftover from an earlier drive, which the load has to clear.
    doc.m_strLabel = "old";
    Exchange(false);
    EXPECT_EQ(doc.m_strLabel, "");
    EXPECT_EQ(doc.m_ullVolumeSize, 0u);
    EXPECT_EQ(doc.m_ullDvdVideoSize, 0u);
    EXPECT_EQ(doc.m_ullSize, 0u);
    EXPECT_EQ(doc.m_strSizeText, "0 MB");
}

TEST_F(PhyDriveComboTest, AWrittenDiscGivesItsLabelAndVolumeSize)
{
    // A writer whose disc holds the image: the burn form's picker lists writers.
    std::string disc = dir.file("disc.iso");
    std::filesystem::copy_file(Fixture("holiday.iso"), disc);
    Drives("writer:" + disc);
    Exchange(false);
    // The label has seven characters; substr drops the line end that blkid prints after it.
    EXPECT_EQ(doc.m_strLabel, discfixtures::Run("blkid -s LABEL -o value " + Quote(disc)).output.substr(0, 7));
    EXPECT_EQ(doc.m_strLabel, "HOLIDAY");
    CommandResult info = discfixtures::Run("isoinfo -d -i " + Quote(disc) + " | sed -n 's/^Volume size is: //p'");
    ULONGLONG blocks = std::stoull(info.output);
    // The size is given in blocks of 2048 bytes, the sector size of an ISO image.
    EXPECT_EQ(doc.m_ullVolumeSize, blocks * 2048);
    EXPECT_LT(doc.m_ullVolumeSize, std::filesystem::file_size(disc)) << "the volume, not the padded file";
    EXPECT_EQ(doc.m_ullSize, doc.m_ullVolumeSize);
    // Shifting by 20 divides by 1048576 and rounds down.
    EXPECT_EQ(doc.m_strSizeText, std::to_string(doc.m_ullVolumeSize >> 20) + " MB");
}

TEST_F(PhyDriveComboTest, LaterLoadsDisableAnEmptyPicker)
{
    Drives("");
    Exchange(false);
    // The second load runs on a combo that the first one has already attached.
    Exchange(false);
    EXPECT_FALSE(combo.IsWindowEnabled());
}

TEST(PhyDriveDoc, DvdVideoSizeIsTheLargestTitleSet)
{
    ASSERT_FALSE(Fixtures().empty());
    EXPECT_EQ(CVRXPhyDriveDoc::GetDvdVideoSize(Fixtures() + "/sets"), 5 * GB) << "menus and backups left out";
    EXPECT_EQ(CVRXPhyDriveDoc::GetDvdVideoSize(Fixtures() + "/gap"), 3 * GB) << "set 3 lies past the missing set 2";
    // A folder without title sets gives 0 and no error.
    EXPECT_EQ(CVRXPhyDriveDoc::GetDvdVideoSize(Fixtures() + "/Films"), 0u);
}

TEST(PhyDriveDoc, FolderFixUpFindsTheVideoTsStructure)
{
    ASSERT_FALSE(Fixtures().empty());
    // The path is changed in place, even when the folder is refused: /Films/Empty comes back with
    // /VIDEO_TS added and false. Callers have to look at the result before they use the path. A
    // trailing slash makes no difference, and an existing VIDEO_TS is not added twice.
    struct Case {
        std::string chosen;
        bool accepted;
        std::string result;
    } cases[] = {
        {"/Films/Holiday", true, "/Films/Holiday/VIDEO_TS"},
        {"/Films/Holiday/", true, "/Films/Holiday/VIDEO_TS"},
        {"/Films/Holiday/VIDEO_TS", true, "/Films/Holiday/VIDEO_TS"},
        {"/Films/Empty", false, "/Films/Empty/VIDEO_TS"},
        {"/gap", false, "/gap/video_ts"},
    };
    for (const Case& c : cases) {
        std::string path = Fixtures() + c.chosen;
        EXPECT_EQ(CVRXPhyDriveDoc::ToVideoTsFolder(path), c.accepted) << c.chosen;
        EXPECT_EQ(path, Fixtures() + c.result) << c.chosen;
    }
}

TEST(PhyDriveDoc, FurtherEntriesAreLabelledFromTheirPath)
{
    ASSERT_FALSE(Fixtures().empty());
    CVRXPhyDriveDoc doc;
    doc.m_strSizeText = "kept";
    doc.m_strFolder = Fixtures() + "/Films/Holiday/VIDEO_TS";
    doc.ReadFurtherEntry(kPhyDriveFolder);
    // The label is the name of the folder above VIDEO_TS, since VIDEO_TS itself would be the same
    // for every disc.
    EXPECT_EQ(doc.m_strLabel, "Holiday");
    EXPECT_EQ(doc.m_strSizeText, "3 MB");
    // Nothing lies above VIDEO_TS here, so a fixed text takes the place of the label.
    doc.m_strFolder = "/VIDEO_TS";
    doc.ReadFurtherEntry(kPhyDriveFolder);
    EXPECT_EQ(doc.m_strLabel, "HDD Seleccionado");
    EXPECT_EQ(doc.m_strSizeText, "3 MB") << "an empty folder keeps the text";
}

TEST_F(PhyDriveComboTest, ChoosingTheFolderEntryAsksForAVideoFolder)
{
    Drives("writer:" + dir.file("a.iso"));
    Exchange(false, true);
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetText(1), "Seleccionar una carpeta del disco…");

    std::string chosen;
    // Captures chosen by reference, so one hook serves both choices below.
    ui::SetFolderBrowserHook([&](ui::FolderBrowserDriver& browser) {
        EXPECT_TRUE(browser.Select(chosen));
        browser.PressOk();
    });
    chosen = Fixture("Films/Empty");
    Choose(1);
    // A refused folder sends the selection back to the first entry and leaves the document's
    // folder empty.
    EXPECT_EQ(combo.GetCurSel(), 0) << "a folder without VIDEO_TS";
    EXPECT_EQ(doc.m_strFolder, "");

    chosen = Fixture("Films/Holiday");
    Choose(1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    // The entry shows the corrected path, not the folder that was picked.
    EXPECT_EQ(combo.GetText(1), Fixture("Films/Holiday/VIDEO_TS"));
    EXPECT_EQ(doc.m_strFolder, Fixture("Films/Holiday/VIDEO_TS"));
    Exchange(true);
    EXPECT_EQ(doc.m_dwSelection, kPhyDriveFolder);
    Exchange(false);
    EXPECT_EQ(doc.m_strLabel, "Holiday");
    // The sizes describe a disc in a drive, so they stay 0 for a folder.
    EXPECT_EQ(doc.m_ullSize, 0u);

    ui::SetFolderBrowserHook([](ui::FolderBrowserDriver& browser) { browser.PressCancel(); });
    Choose(1);
    EXPECT_EQ(combo.GetCurSel(), 0) << "Cancel selects the first entry";
}

TEST_F(PhyDriveComboTest, TheImageEntryTakesAChosenFileAndTheOtherEntryShowsItsPromptAgain)
{
    Drives("writer:" + dir.file("a.iso"));
    // The image gets a folder of its own because the label is later taken from that folder's name.
    std::filesystem::create_directories(dir.file("Discos"));
    std::string image = dir.file("Discos/copia.iso");
    std::filesystem::copy_file(Fixture("holiday.iso"), image);
    doc.m_strImageFilter = "Imágenes (*.iso)|*.iso||";
    Exchange(false, true, true);
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetText(2), "Seleccionar un fichero imagen…");

    ui::SetFileDialogHook([](ui::FileDialogDriver& chooser) { chooser.Cancel(); });
    Choose(2);
    EXPECT_EQ(combo.GetCurSel(), 0) << "Cancel selects the first entry";
    EXPECT_EQ(doc.m_strImagePath, "");

    // Gives the folder entry a path first, so that its return to the prompt can be seen once an
    // image is chosen.
    ChooseFolder(1, Fixture("Films/Holiday"));
    ASSERT_EQ(combo.GetText(1), Fixture("Films/Holiday/VIDEO_TS"));
    FileDialogRequest asked;
    ui::SetFileDialogHook([&](ui::FileDialogDriver& chooser) {
        // Keeps the request so that its filter and the must-exist flag can be checked after the
        // chooser has closed.
        asked = chooser.Request();
        chooser.Choose(image);
    });
    Choose(2);
    EXPECT_TRUE(asked.mustExist);
    EXPECT_EQ(asked.filter, doc.m_strImageFilter);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetText(2), image);
    EXPECT_EQ(doc.m_strImagePath, image);
    EXPECT_EQ(combo.GetText(1), "Seleccionar una carpeta del disco…") << "the folder entry shows its prompt again";
    EXPECT_EQ(combo.GetText(0), "(" + dir.file("a.iso") + ") Melodara Image Writer") << "drives keep their text";

    Exchange(true);
    EXPECT_EQ(doc.m_dwSelection, kPhyDriveImage);
    doc.m_strSizeText = "kept";
    Exchange(false);
    EXPECT_EQ(doc.m_strLabel, "Discos");
    EXPECT_EQ(doc.m_strSizeText, "kept") << "a file has no plain files inside";

    // The same switch the other way round: only one of the two further entries shows a path at a
    // time.
    ChooseFolder(1, Fixture("Films/Holiday"));
    EXPECT_EQ(combo.GetText(2), "Seleccionar un fichero imagen…") << "the image entry shows its prompt again";
}
