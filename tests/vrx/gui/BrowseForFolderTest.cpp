#include "platform/ui/FolderBrowser.h"
#include "vrx/VRXFileTool.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// root/Música/Rock, root/Video, root/.oculta and root/Enlace -> Música/Rock.
class BrowseForFolder : public testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        fs::create_directories(root + "/Música/Rock");
        fs::create_directories(root + "/Video");
        fs::create_directories(root + "/.oculta");
        fs::create_directory_symlink(root + "/Música/Rock", root + "/Enlace");
    }
    void TearDown() override { ui::SetFolderBrowserHook({}); }

    // Runs the browser with the hook as the user; the result starts as "old".
    BOOL browse(const std::string& initial, UINT flags, std::function<void(ui::FolderBrowserDriver&)> user,
                const std::string& browseRoot = "")
    {
        ui::SetFolderBrowserHook(std::move(user));
        result = "old";
        return CVRXFileTool::BrowseForFolder(result, "Elegir una carpeta", browseRoot.empty() ? root : browseRoot,
                                             initial, flags, nullptr);
    }

    TempDir dir;
    std::string root;
    std::string result;
};

} // namespace

TEST_F(BrowseForFolder, StartsAtTheInitialFolderAndReturnsTheChosenOne)
{
    std::string start, status;
    EXPECT_TRUE(browse(root + "/Música/Rock", 0x55, [&](ui::FolderBrowserDriver& user) {
        start = user.Selection();
        EXPECT_FALSE(user.Select("/"));                // above the root
        EXPECT_FALSE(user.Select(root + "/.oculta")); // hidden folders are not listed
        EXPECT_TRUE(user.Select(root + "/Video"));
        status = user.StatusText();
        user.PressOk();
    }));
    EXPECT_EQ(start, root + "/Música/Rock");
    EXPECT_EQ(status, root + "/Video"); // the callback shows the selection
    EXPECT_EQ(result, root + "/Video");
}

TEST_F(BrowseForFolder, CancelEmptiesTheResult)
{
    std::string start;
    // Without a root the whole file system is shown.
    EXPECT_FALSE(browse(root + "/Video", 0x241, [&](ui::FolderBrowserDriver& user) {
        start = user.Selection();
        user.PressCancel();
    }, "/"));
    EXPECT_EQ(start, root + "/Video");
    EXPECT_EQ(result, "");
}

TEST_F(BrowseForFolder, ShortcutsResolveAndAVanishedChoiceGivesNothing)
{
    EXPECT_TRUE(browse("", 0x241, [&](ui::FolderBrowserDriver& user) {
        EXPECT_EQ(user.Selection(), root); // no initial folder: the root
        ASSERT_TRUE(user.Select(root + "/Enlace"));
        user.PressOk();
    }));
    EXPECT_EQ(result, root + "/Música/Rock");

    EXPECT_FALSE(browse(root + "/Video", 0x241, [&](ui::FolderBrowserDriver& user) {
        fs::remove(root + "/Video"); // no longer a file-system folder
        user.PressOk();
    }));
    EXPECT_EQ(result, "");
}

TEST_F(BrowseForFolder, EditLineTakesATypedFolderBelowTheRoot)
{
    struct Case {
        const char* typed;
        std::string want;
    };
    const Case cases[] = {
        {"Rock", root + "/Música/Rock"},        // relative to the selection
        {"/", root + "/Música"},                // outside the root: the selection
        {"No existe", root + "/Música"},        // no such folder: the selection
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(browse(root + "/Música", 0x51, [&](ui::FolderBrowserDriver& user) {
            EXPECT_EQ(user.StatusText(), ""); // no status line without BIF_STATUSTEXT
            EXPECT_TRUE(user.TypeFolder(c.typed));
            user.PressOk();
        }));
        EXPECT_EQ(result, c.want) << c.typed;
    }
    browse(root, 0x241, [&](ui::FolderBrowserDriver& user) {
        EXPECT_FALSE(user.TypeFolder("Video")); // no edit line
        user.PressCancel();
    });
}
