// Recording what the sound server plays: a tone played into its sink by
// another program while the recording form records the sink's monitor,
// started and stopped by the form's button; the file is read back by
// ffprobe and sox.
#include "e2e/support/Jobs.h"

#include "platform/win/Profile.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace e2e {

namespace {

constexpr double kToneSeconds = 4;

class Record : public ProgramTest {};

// ffprobe's value of one field of the file's format; empty when unreadable.
std::string FormatField(const std::string& file, const std::string& field)
{
    std::string text = CommandText(
        {"ffprobe", "-v", "error", "-show_entries", "format=" + field, "-of", "default=nw=1:nk=1", file});
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

double Seconds(const std::string& file)
{
    const std::string text = FormatField(file, "duration");
    return text.empty() ? 0 : std::atof(text.c_str());
}

// sox's RMS amplitude of the whole file (decoded to WAV by ffmpeg first).
double RmsAmplitude(const std::string& file, const std::string& scratch)
{
    if (RunCommand({"ffmpeg", "-v", "error", "-y", "-i", file, scratch}).exitCode != 0)
        return -1;
    const CommandResult stat = RunCommand({"sox", scratch, "-n", "stat"});
    std::smatch match;
    if (!std::regex_search(stat.errors, match, std::regex("RMS +amplitude: +([0-9.]+)")))
        return -1;
    return std::atof(match[1].str().c_str());
}

} // namespace

TEST_F(Record, TheFormRecordsWhatPlaysUntilTheUserStopsIt)
{
    if (!std::getenv("PULSE_SERVER"))
        GTEST_SKIP() << "no sound server of the test environment";
    const std::string folder = m_dir.file("recordings");
    std::filesystem::create_directory(folder);
    WriteProfileString("Settings", "CaptureDefaultDestinationDir", folder.c_str());
    const std::string tone = m_dir.file("tone.wav");
    ASSERT_EQ(RunCommand({"sox", "-r", "44100", "-c", "2", "-n", tone, "synth", std::to_string(kToneSeconds),
                          "sine", "440", "vol", "0.5"})
                  .exitCode,
              0);

    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(OpenTaskForm(main, Task::Capture, kTaskCapture, CaptureFormButton(main)))
        << "the form is not up";

    // "Comenzar", at the bottom right of the form, starts the recording into
    // the folder's new file; the same button, then "Parar", stops it.
    const Point button = RecordButton(main);
    const std::string file = folder + "/Nuevo fichero.mp3";
    Screen::Click(button.x, button.y);
    // The recording is written beside its name until it is stopped.
    ASSERT_TRUE(WaitUntil([&] { return !FilesBelow(folder).empty(); })) << "the recording did not start";
    const CommandResult played = RunCommand({"paplay", "--device=ci_sink", tone});
    EXPECT_EQ(played.exitCode, 0) << played.errors;
    Shot();
    Screen::Click(button.x, button.y);

    // Closed, the file reads back whole: an MP3 at least as long as the tone.
    EXPECT_TRUE(WaitUntil([&] { return Seconds(file) >= kToneSeconds; })) << Seconds(file) << " s";
    EXPECT_EQ(FormatField(file, "format_name"), "mp3");
    EXPECT_LT(Seconds(file), kToneSeconds + 30) << "the recording did not stop";
    EXPECT_GT(RmsAmplitude(file, m_dir.file("decoded.wav")), 0.05) << "the recording is silent";
}

} // namespace e2e
