// The converter as a user drives it: files taken from a folder through the
// browse-for-files dialog, each output format at a chosen bit rate, a
// broken file among them; the results read back by ffprobe, id3v2 and
// vorbiscomment. The sources are made by ffmpeg and sox.
#include "e2e/support/BrowseForFiles.h"
#include "e2e/support/Jobs.h"

#include "platform/win/Profile.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace e2e {

namespace {

struct Source {
    const char* name;
    double seconds;
    const char* title; // nullptr: no tags
    const char* artist;
};

// The files the user converts; roto.mp3 is text, sin-perdidas.flac a kind
// the converter does not offer.
constexpr Source kSources[] = {
    {"cancion", 4, "Prueba MP3", "Autora Uno"},
    {"vorbis", 3, "Prueba Ogg", "Autor Dos"},
    {"onda", 5, nullptr, nullptr},
};

enum class TagReader { Id3v2, VorbisComment, Container };

struct Format {
    const char* name;
    int radio;                     // from the top: MP2, MP3, OGG Vorbis, WAV (PCM), WMA
    std::vector<std::string> keys; // in the opened combo (bit rate, or the WMA profile)
    bool profileCombo;
    const char* extension;
    const char* codec;
    long bitRate;
    TagReader tags;
};

// Each panel keeps the bit rate of the one before: MP3 goes from the first
// 192 down to 128, MP2 up to 160, Ogg Vorbis down to 96; WMA takes
// profile 15 (44.1 kHz stereo, 128 kbit/s).
const Format kFormats[] = {
    {"MP3", 1, {"Down", "Down"}, false, ".mp3", "mp3", 128000, TagReader::Id3v2},
    {"MP2", 0, {"Up"}, false, ".mp2", "mp2", 160000, TagReader::Id3v2},
    {"Ogg", 2, {"Down", "Down", "Down"}, false, ".ogg", "vorbis", 96000, TagReader::VorbisComment},
    {"WMA", 4, std::vector<std::string>(14, "Down"), true, ".wma", "wmav2", 128000, TagReader::Container},
    {"WAV", 3, {}, false, ".wav", "pcm_s16le", 1411200, TagReader::Container},
};

std::string Probe(const std::string& path, const std::string& entry)
{
    std::string text = CommandText({"ffprobe", "-v", "error", "-show_entries", entry, "-of",
                                    "default=noprint_wrappers=1:nokey=1", path});
    text.erase(text.find_last_not_of("\n") + 1);
    return text.substr(0, text.find('\n'));
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string TagText(const std::string& path, TagReader reader)
{
    switch (reader) {
    case TagReader::Id3v2: return CommandText({"id3v2", "-l", path});
    case TagReader::VorbisComment: return Lower(CommandText({"vorbiscomment", "-l", path}));
    case TagReader::Container: return Probe(path, "format_tags=title") + "\n" + Probe(path, "format_tags=artist");
    }
    return {};
}

class Convert : public ProgramTest {
protected:
    // The box at a run's end (the question box's size).
    static bool IsFinishedBox(const ProgramWindow& w) { return IsQuestionBox(w); }
    // A combo's list, open (the toolkit's popup of a combo, or a menu).
    static bool IsOpenCombo(const ProgramWindow& w) { return w.type == "COMBO" || IsMenu(w); }

    void SetUp() override
    {
        ProgramTest::SetUp();
        m_sources = m_dir.file("home/fuentes");
        m_destination = m_dir.file("destino");
        std::filesystem::create_directories(m_sources);
        std::filesystem::create_directories(m_destination);
        MakeSources();
    }

    void MakeSources()
    {
        const std::string lavfi = "sine=frequency=440:duration=";
        auto ffmpeg = [&](const Source& s, const std::vector<std::string>& codec, const std::string& file) {
            std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          lavfi + std::to_string(int(s.seconds)), "-ac", "2"};
            argv.insert(argv.end(), codec.begin(), codec.end());
            argv.insert(argv.end(), {"-metadata", std::string("title=") + s.title, "-metadata",
                                     std::string("artist=") + s.artist, m_sources + "/" + file});
            ASSERT_EQ(RunCommand(argv).exitCode, 0) << file;
        };
        // An MP3 with an ID3v2 tag at its start and an ID3v1 tag at its end.
        ffmpeg(kSources[0], {"-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3", "-write_id3v1", "1"},
               "cancion.mp3");
        ffmpeg(kSources[1], {"-c:a", "libvorbis"}, "vorbis.ogg");
        ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", m_sources + "/onda.wav", "synth",
                              "5", "sine", "660"})
                      .exitCode,
                  0);
        ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", lavfi + "2", "-ac", "2",
                              m_sources + "/sin-perdidas.flac"})
                      .exitCode,
                  0);
        std::ofstream broken(m_sources + "/roto.mp3");
        for (int i = 0; i < 500; ++i)
            broken << "Esto no es un fichero de audio.\n";
    }

    ProgramWindow OpenConverter()
    {
        ProgramWindow main = StartToMainWindow();
        if (!main.id)
            return main;
        EXPECT_TRUE(OpenTaskForm(main, Task::Convert, kTaskConvert, ConvertStartButton(main)))
            << "the form is not on show";
        return main;
    }

    void PickFormat(const ProgramWindow& main, const Format& format)
    {
        static constexpr int kRadioFromBottom[] = {134, 108, 83, 57, 32};
        ClickFromBottom(main, main.x + 245, kRadioFromBottom[format.radio]);
        if (format.keys.empty())
            return;
        const Point combo = format.profileCombo ? Point{main.x + 520, main.y + main.height - 128}
                                                : Point{main.x + main.width - 80, main.y + main.height - 95};
        ClickUntil(combo, [] { return IsOnScreen(IsOpenCombo); });
        if (!WaitForWindow(IsOpenCombo, 20000))
            ADD_FAILURE() << "the combo did not open";
        std::vector<std::string> keys = format.keys;
        keys.push_back("Return");
        Screen::Keys(keys);
    }

    // Starts the run; the box at its end, which names the broken file.
    std::optional<ProgramWindow> RunToTheEnd(const ProgramWindow& main)
    {
        const Point start = ConvertStartButton(main);
        Screen::Click(start.x + 40, start.y);
        return WaitForWindow(IsFinishedBox);
    }

    static void CloseBox(const ProgramWindow& box)
    {
        AnswerBox(box, {"Return"});
        WaitUntil([] { return !IsOnScreen(IsFinishedBox); }, 20000);
    }

    // Converts the files of the home's subfolder to WAV, taken through the
    // browse dialog, up to the box at the run's end (shot, then closed).
    void ConvertSubfolderToWav(const std::string& subfolder, const std::string& shot)
    {
        const ProgramWindow main = OpenConverter();
        ASSERT_NE(main.id, 0u);
        ASSERT_TRUE(AddConvertFilesOfSubfolder(main, subfolder)) << "no browse-for-files dialog";
        TypeConvertDestination(main, m_destination);
        PickFormat(main, kFormats[4]);
        std::optional<ProgramWindow> box = RunToTheEnd(main);
        ASSERT_TRUE(box) << "the run did not end with its box about the file it could not convert: " << Errors();
        Screen::Shot(shot);
        CloseBox(*box);
    }

    std::string Result(const std::string& name, const char* extension) const
    {
        return m_destination + "/" + name + extension;
    }

    std::string m_sources;
    std::string m_destination;
};

} // namespace

TEST_F(Convert, EveryFormatAtTheChosenBitRateKeepsTheTagsAndABrokenFileIsRefused)
{
    const ProgramWindow main = OpenConverter();
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(AddConvertFilesOfSubfolder(main, "fuentes")) << "no browse-for-files dialog";
    TypeConvertDestination(main, m_destination);

    bool shown = false;
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        PickFormat(main, format);
        std::optional<ProgramWindow> box = RunToTheEnd(main);
        ASSERT_TRUE(box) << "the run did not end with its box about the broken file";
        if (!shown)
            Screen::Shot("e2e-Convert-broken-file-refused.png"), shown = true;
        CloseBox(*box);
        for (const Source& source : kSources) {
            const std::string result = Result(source.name, format.extension);
            SCOPED_TRACE(result);
            ASSERT_TRUE(std::filesystem::exists(result));
            EXPECT_EQ(Probe(result, "stream=codec_name"), format.codec);
            const long bitRate = std::atol(Probe(result, "stream=bit_rate").c_str());
            EXPECT_NEAR(double(bitRate), double(format.bitRate), format.bitRate * 0.15);
            EXPECT_NEAR(std::atof(Probe(result, "format=duration").c_str()), source.seconds, 0.15);
            if (!source.title)
                continue;
            const std::string tags = TagText(result, format.tags);
            const bool lower = format.tags == TagReader::VorbisComment;
            EXPECT_NE(tags.find(lower ? Lower(source.title) : source.title), std::string::npos) << tags;
            EXPECT_NE(tags.find(lower ? Lower(source.artist) : source.artist), std::string::npos) << tags;
        }
        // Neither the broken file nor the FLAC (a kind the list does not
        // offer) left anything.
        EXPECT_FALSE(std::filesystem::exists(Result("roto", format.extension)));
        EXPECT_FALSE(std::filesystem::exists(Result("sin-perdidas", format.extension)));
    }
    // The MP3 source's ID3v1 tag ends its MP3 result.
    EXPECT_NE(CommandText({"id3v2", "-l", Result("cancion", ".mp3")}).find("id3v1 tag info"), std::string::npos);
    // The form over the whole screen: every text still reads whole.
    RunCommand({"xdotool", "windowmove", "--sync", std::to_string(main.id), "0", "0"});
    RunCommand({"xdotool", "windowsize", "--sync", std::to_string(main.id), std::to_string(Desktop::kWidth),
                std::to_string(Desktop::kHeight - 60)});
    EXPECT_TRUE(WaitUntil([&] {
        for (const ProgramWindow& w : Screen::Windows())
            if (w.id == main.id && w.width == Desktop::kWidth) {
                const Point button = ConvertStartButton(w); // where the form has laid it out for the new size
                return IsWarmColour(Screen::Pixel(button.x, button.y));
            }
        return false;
    })) << "the form did not follow the window's size";
    Shot();
}

// A file named on a Latin-1 system: its name is no UTF-8. It is converted
// under the same bytes, and only the broken file is named in the box.
TEST_F(Convert, AFileWhoseNameIsNoUtf8IsConverted)
{
    const std::string folder = m_dir.file("home/latin"), name = "Canci\xF3n";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/" + name + ".wav", "synth", "2",
                          "sine", "550"})
                  .exitCode,
              0);
    std::filesystem::copy_file(m_sources + "/roto.mp3", folder + "/roto.mp3");
    ASSERT_NO_FATAL_FAILURE(ConvertSubfolderToWav("latin", "e2e-Convert-latin1-name.png"));
    const std::string result = Result(name, ".wav");
    ASSERT_TRUE(std::filesystem::exists(result)) << "the file was not converted";
    EXPECT_NEAR(std::atof(Probe(result, "format=duration").c_str()), 2.0, 0.15);
}

// An MP3 whose layout changes part-way (stereo, then mono at 22.05 kHz,
// then layer II at 48 kHz, joined as cat joins files) converts to its end
// in the layout it starts with, as long as ffmpeg's own decoding of it.
TEST_F(Convert, AStreamWhoseLayoutChangesConvertsToItsEnd)
{
    const std::string folder = m_dir.file("home/capas"), source = folder + "/capas.mp3";
    std::filesystem::create_directories(folder);
    const char* parts[][3] = {{"44100", "2", "libmp3lame"}, {"22050", "1", "libmp3lame"}, {"48000", "2", "mp2"}};
    std::string joined;
    for (const auto& part : parts) {
        const std::string file = m_dir.file(std::string("part-") + part[0] + "." + part[2]);
        ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              std::string("sine=frequency=440:duration=2:sample_rate=") + part[0], "-ac", part[1],
                              "-c:a", part[2], "-f", part[2] == std::string("mp2") ? "mp2" : "mp3", file})
                      .exitCode,
                  0);
        std::ifstream in(file, std::ios::binary);
        joined.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(source, std::ios::binary) << joined;
    std::filesystem::copy_file(m_sources + "/roto.mp3", folder + "/roto.mp3");
    const std::string peer = m_dir.file("peer.wav");
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "quiet", "-y", "-i", source, "-ar", "44100", "-ac", "2", peer}).exitCode, 0);

    ASSERT_NO_FATAL_FAILURE(ConvertSubfolderToWav("capas", "e2e-Convert-layout-change.png"));
    const std::string result = Result("capas", ".wav");
    ASSERT_TRUE(std::filesystem::exists(result)) << "the file was not converted";
    EXPECT_EQ(Probe(result, "stream=channels"), "2");
    EXPECT_EQ(Probe(result, "stream=sample_rate"), "44100");
    EXPECT_NEAR(std::atof(Probe(result, "format=duration").c_str()), std::atof(Probe(peer, "format=duration").c_str()),
                0.15);
}

// A FIFO among the files (named like an MP3) is taken into the list
// without the window waiting on it; the run names it among the files it
// could not convert, converts the others, and the program closes when
// told to.
TEST_F(Convert, AFifoAmongTheFilesIsRefusedWithoutAWait)
{
    const std::string folder = m_dir.file("home/cola");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder + "/cola.mp3").c_str(), 0600), 0);
    ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/onda.wav", "synth", "2",
                          "sine", "550"})
                  .exitCode,
              0);
    ASSERT_NO_FATAL_FAILURE(ConvertSubfolderToWav("cola", "e2e-Convert-fifo-refused.png"));
    EXPECT_TRUE(std::filesystem::exists(Result("onda", ".wav")));
    EXPECT_FALSE(std::filesystem::exists(Result("cola", ".wav")));
    EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
    EXPECT_EQ(WaitExit(30000), 0) << Errors();
}

// An MP3 whose reads fail part-way (the program's reads of it fail with EIO
// from its middle on, as on a damaged disk): the run names it among the
// files it could not convert and leaves nothing under its name, where the
// error ended its audio as its end would and its first half took the
// result's name; the WAV beside it is converted.
TEST_F(Convert, AFileThatFailsToReadPartWayIsNotConverted)
{
    const std::string folder = m_dir.file("home/disco"), damaged = folder + "/rota.mp3";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-ac",
                          "2", "-b:a", "128k", damaged})
                  .exitCode,
              0);
    ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/onda.wav", "synth", "2",
                          "sine", "550"})
                  .exitCode,
              0);
    const std::string failAfter = std::to_string(std::filesystem::file_size(damaged) / 2);
    const ScopedEnvironment preload("LD_PRELOAD", SLOW_READS_PATH);
    const ScopedEnvironment below("SLOW_READS_BELOW", damaged);
    const ScopedEnvironment fail("SLOW_READS_FAIL_AFTER", failAfter);
    ASSERT_NO_FATAL_FAILURE(ConvertSubfolderToWav("disco", "e2e-Convert-read-error.png"));
    std::vector<std::string> results;
    for (const auto& entry : std::filesystem::directory_iterator(m_destination))
        results.push_back(entry.path().filename().string());
    EXPECT_EQ(results, std::vector<std::string>{"onda.wav"});
}

TEST_F(Convert, ARestartKeepsTheDestinationAndTheFolderOfTheFiles)
{
    ProgramWindow main = OpenConverter();
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(AddConvertFilesOfSubfolder(main, "fuentes"));
    TypeConvertDestination(main, m_destination);
    PickFormat(main, kFormats[4]);
    std::optional<ProgramWindow> box = RunToTheEnd(main);
    ASSERT_TRUE(box);
    CloseBox(*box);
    ASSERT_TRUE(std::filesystem::exists(Result("cancion", ".wav")));
    EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
    ASSERT_EQ(WaitExit(30000), 0) << Errors();

    // Again: the dialog opens at the folder of the files, the results go
    // where they went, and the format is MP3 at 192 kbit/s as at every start.
    main = OpenConverter();
    ASSERT_NE(main.id, 0u);
    std::optional<ProgramWindow> dialog = OpenConvertBrowseDialog(main);
    ASSERT_TRUE(dialog);
    CollectShownFiles(*dialog);
    ASSERT_TRUE(WaitUntil([] { return !IsOnScreen(IsBrowseForFilesDialog); }, 20000));
    box = RunToTheEnd(main);
    ASSERT_TRUE(box);
    Shot();
    CloseBox(*box);
    for (const Source& source : kSources) {
        const std::string result = Result(source.name, ".mp3");
        ASSERT_TRUE(std::filesystem::exists(result)) << result;
        EXPECT_EQ(Probe(result, "stream=bit_rate"), "192000") << result;
    }
}

// "Convertir" with no file in the list says so, and no run starts.
TEST_F(Convert, AStartWithNoFileSaysSo)
{
    const ProgramWindow main = OpenConverter();
    ASSERT_NE(main.id, 0u);
    std::optional<ProgramWindow> box = RunToTheEnd(main);
    ASSERT_TRUE(box) << "no word to the user";
    Shot();
    CloseBox(*box);
    EXPECT_FALSE(IsOnScreen(IsFinishedBox));
    EXPECT_TRUE(std::filesystem::is_empty(m_destination));
}

} // namespace e2e
