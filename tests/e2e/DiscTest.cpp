// The disc tasks on an image drive (a CD-RW writer whose disc is a file),
// driven through the task pane and the form's button; the disc is read
// back by xorriso.
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

constexpr UINT kTaskErase = 10;

std::string MediaStatus(const std::string& image)
{
    const std::string toc = RunCommand({"xorriso", "-indev", image, "-toc"}).errors +
                            RunCommand({"xorriso", "-indev", image, "-toc"}).output;
    const std::size_t at = toc.find("Media status : ");
    return at == std::string::npos ? std::string() : toc.substr(at + 15, toc.find('\n', at) - at - 15);
}

bool IsEraseProgress(const ProgramWindow& w)
{
    return w.name == "Borrado rápido";
}

class Disc : public ProgramTest {};

} // namespace

TEST_F(Disc, EraseEmptiesTheRewritableDisc)
{
    // A written disc, made by xorriso from a folder of two files.
    const std::string tree = m_dir.file("tree");
    std::filesystem::create_directory(tree);
    std::ofstream(tree + "/uno.txt") << "uno\n";
    std::ofstream(tree + "/dos.txt") << std::string(100000, 'x');
    const std::string disc = m_dir.file("disc.iso");
    ASSERT_EQ(RunCommand({"xorriso", "-as", "mkisofs", "-o", disc, tree}).exitCode, 0);
    ASSERT_EQ(MediaStatus(disc).rfind("is written", 0), 0u) << MediaStatus(disc);
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + disc).c_str(), 1);

    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    const Point erase = TaskPoint(main, Task::Erase);
    Screen::Click(erase.x, erase.y);
    ASSERT_TRUE(WaitUntil([] { return GetProfileInt("", "LastProjectType", 20) == kTaskErase; }));
    // "Borrar" sits at the bottom right of the form; it shows its warm face
    // once the form is up and the drive is there.
    const int buttonX = main.x + main.width - 66, buttonY = main.y + main.height - 25;
    ASSERT_TRUE(WaitUntil([&] {
        const long face = Screen::Pixel(buttonX - 40, buttonY); // beside its text
        return face >= 0 && ((face >> 16) & 0xFF) > (face & 0xFF) + 0x20;
    })) << "the erase button is not there or not enabled";
    Screen::Click(buttonX, buttonY);
    std::optional<ProgramWindow> progress = WaitForWindow(IsEraseProgress);
    ASSERT_TRUE(progress) << "no progress of the erase";
    EXPECT_TRUE(WaitUntil([&] { return MediaStatus(disc) == "is blank"; })) << MediaStatus(disc);
    Shot();
    // While the run's window is open the program refuses to close, and the
    // start that asked for it says so.
    const CommandResult refused = StartAgain({"close"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("refused"), std::string::npos) << refused.errors;
    std::optional<ProgramWindow> box = WaitForWindow(IsQuestionBox);
    ASSERT_TRUE(box) << "no word of the job that holds up the close";
    Screen::Activate(box->id);
    Screen::Keys({"Return"});
    EXPECT_TRUE(WaitUntil([] { return !IsOnScreen(IsQuestionBox); }, 20000));
    // The user closes the finished run's window; then nothing holds up a close.
    Screen::Activate(progress->id);
    Screen::Keys({"Escape"});
    EXPECT_TRUE(WaitUntil([] { return !IsOnScreen(IsEraseProgress); }, 20000));
    EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
    EXPECT_EQ(WaitExit(30000), 0) << Errors();
}

} // namespace e2e
