// The audio editor as a user drives it: a tagged MP3 opened through the
// file dialog, a range selected with the mouse, cut, pasted elsewhere and
// saved; the result read back by ffprobe, ffmpeg and id3v2. The source is
// made by sox and ffmpeg.
#include "e2e/support/FileChooser.h"
#include "e2e/support/Jobs.h"
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {


// The form at the main window's first size: the upper tool bar's buttons
// and the waveform, from the top left of the window's area.
constexpr int kToolBarY = kEditorToolBarY;
constexpr int kOpenX = kEditorOpenX, kSaveX = kEditorSaveX, kCutX = 308, kPasteX = 354;
constexpr int kWaveLeft = 221, kWaveWidth = 563, kWaveY = 300;
constexpr double kSeconds = 4; // 2 s of silence, then 2 s of a tone

// The editor draws the waveform in grey.
bool IsWave(long colour)
{
    const long red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    return colour >= 0 && red == green && green == blue && red >= 0x70 && red <= 0x90;
}

// The mean level of one second from the start, in dB (-91 for silence).
double MeanVolume(const std::string& path, double start)
{
    const std::string errors = RunCommand({"ffmpeg", "-hide_banner", "-ss", std::to_string(start), "-t", "1", "-i",
                                           path, "-af", "volumedetect", "-f", "null", "-"})
                                   .errors;
    const std::size_t at = errors.find("mean_volume:");
    return at == std::string::npos ? 0 : std::atof(errors.c_str() + at + 12);
}

// Whether the file ends with an ID3v1 tag ("TAG" 128 bytes from its end).
bool EndsWithATag(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file || file.tellg() < 128)
        return false;
    file.seekg(-128, std::ios::end);
    char tag[3] = {};
    return file.read(tag, 3) && std::string(tag, 3) == "TAG";
}

class Editor : public ProgramTest {
protected:
    void MakeSource(const std::string& path)
    {
        const std::string silence = m_dir.file("silencio.wav"), tone = m_dir.file("tono.wav"),
                          both = m_dir.file("ambos.wav");
        ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", silence, "trim", "0", "2"}).exitCode, 0);
        ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "440"})
                      .exitCode,
                  0);
        ASSERT_EQ(RunCommand({"sox", silence, tone, both}).exitCode, 0);
        ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-i", both, "-c:a", "libmp3lame", "-b:a", "192k",
                              "-metadata", "title=Para editar", "-metadata", "artist=Autora Tres", "-id3v2_version",
                              "3", "-write_id3v1", "1", path})
                      .exitCode,
                  0);
    }

    void Press(const ProgramWindow& main, int x)
    {
        Screen::Click(main.x + x, main.y + kToolBarY);
    }

    static int WaveX(const ProgramWindow& main, double seconds)
    {
        return main.x + kWaveLeft + int(kWaveWidth * seconds / kSeconds);
    }
};

} // namespace

TEST_F(Editor, ACutPastedElsewhereKeepsTheLengthAndTheSavedFileKeepsTheTag)
{
    const std::string source = m_dir.file("home/editar.mp3"), saved = m_dir.file("home/editado.mp3");
    MakeSource(source);
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    // The tool bar's yellow "Abrir" folder is drawn once the form is up.
    ASSERT_TRUE(OpenTaskForm(main, Task::Edit, kTaskEdit, {main.x + kOpenX, main.y + kToolBarY}))
        << "the form is not up";

    ASSERT_TRUE(ClickUntil({main.x + kOpenX, main.y + kToolBarY}, [] { return IsOnScreen(IsFileChooser); }))
        << "no file dialog";
    ChooseInFileChooser(source);
    // The silence from 0.2 s to 1.8 s goes to the end: the tone comes first.
    const int y = main.y + kWaveY;
    ASSERT_TRUE(WaitUntil([&] { return IsWave(Screen::Pixel(WaveX(main, 3), y)); })) << "no waveform";
    // A busy program may still be taking the file in and miss the drag: the
    // user drags again until the selection shows (in yellow).
    ASSERT_TRUE(WaitUntil([&] {
        Screen::Drag(WaveX(main, 0.2), y, WaveX(main, 1.8), y);
        return WaitUntil([&] { return IsWarmColour(Screen::Pixel(WaveX(main, 1), y - 20)); }, 3000);
    })) << "no selection";
    Press(main, kCutX);
    Screen::Click(main.x + kWaveLeft + kWaveWidth - 2, y);
    Press(main, kPasteX);
    Shot();
    ASSERT_TRUE(ClickUntil({main.x + kSaveX, main.y + kToolBarY}, [] { return IsOnScreen(IsFileChooser); }))
        << "no file dialog";
    ChooseInFileChooser(saved);
    // The saved file stands under its name once written; the opened file's
    // ID3v1 tag follows it there when the save has finished.
    ASSERT_TRUE(WaitUntil([&] { return EndsWithATag(saved); })) << "the save did not finish";

    const std::string duration = CommandText({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                              "default=noprint_wrappers=1:nokey=1", saved});
    EXPECT_NEAR(std::atof(duration.c_str()), kSeconds, 0.1);
    EXPECT_LT(MeanVolume(source, 0.5), -80) << "the source begins with silence";
    EXPECT_GT(MeanVolume(saved, 0.5), -30) << "the tone did not move forward";
    EXPECT_LT(MeanVolume(saved, 2.9), -80) << "the pasted silence is not at the end";
    const std::string tags = CommandText({"id3v2", "-l", saved});
    EXPECT_NE(tags.find("TIT2 (Title/songname/content description): Para editar"), std::string::npos) << tags;
    EXPECT_NE(tags.find("id3v1 tag info"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Autora Tres"), std::string::npos) << tags;
}

} // namespace e2e
