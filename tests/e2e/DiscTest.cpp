// The disc tasks on an image drive (a CD-RW writer whose disc is a file),
// driven through the task pane and the form's button; the disc is read
// back by xorriso.
#include "e2e/support/Jobs.h"

#include "e2e/support/FileChooser.h"
#include "platform/win/Profile.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <tuple>
#include <vector>

namespace e2e {

namespace {

// The height of trayer's panel at the bottom of the screen.
constexpr int kNotificationArea = 48;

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

bool IsWhollyOnScreen(const ProgramWindow& w)
{
    return w.x >= 0 && w.y >= 0 && w.x + w.width <= Desktop::kWidth && w.y + w.height <= Desktop::kHeight;
}

bool IsDataBurnProgress(const ProgramWindow& w)
{
    return w.name == "Crear datos CD/DVD";
}

bool IsAudioBurnProgress(const ProgramWindow& w)
{
    return w.name == "Crear Audio CD";
}

// A tagged tone made by ffmpeg (its kind by the name's extension).
bool MakeTaggedTone(const std::string& path, int hertz, const std::string& title, const std::string& artist,
                    const std::string& album)
{
    return RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=" + std::to_string(hertz) + ":sample_rate=44100:duration=2", "-ac", "2",
                       "-metadata", "title=" + title, "-metadata", "artist=" + artist, "-metadata", "album=" + album,
                       path})
               .exitCode == 0;
}

// The file's audio as CD samples, decoded by ffmpeg.
std::string CdSamples(const std::string& path, const std::string& out)
{
    RunCommand({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "s16le", "-ar", "44100", "-ac", "2", out});
    return ReadWholeFile(out);
}

// One track of a cue/bin disc ripped by cd-paranoia.
std::string RippedTrack(const std::string& cue, int track, const std::string& out)
{
    RunCommand({"cd-paranoia", "-d", cue, "-r", std::to_string(track), out}, 60000);
    return ReadWholeFile(out);
}

bool IsCopyWindow(const ProgramWindow& w)
{
    return w.name == "Copiar Audio CD";
}

// An audio CD image of two tone tracks with CD-Text (Latin-1, as cue
// sheets hold it): the cue sheet's path.
std::string MakeAudioCdImage(const std::string& folder)
{
    std::string bin;
    for (const char* hertz : {"440", "550"}) {
        const std::string part = folder + "/tone-" + hertz + ".raw";
        RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-L", "-t", "raw", part,
                    "synth", "2", "sine", hertz, "vol", "0.5"});
        bin += ReadWholeFile(part);
    }
    std::ofstream(folder + "/source.bin", std::ios::binary) << bin;
    std::ofstream(folder + "/source.cue", std::ios::binary)
        << "PERFORMER \"Orquesta de Prueba\"\nTITLE \"Tonos\"\nFILE \"source.bin\" BINARY\n"
           "  TRACK 01 AUDIO\n    TITLE \"Canci\xf3n Uno\"\n    PERFORMER \"Orquesta de Prueba\"\n"
           "    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    TITLE \"Tono Dos\"\n    PERFORMER \"Orquesta de Prueba\"\n"
           "    INDEX 01 00:02:00\n";
    return folder + "/source.cue";
}

// The CD-Text that cd-info reads from a cue sheet, from the disc's on.
std::string CdText(const std::string& cue)
{
    const std::string all =
        CommandText({"cd-info", "--no-header", "--no-device-info", "--no-cddb", "--no-disc-mode", "--cue-file", cue});
    const std::size_t start = all.find("CD-TEXT for Disc");
    return start == std::string::npos ? std::string() : all.substr(start);
}

// Every file and folder below the folder, by its path from there.
std::vector<std::string> TreeOf(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

class DiscJob : public JobTest {};

class Disc : public ProgramTest {
protected:
    // Opens the task's form from the task pane and waits until it is the
    // current task and its form is up.
    ProgramWindow OpenTask(Task task, UINT id)
    {
        const ProgramWindow main = StartToMainWindow();
        EXPECT_TRUE(OpenTaskForm(main, task, id, DiscFormButton(main))) << "the form is not up";
        return main;
    }
};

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

    const ProgramWindow main = OpenTask(Task::Erase, kTaskErase);
    ClickDiscFormButton(main);
    std::optional<ProgramWindow> progress = WaitForWindow(IsEraseProgress);
    ASSERT_TRUE(progress) << "no progress of the erase";
    EXPECT_TRUE(IsWhollyOnScreen(*progress)) << progress->x << "," << progress->y << " " << progress->width << "x"
                                             << progress->height;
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

TEST_F(Disc, DataBurnWritesTheChosenFilesAndFoldersUnderTheVolumeName)
{
    // What the user burns: two files and a folder with a subfolder, in the
    // home folder, where the add dialog opens. The folder holds hidden files
    // and a hidden folder, at its top and below: they are burned as well.
    std::string binary(300000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) >> 3);
    const std::map<std::string, std::string> files{
        {"notas.txt", "Primera línea\nSegunda\n"},
        {"datos.bin", binary},
        {"Álbum/leeme.txt", "léeme\n"},
        {"Álbum/fotos/uno.raw", binary.substr(1000)},
        {"Álbum/.oculto", "no se ve\n"},
        {"Álbum/.borradores/b.txt", "borrador\n"},
        {"Álbum/fotos/.miniatura.raw", binary.substr(0, 5000)},
    };
    const std::string home = m_dir.file("home");
    for (const auto& [path, bytes] : files) {
        std::filesystem::create_directories(std::filesystem::path(home + "/" + path).parent_path());
        std::ofstream(home + "/" + path, std::ios::binary) << bytes;
    }
    const std::string disc = m_dir.file("disc.iso");
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + disc).c_str(), 1);

    const ProgramWindow main = OpenTask(Task::Burn, kTaskBurn);
    AddEverythingOfTheHomeFolder(main);
    // The disc's name in place of the form's "MyDisc".
    Screen::Click(main.x + main.width - 126, main.y + main.height - 65);
    Screen::Keys({"ctrl+a"});
    Screen::Type("Música 2026");
    Shot();
    ClickDiscFormButton(main);
    ASSERT_TRUE(WaitForWindow(IsDataBurnProgress)) << "no progress of the burn";
    ASSERT_TRUE(WaitUntil([&] { return MediaStatus(disc).rfind("is written", 0) == 0; })) << MediaStatus(disc);

    // The disc holds each file and folder with its content, and its name in
    // ISO 9660's characters (the accented letter by its base letter) and
    // whole in Joliet's, which blkid reads.
    const std::string out = m_dir.file("out");
    ASSERT_EQ(RunCommand({"xorriso", "-osirrox", "on", "-indev", disc, "-extract", "/", out}).exitCode, 0);
    EXPECT_EQ(TreeOf(out), (std::vector<std::string>{"datos.bin", "notas.txt", "Álbum", "Álbum/.borradores",
                                                      "Álbum/.borradores/b.txt", "Álbum/.oculto", "Álbum/fotos",
                                                      "Álbum/fotos/.miniatura.raw", "Álbum/fotos/uno.raw",
                                                      "Álbum/leeme.txt"}));
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(ReadWholeFile(out + "/" + path), bytes) << path;
    const std::string descriptor = CommandText({"isoinfo", "-d", "-i", disc});
    EXPECT_NE(descriptor.find("Volume id: MUSICA_2026\n"), std::string::npos) << descriptor;
    EXPECT_EQ(CommandText({"blkid", "-p", "-o", "value", "-s", "LABEL", disc}), "Música 2026\n");
}

// A data burn of a file whose reads fail part-way (the program's reads of
// it fail with EIO after 200,000 bytes, as on a damaged disk), where the
// image would hold zeros in its place: the job's window, by the log its
// button saves, ends failed and names the file, and the disc stays blank.
TEST_F(Disc, ADataBurnOfAFileThatFailsToReadEndsFailedNamingIt)
{
    const std::string home = m_dir.file("home");
    const std::string damaged = home + "/rota.bin";
    std::filesystem::create_directories(home);
    std::ofstream(home + "/notas.txt") << "notas\n";
    std::ofstream(damaged, std::ios::binary) << std::string(1 << 20, 'x');
    const std::string disc = m_dir.file("disc.iso");
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + disc).c_str(), 1);
    const ScopedEnvironment preload("LD_PRELOAD", SLOW_READS_PATH);
    const ScopedEnvironment below("SLOW_READS_BELOW", damaged);
    const ScopedEnvironment failAfter("SLOW_READS_FAIL_AFTER", "200000");

    const ProgramWindow main = OpenTask(Task::Burn, kTaskBurn);
    AddEverythingOfTheHomeFolder(main);
    ClickDiscFormButton(main);
    const std::optional<ProgramWindow> progress = WaitForWindow(IsDataBurnProgress);
    ASSERT_TRUE(progress) << "no progress of the burn";
    // The log as "Guardar registro…" saves it, until it holds the job's end.
    const std::string log = SaveLogUntilItHolds(*progress, m_dir.path(), {"¡Grabar CD/DVD "});
    ASSERT_NE(log.find("¡Grabar CD/DVD "), std::string::npos) << log;
    Shot();
    EXPECT_NE(log.find("¡Grabar CD/DVD Fallo!"), std::string::npos) << log;
    EXPECT_EQ(log.find("Completado"), std::string::npos) << log;
    EXPECT_NE(log.find(damaged + ": "), std::string::npos) << "the log does not name the file: " << log;
    EXPECT_EQ(MediaStatus(disc).rfind("is written", 0), std::string::npos) << MediaStatus(disc);
    EXPECT_TRUE(!std::filesystem::exists(disc) || std::filesystem::is_empty(disc)) << "the disc is not blank";
}

TEST_F(Disc, AudioBurnWritesEachFileAsATrackWithItsTagsAsCdText)
{
    const std::string home = m_dir.file("home");
    ASSERT_TRUE(MakeTaggedTone(home + "/a-primera.wav", 440, "Canción Uno", "Banda de Prueba", "Disco Tonal"));
    ASSERT_TRUE(MakeTaggedTone(home + "/b-segunda.mp3", 660, "Second Tone", "Banda de Prueba", "Disco Tonal"));
    // A WAV whose header claims 65,535 channels: the list refuses it in its box.
    std::string damaged = ReadWholeFile(home + "/a-primera.wav");
    damaged[22] = damaged[23] = char(0xFF);
    std::ofstream(home + "/c-canales.wav", std::ios::binary) << damaged;
    const std::string disc = m_dir.file("disc.img");
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + disc).c_str(), 1);

    const ProgramWindow main = OpenTask(Task::Burn, kTaskBurn);
    ChooseAudioBurn(main);
    AddEverythingOfTheHomeFolder(main);
    std::optional<ProgramWindow> refused = WaitForWindow(IsQuestionBox);
    ASSERT_TRUE(refused) << "no box names the damaged file";
    Shot();
    Screen::Activate(refused->id);
    Screen::Keys({"Return"});
    ASSERT_TRUE(WaitUntil([] { return !IsOnScreen(IsQuestionBox); }));
    ClickDiscFormButton(main);
    ASSERT_TRUE(WaitForWindow(IsAudioBurnProgress)) << "no progress of the burn";
    const std::string cue = m_dir.file("disc.cue");
    ASSERT_TRUE(WaitUntil([&] { return !CdText(cue).empty(); })) << "no audio disc written";
    // The tracks' titles and artist; the album and artist all of them name
    // are the disc's.
    EXPECT_EQ(CdText(cue).rfind("CD-TEXT for Disc:\n\tTITLE: Disco Tonal\n\tPERFORMER: Banda de Prueba\n"
                                "CD-TEXT for Track  1:\n\tTITLE: Canción Uno\n\tPERFORMER: Banda de Prueba\n"
                                "CD-TEXT for Track  2:\n\tTITLE: Second Tone\n\tPERFORMER: Banda de Prueba\n",
                                0),
              0u)
        << CdText(cue);
    EXPECT_EQ(CdText(cue).find("Track  3"), std::string::npos) << "the refused file was burned";

    // Each track plays its file; the disc is padded to whole sectors and a
    // track ends with the silence before the next.
    int track = 0;
    for (const std::string name : {"a-primera.wav", "b-segunda.mp3"}) {
        ++track;
        const std::string source = CdSamples(home + "/" + name, m_dir.file(name + ".raw"));
        const std::string ripped = RippedTrack(cue, track, m_dir.file(name + ".rip"));
        ASSERT_GE(ripped.size(), source.size()) << name;
        EXPECT_EQ(ripped.substr(0, source.size()), source) << name;
        EXPECT_EQ(ripped.find_first_not_of('\0', source.size()), std::string::npos) << name;
    }
}

TEST_F(Disc, CdCopyWritesTheSameTracksAndCdTextOntoTheWriter)
{
    const std::string source = MakeAudioCdImage(m_dir.path());
    ASSERT_FALSE(CdText(source).empty()) << "the source image has no CD-Text";
    const std::string disc = m_dir.file("copy.img");
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + source + ";writer:" + disc).c_str(), 1);

    const ProgramWindow main = OpenTask(Task::CopyCd, kTaskCopy);
    Shot();
    ClickDiscFormButton(main); // "Inicio"
    ASSERT_TRUE(WaitForWindow(IsCopyWindow)) << "no window of the copy";
    const std::string copy = m_dir.file("copy.cue");
    ASSERT_TRUE(WaitUntil([&] { return !CdText(copy).empty(); })) << "no copy written";
    Screen::Shot("e2e-Disc-copy-window.png");
    EXPECT_EQ(CdText(copy), CdText(source));
    for (int track = 1; track <= 2; ++track) {
        const std::string name = "track" + std::to_string(track);
        const std::string original = RippedTrack(source, track, m_dir.file(name + ".source.raw"));
        EXPECT_FALSE(original.empty()) << track;
        EXPECT_EQ(RippedTrack(copy, track, m_dir.file(name + ".copy.raw")), original) << track;
    }
}

// The three forms with the main window as large as the screen leaves it
// (its frame and the notification area's height aside).
TEST_F(Disc, DiscFormsAtTheScreensSize)
{
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + m_dir.file("disc.iso")).c_str(), 1);
    const ProgramWindow main = StartToMainWindow();
    const std::string id = std::to_string(main.id);
    RunCommand({"xdotool", "windowmove", "--sync", id, "0", "0"});
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<ProgramWindow> w = WaitForWindow(IsMainWindow, 1000);
        return w && w->x < 10 && w->y < 40; // the frame at the top left
    }, 20000));
    const int frameTop = WaitForWindow(IsMainWindow)->y;
    RunCommand({"xdotool", "windowsize", "--sync", id, std::to_string(Desktop::kWidth),
                std::to_string(Desktop::kHeight - frameTop - kNotificationArea)});
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<ProgramWindow> w = WaitForWindow(IsMainWindow, 1000);
        return w && w->width >= Desktop::kWidth - 10;
    }, 20000));
    const ProgramWindow large = *WaitForWindow(IsMainWindow);
    for (auto [task, taskId, name] : {std::tuple{Task::Burn, kTaskBurn, "burn"},
                                      std::tuple{Task::CopyCd, kTaskCopy, "copy"},
                                      std::tuple{Task::Erase, kTaskErase, "erase"}}) {
        // The form's button shows at the bottom right once the form is laid out.
        EXPECT_TRUE(OpenTaskForm(large, task, taskId, DiscFormButton(large))) << name;
        Screen::Shot(std::string("e2e-Disc-form-") + name + "-large.png");
    }
}

// Start waits for a folder still being measured in its progress window
// (the folder's walk takes minutes here); its Cancel ends the wait and
// nothing starts: no burn's window, the main window takes input again (the
// wait holds the others), and "close" ends the program at once (a burn
// would refuse it).
TEST_F(DiscJob, TheCancelOfStartsWaitStartsNothing)
{
    ASSERT_TRUE(StartBurnWaitingForASlowFolder(SLOW_READS_PATH));
    const std::optional<ProgramWindow> progress = WaitForWindow(IsMeasureProgress);
    ASSERT_TRUE(progress);
    Screen::Activate(progress->id);
    Screen::Keys({"Return"}); // "Cancelar" is the default button
    EXPECT_TRUE(WaitUntil([] { return !IsOnScreen(IsMeasureProgress); })) << "the wait went on";
    EXPECT_FALSE(IsOnScreen(IsDataBurnProgress)) << "a burn started";
    EXPECT_TRUE(ChooseTask(m_main, Task::Erase, kTaskErase)) << "the main window takes no input";
    const CommandResult close = StartAgain({"close"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    EXPECT_EQ(WaitExit(), 0) << Errors();
}

} // namespace e2e
