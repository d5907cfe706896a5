// The ripping form inside the real main window under Xvfb: an image-backed
// drive chosen in the drive list and named by a CDDB server of the test's
// own, ticked tracks ripped to MP3, Ogg Vorbis and WAV (read back by
// ffprobe, the WAV samples compared with cd-paranoia's), a track played in
// the preview into the sound server, the naming and
// skipping rules of a start, a stop in the middle of a run and a close
// during one.
#include "../CddbTestServer.h"
#include "app/Aurivo.h"
#include "app/MainFrame.h"
#include "app/SettingsForms.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/TasksPaneView.h"
#include "app/rip/CheckBoxGroupCustom.h"
#include "app/rip/CheckBoxPropCustom.h"
#include "app/rip/ConvertDvdForm2.h"
#include "app/rip/PropCheckBox.h"
#include "app/rip/PropertyMessages.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibSourceType.h"
#include "medialib/player/DSGMediaPlayer.h"
#include "platform/com/Apartment.h"
#include "platform/discdevice/DiscFixtures.h"
#include "platform/filters/AudioWriterInterfaces.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/Font.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PixelLayer.h"
#include "platform/ui/TrackBar.h"
#include "platform/win/Profile.h"
#include "support/CommandOutput.h"
#include "support/FailingSync.h"
#include "support/MediaFixtures.h"
#include "support/ProbeText.h"
#include "support/RefusedNotes.h"
#include "support/RegistryEnv.h"
#include "support/TempDir.h"
#include "vrx/discdevice/Devices.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/gui/GuiActions.h"

#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <discid/discid.h>
#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using F = CConvertDvdForm2;
constexpr int64_t kSecond = 10000000;
constexpr long kDataTrackBytes = 4L * 75 * 2352;

bool Shell(const std::string& command)
{
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A tag as ffprobe reads it from the format or the stream.
std::string Tag(const std::string& file, const std::string& key)
{
    const std::string text = ProbeText(file, "format_tags=" + key + ":stream_tags=" + key);
    return text.substr(0, text.find('\n'));
}

// libdiscid's CDDB id of the fixture: tracks at 0, 16 and 31 seconds, 48 in all.
std::string FixtureDiscId()
{
    int offsets[] = {48 * 75 + 150, 150, 16 * 75 + 150, 31 * 75 + 150};
    DiscId* disc = discid_new();
    discid_put(disc, 1, 3, offsets);
    std::string id = discid_get_freedb_id(disc);
    discid_free(disc);
    return id;
}

struct QuietApp : CAurivoApp {
    int AskUser(UINT, UINT) override { return IDNO; }
};

// The form with its boxes recorded; with the engine off, a start only
// builds the tasks.
class RecordingForm : public F {
public:
    static inline bool engineOn = true;
    // When set, each box is answered so without showing.
    static inline int answer = 0;
    std::vector<std::string> asked;
    // The start button's text and the progress when each box came.
    std::vector<std::string> buttonWhenAsked;
    std::vector<int> progressWhenAsked;

protected:
    int Ask(const std::string& text, UINT type) override
    {
        asked.push_back(text);
        buttonWhenAsked.push_back(GetDlgItemText(IDC_START));
        progressWhenAsked.push_back(int(GetDlgItem(IDC_PROGRESS)->SendMessage(PBM_GETPOS)));
        return answer ? answer : F::Ask(text, type);
    }
    HRESULT StartEngine() override { return engineOn ? F::StartEngine() : S_OK; }
};

class RipFormTest : public ::testing::Test {
protected:
    // The image drives, in the list's order.
    enum { kDvdDrive, kCdDrive, kMixedDrive, kLongDvdDrive, kLongCdDrive, kShortLongCdDrive, kDrives };

    static void SetUpTestSuite()
    {
        fixtures = std::make_unique<TempDir>();
        // Tracks of 16, 15 and 17 seconds: every one long enough to rip.
        const std::string bin = fixtures->file("rip.bin");
        ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw '" + bin +
                          "' synth 48 sine 440 sine 660 vol 0.5"));
        std::ofstream(fixtures->file("rip.cue")) << "FILE \"rip.bin\" BINARY\n"
                                                    "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                    "  TRACK 02 AUDIO\n    INDEX 01 00:16:00\n"
                                                    "  TRACK 03 AUDIO\n    INDEX 01 00:31:00\n";
        ASSERT_TRUE(Shell("cd '" + fixtures->path() + "' && cd-paranoia -q -d rip.cue -B 1"));
        // The same disc five times as long: a run that is still under way
        // when the user stops it, however many tracks it encodes at once.
        ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw '" + fixtures->file("longrip.bin") +
                          "' synth 240 sine 440 sine 660 vol 0.5"));
        std::ofstream(fixtures->file("longrip.cue")) << "FILE \"longrip.bin\" BINARY\n"
                                                        "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                        "  TRACK 02 AUDIO\n    INDEX 01 01:20:00\n"
                                                        "  TRACK 03 AUDIO\n    INDEX 01 02:35:00\n";
        // A track of 16 seconds, then one of nearly four minutes: the first
        // is done long before the second, however many tracks are encoded
        // at once.
        ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw '" + fixtures->file("shortlong.bin") +
                          "' synth 240 sine 440 sine 660 vol 0.5"));
        std::ofstream(fixtures->file("shortlong.cue")) << "FILE \"shortlong.bin\" BINARY\n"
                                                          "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                          "  TRACK 02 AUDIO\n    INDEX 01 00:16:00\n";
        // A mixed-mode disc: a data track of 4 seconds, then audio tracks of 16 seconds each.
        const std::string mixed = fixtures->file("mixed.bin");
        ASSERT_TRUE(Shell("head -c " + std::to_string(kDataTrackBytes) + " /dev/zero > '" + mixed +
                          "' && sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw - synth 32 sine 330 sine 550 vol 0.5 >> '" +
                          mixed + "'"));
        std::ofstream(fixtures->file("mixed.cue")) << "FILE \"mixed.bin\" BINARY\n"
                                                      "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                                      "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"
                                                      "  TRACK 03 AUDIO\n    INDEX 01 00:20:00\n";
        // A DVD whose one title of 16 seconds is long enough to rip.
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        ASSERT_TRUE(Shell("'" + std::string(source ? source : "..") + "/tests/fixtures/make_disc_fixtures.sh' '" +
                          fixtures->file("long") + "' --dvd 16"));
    }
    static void TearDownTestSuite() { fixtures.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const char* build = std::getenv("MELODARA_BUILD_DIR");
        CDSLibFiltersManager::SetProgramFolder(std::string(build ? build : "..") + "/app");
        discfixtures::UseImageDrives(ImageDrives());
        Dravix::theDevices().Rescan();
        ClearTaskForms();
        RegisterSettingsForms();
        RegisterRipForm();
        RecordingForm::engineOn = true;
        RecordingForm::answer = 0;
        RegisterTaskForm(TASK_RIPPER, [] { return std::make_unique<RecordingForm>(); });
        WriteProfileString("Settings", "CDDBServer", ("127.0.0.1:" + std::to_string(server.Port())).c_str());
        WriteProfileString("Settings", "Dvd2DstPath", out.path().c_str());
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        WriteProfileInt("", "StartWithProjectType", TASK_RIPPER + 1);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(app.m_pMainFrame->GetTasksPaneView()->GetCurrentTask(), TASK_RIPPER);
        form = dynamic_cast<RecordingForm*>(app.m_pMainFrame->GetSplitter()->GetSecondPane());
        ASSERT_NE(form, nullptr);
    }
    virtual std::string ImageDrives() const
    {
        return "reader:" + DiscFile("dvd.iso") + ";reader:" + fixtures->file("rip.cue") + ";reader:" +
               fixtures->file("mixed.cue") + ";reader:" + fixtures->file("long/long-dvd.iso") + ";reader:" +
               fixtures->file("longrip.cue") + ";reader:" + fixtures->file("shortlong.cue");
    }
    void TearDown() override
    {
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
        CoUninitialize();
    }

    HWND item(UINT id) const { return form->GetDlgItem(static_cast<int>(id))->m_hWnd; }
    std::string text(UINT id) const { return form->GetDlgItemText(static_cast<int>(id)); }
    CCheckBoxGroupCustom* title(int index) const
    {
        return static_cast<CCheckBoxGroupCustom*>(form->Tree()->GetProperty(index));
    }
    CCheckBoxPropCustom* chapter(int t, int c) const
    {
        return static_cast<CCheckBoxPropCustom*>(title(t)->GetSubItem(4)->GetSubItem(c));
    }
    // The image drive, named by the server as "Tone Band / Tone Album".
    void loadNamedImage(int drive = kCdDrive)
    {
        const std::string id = FixtureDiscId();
        server.Queue(CddbTestServer::Whole("200 jazz " + id + " Tone Band / Tone Album\r\n"));
        server.Queue(CddbTestServer::Whole("210 jazz " + id + "\r\n# xmcd\r\n# Track frame offsets:\r\n#  150\r\n#  1350\r\n"
                                           "#  2475\r\n# Disc length: 50 seconds\r\n# Submitted via: test 1.0\r\n"
                                           "DISCID=" + id + "\r\n"
                                           "DTITLE=Tone Band / Tone Album\r\nDYEAR=2003\r\nDGENRE=Jazz\r\n"
                                           "TTITLE0=Eins\r\nTTITLE1=Zwei\r\nTTITLE2=Drei\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\n.\r\n"));
        const HWND drives = item(F::IDC_DRIVES);
        ASSERT_EQ(form->Drives().GetCount(), kDrives);
        chooseEntry(drives, drive);
        ASSERT_TRUE(waitFor([&] { return form->Tree()->GetPropertyCount() == 1 && !form->Sources().IsLookingUp(); },
                            20000));
    }
    void chooseFormat(const char* name)
    {
        const HWND combo = item(F::IDC_FORMAT);
        int index = -1;
        for (int i = 0; i < static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0)); ++i) {
            char entry[64] = {};
            ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
            if (std::string(entry) == name)
                index = i;
        }
        ASSERT_GE(index, 0) << name;
        chooseEntry(combo, index);
        ASSERT_TRUE(waitFor([&] { return ::SendMessage(combo, CB_GETCURSEL, 0, 0) == index; }));
    }
    // A real press on an item's check box in the tree.
    void clickBox(const CBCGProp& item)
    {
        const RECT box = propcheckbox::SquareOf(item.GetNameRect());
        clickOn(form->Tree()->m_hWnd, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    // A start that answers a box: the box's text.
    std::string startAndHear()
    {
        BoxAnswerer told;
        clickOn(item(F::IDC_START));
        EXPECT_TRUE(waitFor([&] { return !told.text.empty(); }));
        return told.text;
    }
    // The server names the disc "Tone Band / Tone Album" with these lines of
    // the entry after its title, once the gate returned is opened.
    std::shared_ptr<std::atomic<bool>> queueLateNames(const std::string& lines)
    {
        const std::string id = FixtureDiscId();
        server.Queue(CddbTestServer::Whole("200 jazz " + id + " Tone Band / Tone Album\r\n"));
        CddbTestServer::Reply read{{{CddbTestServer::Header() + "210 jazz " + id + "\r\n# xmcd\r\n", 0},
                                    {"# Track frame offsets:\r\n#  150\r\n#  1350\r\n#  2475\r\n# Disc length: 50 "
                                     "seconds\r\n# Submitted via: test 1.0\r\nDISCID=" + id +
                                         "\r\nDTITLE=Tone Band / Tone Album\r\n" + lines + ".\r\n",
                                     0}}};
        read.gate = std::make_shared<std::atomic<bool>>(false);
        read.filler = "#\r\n";
        server.Queue(read);
        return read.gate;
    }
    void rip()
    {
        BoxAnswerer done;
        clickOn(item(F::IDC_START));
        // A short rip may be over before the click's own wait ends.
        ASSERT_TRUE(waitFor([&] { return !done.text.empty(); }, 90000));
        ASSERT_TRUE(waitFor([&] { return !form->IsRunning(); }));
        EXPECT_EQ(done.text, "Conversión completada");
    }

    static std::unique_ptr<TempDir> fixtures;
    RegistryEnv env;
    CddbTestServer server;
    TempDir out;
    QuietApp app;
    RecordingForm* form = nullptr;
};

std::unique_ptr<TempDir> RipFormTest::fixtures;

TEST_F(RipFormTest, LoadsTheImageDriveNamedByTheServer)
{
    loadNamedImage();
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_NE(server.Requests()[1].find("cmd=cddb+read+jazz+"), std::string::npos);
    CCheckBoxGroupCustom* group = title(0);
    EXPECT_EQ(group->GetName().rfind("Título 1 (00:00:4", 0), 0u) << group->GetName();
    EXPECT_TRUE(group->IsExpanded());
    EXPECT_TRUE(group->m_bChecked) << "the longest title is ticked";
    EXPECT_EQ(group->GetSubItem(0)->GetValue(), "Artist\\Album\\Nr-Title");
    EXPECT_EQ(group->GetSubItem(1)->GetValue(), "Por Capítulo");
    EXPECT_EQ(group->GetSubItem(2)->GetValue().substr(group->GetSubItem(2)->GetValue().size() - 5), "(0x0)");
    const CBCGProp* description = group->GetSubItem(3);
    const char* const tags[] = {"DVDAUDIO", "Tone Band", "Tone Album", "2003", "Jazz"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(description->GetSubItem(i)->GetValue(), tags[i]) << i;
    EXPECT_FALSE(description->GetSubItem(0)->IsEnabled()) << "one file per chapter: the title tag is not used";
    const char* const names[] = {"Eins", "Zwei", "Drei"};
    const char* const lengths[] = {" 01.  (00:00:16)", " 02.  (00:00:15)", " 03.  (00:00:1"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(chapter(0, c)->GetValue(), names[c]);
        EXPECT_EQ(chapter(0, c)->GetName().rfind(lengths[c], 0), 0u) << chapter(0, c)->GetName();
        EXPECT_TRUE(chapter(0, c)->m_bChecked);
    }
    EXPECT_EQ(form->GetDlgItemText(F::IDC_SOURCE), fixtures->file("rip.cue"));
    EXPECT_EQ(GetProfileString("Settings", "Dvd2SrcPath", ""), fixtures->file("rip.cue"));

    // A click on the second track's name (beside its box) leaves it ticked
    // and makes it the preview's choice.
    const RECT name = chapter(0, 1)->GetNameRect();
    clickOn(form->Tree()->m_hWnd, name.right - 20, (name.top + name.bottom) / 2);
    ASSERT_TRUE(waitFor([&] { return form->TitleInPreview() == 0; }));
    EXPECT_EQ(form->PreviewChapter(), 1);
    EXPECT_TRUE(chapter(0, 1)->m_bChecked);

    // A file that is no disc: the user is told, the disc before leaves the
    // tree and stays the stored source, and a start rips nothing.
    {
        BoxAnswerer told;
        form->SetDlgItemText(F::IDC_SOURCE, fixtures->file("rip.bin").c_str());
        form->LoadSource();
        ASSERT_TRUE(waitFor([&] { return !told.text.empty(); }, 20000));
        EXPECT_EQ(told.text, "¡No puedo cargar el CD/DVD! Por favor, seleccionar una unidad o carpeta...");
    }
    EXPECT_EQ(form->Tree()->GetPropertyCount(), 0);
    EXPECT_EQ(GetProfileString("Settings", "Dvd2SrcPath", ""), fixtures->file("rip.cue"));
    clickOn(item(F::IDC_START));
    pump(200);
    EXPECT_TRUE(form->LastTasks().empty());
    EXPECT_FALSE(form->IsRunning());
}

// The server's names arrive after the tree is shown: they fill the items
// the user has left alone, and a track unticked meanwhile stays unticked.
// A title longer than a tag holds is shown as the file gets it.
TEST_F(RipFormTest, LateNamesFillWhatTheUserLeftAlone)
{
    const std::string longTitle(300, 'x');
    const auto gate = queueLateNames("DYEAR=2003\r\nDGENRE=Jazz\r\nTTITLE0=Eins\r\nTTITLE1=Zwei\r\nTTITLE2=" + longTitle +
                                     "\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\n");
    chooseEntry(item(F::IDC_DRIVES), kCdDrive);
    ASSERT_TRUE(waitFor([&] { return form->Tree()->GetPropertyCount() == 1 && server.Requests().size() == 2; }, 20000));
    ASSERT_TRUE(form->Sources().IsLookingUp());

    clickBox(*chapter(0, 1));
    ASSERT_TRUE(waitFor([&] { return !chapter(0, 1)->m_bChecked; }));
    CBCGProp& album = *title(0)->GetSubItem(3)->GetSubItem(2);
    album.SetValue("Mein Album");
    *gate = true;
    ASSERT_TRUE(waitFor([&] { return !form->Sources().IsLookingUp(); }, 20000));

    EXPECT_EQ(chapter(0, 0)->GetValue(), "Eins");
    EXPECT_EQ(chapter(0, 1)->GetValue(), "Zwei");
    EXPECT_EQ(chapter(0, 2)->GetValue(), longTitle.substr(0, 159));
    EXPECT_TRUE(chapter(0, 0)->m_bChecked);
    EXPECT_FALSE(chapter(0, 1)->m_bChecked) << "the user's tick is kept";
    EXPECT_TRUE(chapter(0, 2)->m_bChecked);
    EXPECT_EQ(title(0)->GetSubItem(3)->GetSubItem(1)->GetValue(), "Tone Band");
    EXPECT_EQ(album.GetValue(), "Mein Album") << "the user's edit is kept";
    EXPECT_EQ(title(0)->GetSubItem(3)->GetSubItem(3)->GetValue(), "2003");

    chooseFormat("MP3");
    rip();
    const std::string folder = out.path() + "/Tone Band/Mein Album/";
    EXPECT_TRUE(std::filesystem::exists(folder + "01-Eins.mp3"));
    EXPECT_FALSE(std::filesystem::exists(folder + "02-Zwei.mp3")) << "the unticked track was ripped";
    std::string third;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("03-", 0) == 0)
            third = entry.path().string();
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(Tag(third, "title"), chapter(0, 2)->GetValue()) << "the file's title is what the form showed";
}

TEST_F(RipFormTest, AClickedTrackPlaysInThePreviewOnlyOncePlayIsPressed)
{
    loadNamedImage();
    CDSGMediaPlayer& preview = form->Preview();
    ASSERT_TRUE(::IsWindowVisible(preview.m_hWnd));
    EXPECT_EQ(preview.GetTitleText(), "") << "a new source empties the title line";

    const RECT name = chapter(0, 2)->GetNameRect();
    clickOn(form->Tree()->m_hWnd, name.right - 20, (name.top + name.bottom) / 2);
    ASSERT_TRUE(waitFor([&] { return preview.GetTitleText() == "Pista: 3"; })) << preview.GetTitleText();
    EXPECT_EQ(preview.GetPlayState(), CDSGMediaPlayer::Stopped);
    EXPECT_EQ(preview.GetDiscPlayer(), nullptr) << "nothing is opened before Play";
    EXPECT_EQ(preview.GetDuration(), 0);

    const int thumbAtStart = preview.GetLayout().thumb.X;
    const Gdiplus::Rect play = preview.GetButtons()->GetButtonRect(preview.GetStyle().PlaceOf(MPB_PLAY));
    ASSERT_GT(play.Width, 0);
    clickOn(preview.m_hWnd, play.X + play.Width / 2, play.Y + play.Height / 2);
    ASSERT_TRUE(waitFor([&] { return preview.GetPlayState() == CDSGMediaPlayer::Playing; }, 8000));
    ASSERT_NE(preview.GetDiscPlayer(), nullptr);
    EXPECT_EQ(preview.GetTitleText(), "Pista: 3");
    EXPECT_EQ(preview.GetDuration(), 17 * kSecond) << "the third track's own length";
    ASSERT_TRUE(waitFor([] { return Shell("test -n \"$(pactl list short sink-inputs)\""); }, 8000))
        << "the track plays into the sound server";
    ASSERT_TRUE(waitFor([&] { return preview.GetPosition() >= 2 * kSecond; }, 8000));
    EXPECT_GT(preview.GetLayout().thumb.X, thumbAtStart);

    RECT client;
    ::GetClientRect(form->m_hWnd, &client);
    const wxImage shot = ScreenShotOfClient(form->m_hWnd, client.right, client.bottom, artifactPath("rip-form.png"),
                                            [](const wxImage& image) { return image.IsOk(); });
    ASSERT_TRUE(shot.IsOk());

    // A start stops the preview.
    RecordingForm::engineOn = false;
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return preview.GetPlayState() == CDSGMediaPlayer::Stopped; }));

    // Hidden by the setting: the format list takes the preview's place.
    RECT format, label;
    ::GetWindowRect(item(F::IDC_FORMAT), &format);
    ::GetWindowRect(item(F::IDC_PREVIEW_SECTION), &label);
    WriteProfileInt("Settings", "HidePreview", 1);
    form->OnActivateView(TRUE, form, nullptr);
    EXPECT_FALSE(::IsWindowVisible(preview.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(item(F::IDC_PREVIEW_SECTION)));
    RECT wider;
    ::GetWindowRect(item(F::IDC_FORMAT), &wider);
    EXPECT_EQ(wider.right - wider.left, format.right - format.left + label.right - label.left + 10);
}

TEST_F(RipFormTest, RipsTickedTracksWithTheirTags)
{
    loadNamedImage();
    // The third track is unticked by a real press on its box.
    clickBox(*chapter(0, 2));
    ASSERT_TRUE(waitFor([&] { return !chapter(0, 2)->m_bChecked; }));
    EXPECT_TRUE(title(0)->m_bChecked);
    const std::string folder = out.path() + "/Tone Band/Tone Album/";
    // What id3v2 and vorbiscomment list of the tags, track number included.
    const struct {
        const char* format;
        const char* extension;
        const char* codec;
        const char* reader;
        const char* lines[6];
    } cases[] = {
        {"MP3", ".mp3", "mp3", "id3v2 -l",
         {"TIT2 (Title/songname/content description): %s", "TPE1 (Lead performer(s)/Soloist(s)): Tone Band",
          "TALB (Album/Movie/Show title): Tone Album", "TYER (Year): 2003", "COMM (Comments): ()[eng]: Jazz",
          "TRCK (Track number/Position in set): %d"}},
        {"OGG", ".ogg", "vorbis", "vorbiscomment -l",
         {"TITLE=%s", "ARTIST=Tone Band", "ALBUM=Tone Album", "DATE=2003", "COMMENT=Jazz", "TRACKNUMBER=%d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        chooseFormat(c.format);
        EXPECT_EQ(text(F::IDC_QUALITY_TEXT).rfind("Calidad Alta: ", 0), 0u) << text(F::IDC_QUALITY_TEXT);
        rip();
        const char* const names[] = {"Eins", "Zwei"};
        for (int n = 0; n < 2; ++n) {
            const std::string file = folder + "0" + std::to_string(n + 1) + "-" + names[n] + c.extension;
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            EXPECT_EQ(ProbeText(file, "stream=codec_name"), c.codec);
            EXPECT_EQ(ProbeText(file, "stream=sample_rate"), "44100");
            EXPECT_EQ(ProbeText(file, "stream=channels"), "2");
            const std::string listed = CommandOutput(std::string(c.reader) + " '" + file + "' 2>&1");
            for (std::string expected : c.lines) {
                if (std::size_t at = expected.find("%s"); at != std::string::npos)
                    expected.replace(at, 2, names[n]);
                if (std::size_t at = expected.find("%d"); at != std::string::npos)
                    expected.replace(at, 2, std::to_string(n + 1));
                EXPECT_NE(listed.find(expected + "\n"), std::string::npos) << expected << " in\n" << listed;
            }
        }
        EXPECT_FALSE(std::filesystem::exists(folder + "03-Drei" + c.extension));
        // The form is idle when it says the run is done, with the whole bar shown.
        ASSERT_FALSE(form->buttonWhenAsked.empty());
        EXPECT_EQ(form->buttonWhenAsked.back(), "&Convertir");
        EXPECT_EQ(form->progressWhenAsked.back(), 100);
        EXPECT_TRUE(::IsWindowEnabled(item(F::IDC_FORMAT)));
    }
    EXPECT_TRUE(std::filesystem::exists(out.file("log.txt")));
    EXPECT_EQ(ReadAll(out.file("log.txt")), "") << "no failure was logged";

    // The MP3 slider moved to "radio" stays there for MP3 alone.
    chooseFormat("MP3");
    ::SendMessage(item(F::IDC_QUALITY), TBM_SETPOS, TRUE, 1);
    ::SendMessage(form->m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(item(F::IDC_QUALITY)));
    EXPECT_EQ(text(F::IDC_QUALITY_TEXT), "Calidad radio: 96 kBit; 32 kHz; Stereo");

    // The first track alone as WAV, as it comes: the samples cd-paranoia reads.
    clickBox(*chapter(0, 1));
    ASSERT_TRUE(waitFor([&] { return !chapter(0, 1)->m_bChecked; }));
    chooseFormat("WAV");
    EXPECT_EQ(text(F::IDC_QUALITY_TEXT), "calidad CD: 44 kHz; Stereo");
    EXPECT_EQ(::SendMessage(item(F::IDC_QUALITY), TBM_GETPOS, 0, 0), 0);
    rip();
    const std::string ours = ReadAll(folder + "01-Eins.wav"), theirs = ReadAll(fixtures->file("track01.cdda.wav"));
    EXPECT_EQ(ProbeText(folder + "01-Eins.wav", "stream=sample_rate"), "44100");
    ASSERT_GT(ours.size(), 44u);
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours.compare(44, std::string::npos, theirs, 44, std::string::npos) == 0)
        << "the ripped samples differ from cd-paranoia's";
    EXPECT_FALSE(std::filesystem::exists(folder + "02-Zwei.wav"));

    chooseFormat("OGG");
    EXPECT_EQ(text(F::IDC_QUALITY_TEXT).rfind("Calidad Alta: ", 0), 0u) << text(F::IDC_QUALITY_TEXT);
    chooseFormat("MP3");
    EXPECT_EQ(text(F::IDC_QUALITY_TEXT), "Calidad radio: 96 kBit; 32 kHz; Stereo");
}

// A disk that fills up midway, answered "No" to go on: the cut track keeps
// no name, and as the log found no room either, the end box says so and
// shows what the log would hold in place of offering it.
TEST_F(RipFormTest, AFullDiskKeepsNoCutTrackAndShowsWhatTheLogCouldNotKeep)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system is mounted by root only";
    ASSERT_EQ(::mount("tmpfs", out.path().c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    loadNamedImage();
    chooseFormat("WAV");
    RecordingForm::answer = IDNO;
    clickOn(item(F::IDC_START));
    const bool ended = waitFor([&] { return form->asked.size() >= 2 && !form->IsRunning(); }, 90000);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
        if (entry.is_regular_file() && entry.path().filename() != "log.txt")
            kept.push_back(entry.path().string());
    ::umount2(out.path().c_str(), MNT_DETACH);
    ASSERT_TRUE(ended) << "the run did not end with its boxes";
    EXPECT_EQ(kept, std::vector<std::string>{}) << "a cut track stands under its name";
    // Both boxes name the disc's image the track was read from.
    const std::string image = fixtures->file("rip.cue");
    EXPECT_EQ(form->asked.front().find("Un error ocurrió mientras se procesaba el fichero " + image + ". Razón: "), 0u)
        << form->asked.front();
    const std::string& end = form->asked.back();
    EXPECT_NE(end.find("No se pudo escribir el fichero log " + out.path() + "/log.txt"), std::string::npos) << end;
    EXPECT_NE(end.find("\nError creando fichero " + image + ". Razón: "), std::string::npos)
        << "the error is not shown: " << end;
}

// A disk that takes the log's lines but cannot keep them (its sync fails,
// as a full disk that says so only then): the end box does not offer a log
// that may be empty, it shows what the log would hold.
TEST_F(RipFormTest, ALogTheDiskCannotKeepIsShownNotOffered)
{
    loadNamedImage();
    clickBox(*chapter(0, 2));
    clickBox(*chapter(0, 1));
    ASSERT_TRUE(waitFor([&] { return !chapter(0, 1)->m_bChecked && !chapter(0, 2)->m_bChecked; }));
    chooseFormat("WAV");
    RecordingForm::answer = IDYES;
    {
        FailingSync failing;
        clickOn(item(F::IDC_START));
        ASSERT_TRUE(waitFor([&] { return !form->asked.empty() && !form->IsRunning(); }, 90000));
        pump(300);
    }
    ASSERT_GE(form->asked.size(), 2u);
    const std::string& end = form->asked.back();
    EXPECT_EQ(end.find("1 error(es) ocurrieron. No se pudo escribir el fichero log " + out.path() + "/log.txt"), 0u)
        << end;
    EXPECT_NE(end.find("\nError creando fichero "), std::string::npos) << "the error is not shown: " << end;
}

// A FIFO at the log's name is refused at once, where the open waited for a
// reader for ever and held the run: the tracks are ripped, the end box says
// the log could not be written, and the FIFO stays.
TEST_F(RipFormTest, AFifoAtTheLogsNameLeavesTheRunWithoutItsLogAndSaysSo)
{
    ASSERT_EQ(::mkfifo(out.file("log.txt").c_str(), 0600), 0);
    loadNamedImage();
    clickBox(*chapter(0, 2));
    ASSERT_TRUE(waitFor([&] { return !chapter(0, 2)->m_bChecked; }));
    chooseFormat("WAV");
    RecordingForm::answer = IDOK;
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return !form->asked.empty() && !form->IsRunning(); }, 90000));
    EXPECT_EQ(form->asked, std::vector<std::string>{"Conversión completada\nNo se pudo escribir el fichero log " +
                                                    out.file("log.txt") + "."});
    const std::string folder = out.path() + "/Tone Band/Tone Album/";
    for (const char* track : {"01-Eins.wav", "02-Zwei.wav"})
        EXPECT_GT(ProbeText(folder + track, "stream=sample_rate"), "") << track;
    EXPECT_EQ(std::filesystem::status(out.file("log.txt")).type(), std::filesystem::file_type::fifo);
}

TEST_F(RipFormTest, RipsADvdTitle)
{
    chooseEntry(item(F::IDC_DRIVES), kLongDvdDrive);
    ASSERT_TRUE(waitFor([&] { return form->Tree()->GetPropertyCount() == 1; }, 20000));
    EXPECT_EQ(title(0)->GetSubItem(2)->GetValue(), "en (ac3 2) (0x80)");
    ASSERT_TRUE(chapter(0, 0)->m_bChecked);
    chooseFormat("MP3");
    rip();
    const std::string file = out.file("01-longdvd.mp3");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ProbeText(file, "stream=sample_rate"), "44100");
    EXPECT_NEAR(std::stod(ProbeText(file, "format=duration")), 16.0, 0.2);
    EXPECT_EQ(Tag(file, "title"), "longdvd");
}

TEST_F(RipFormTest, LoadsTheDriveItsListShowsWhenItOpens)
{
    ASSERT_TRUE(waitFor([&] { return form->Tree()->GetPropertyCount() == 2; }, 20000));
    EXPECT_EQ(text(F::IDC_SOURCE), DiscFile("dvd.iso"));
    EXPECT_EQ(form->Drives().GetCurSel(), int(kDvdDrive));
    EXPECT_FALSE(::IsWindowVisible(item(F::IDC_NO_DRIVE)));
}

// A rip whose folders cannot be noted as the run's (no note can be
// written) does not start: it names each file it leaves out and why, and
// makes no folder.
TEST_F(RipFormTest, ARipWhoseFoldersCannotBeNotedNamesWhyAndMakesNone)
{
    RefusedNotes notes;
    notes.Refuse();
    loadNamedImage();
    chooseFormat("WAV");
    const std::string told = startAndHear();
    const std::string folder = out.path() + "/Tone Band/Tone Album/";
    for (const char* file : {"01-Eins.wav", "02-Zwei.wav", "03-Drei.wav"})
        EXPECT_NE(told.find("\nError creando fichero " + folder + file + ". Razón: 0x80070003 ("), std::string::npos)
            << told;
    EXPECT_EQ(told.rfind("No se ha convertido nada:\n", 0), 0u) << told;
    EXPECT_FALSE(form->IsRunning());
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// The program's own DVD holds titles of 4 and 6 seconds: a start says why
// nothing is ripped.
TEST_F(RipFormTest, SaysWhyAShortDvdTitleIsNotRipped)
{
    chooseEntry(item(F::IDC_DRIVES), kDvdDrive);
    ASSERT_TRUE(waitFor([&] { return form->Tree()->GetPropertyCount() == 2; }, 20000));
    const std::string told = startAndHear();
    EXPECT_EQ(told.rfind("No se ha convertido nada:\n01.  (00:00:0", 0), 0u) << told;
    EXPECT_NE(told.find(": dura menos de 15 segundos"), std::string::npos) << told;
    EXPECT_FALSE(form->IsRunning());
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// A disc whose first track holds data loads its audio tracks, named by the
// entry's titles of those tracks, and rips them as they are on the disc.
TEST_F(RipFormTest, RipsTheAudioTracksOfADiscWithADataTrackFirst)
{
    int offsets[] = {36 * 75 + 150, 150, 4 * 75 + 150, 20 * 75 + 150};
    DiscId* disc = discid_new();
    discid_put(disc, 1, 3, offsets);
    const std::string id = discid_get_freedb_id(disc);
    discid_free(disc);
    server.Queue(CddbTestServer::Whole("200 misc " + id + " Mixed / Mode\r\n"));
    server.Queue(CddbTestServer::Whole("210 misc " + id + "\r\n# xmcd\r\n# Track frame offsets:\r\n#  150\r\n#  450\r\n"
                                       "#  1650\r\n# Disc length: 36 seconds\r\n# Submitted via: test 1.0\r\n"
                                       "DISCID=" + id + "\r\nDTITLE=Mixed / Mode\r\nDYEAR=2001\r\nDGENRE=Misc\r\n"
                                       "TTITLE0=Data\r\nTTITLE1=Eins\r\nTTITLE2=Zwei\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\n.\r\n"));
    BoxAnswerer told;
    chooseEntry(item(F::IDC_DRIVES), kMixedDrive);
    ASSERT_TRUE(waitFor([&] { return form->Tree()->GetPropertyCount() == 1 && !form->Sources().IsLookingUp(); },
                        20000)) << told.text;
    EXPECT_EQ(told.text, "") << "the disc loads without a word";
    ASSERT_EQ(title(0)->GetSubItem(4)->GetSubItemsCount(), 2);
    EXPECT_EQ(chapter(0, 0)->GetValue(), "Eins");
    EXPECT_EQ(chapter(0, 1)->GetValue(), "Zwei");
    chooseFormat("WAV");
    rip();
    const std::string bin = ReadAll(fixtures->file("mixed.bin"));
    const std::size_t trackBytes = 16 * 75 * 2352;
    const char* const names[] = {"01-Eins.wav", "02-Zwei.wav"};
    for (std::size_t t = 0; t < 2; ++t) {
        const std::string ours = ReadAll(out.path() + "/Mixed/Mode/" + names[t]);
        ASSERT_EQ(ours.size(), 44 + trackBytes) << names[t];
        EXPECT_TRUE(ours.compare(44, trackBytes, bin, kDataTrackBytes + t * trackBytes, trackBytes) == 0) << names[t];
    }
}

TEST_F(RipFormTest, StartBuildsTasksByTheNamingAndLengthRules)
{
    RecordingForm::engineOn = false;
    // An empty destination is refused.
    form->SetDlgItemText(F::IDC_DESTINATION, "");
    {
        BoxAnswerer told;
        clickOn(item(F::IDC_START));
        ASSERT_TRUE(waitFor([&] { return !told.text.empty(); }));
        EXPECT_EQ(told.text, "Por favor, seleccionar el directorio de destino para el proceso de conversión");
    }
    form->asked.clear();
    form->SetDlgItemText(F::IDC_DESTINATION, out.path().c_str());
    chooseFormat("WAV");
    CConvertInfoOld source("");
    source.sourceKind = SOURCETYPE_AudioCD;
    source.named = 1;
    source.artist = "AC/DC";
    source.album = "../../x";
    source.year = 1999;
    source.comment = "Rock";
    auto addTitle = [&](std::vector<std::pair<double, const char*>> chapters) {
        ConvertTitleInfo t;
        t.streamNames = {"--- (pcm 2)"};
        for (auto [seconds, name] : chapters) {
            t.chapters.push_back({0, int64_t(seconds * kSecond), name});
            t.duration += int64_t(seconds * kSecond);
        }
        t.end = t.duration;
        source.titles.push_back(t);
    };
    addTitle({{14.9, "Short"}, {15.0, "Exact"}, {30.0, "Long"}});
    for (int i = 0; i < 3; ++i)
        addTitle({{20.0, "Same"}});
    form->BuildTree(source);
    form->SendMessage(WM_COMMAND, ID_RIP_SELECT_ALL_TITLES, 0);
    const std::string folder = out.path() + "/AC_DC/.._.._x/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "02-Exact.wav") << "kept";
    const std::string told = startAndHear();
    EXPECT_EQ(told.rfind("Estos elementos marcados no se convierten:\n01.  (00:00:14) Short: dura menos de 15 segundos", 0),
              0u) << told;
    ASSERT_TRUE(waitFor([&] { return form->LastTasks().size() == 5; }));
    const char* const files[] = {"02-Exact(1).wav", "03-Long.wav", "01-Same.wav", "01-Same(2).wav", "01-Same(3).wav"};
    const std::vector<DvdAudioTask> tasks = form->LastTasks();
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].outputFile, folder + files[i]) << i;
        EXPECT_EQ(tasks[i].outputFormat, kOutputFormatWav);
        EXPECT_EQ(tasks[i].sampleRate, 44100) << "WAV starts as a copy of the disc";
        ASSERT_EQ(tasks[i].segments.size(), 1u);
        EXPECT_EQ(tasks[i].segments[0].sourceKind, kAudioCdSegmentSource);
    }
    EXPECT_EQ(tasks[0].segments[0].chapters, std::vector<LONG>{1});
    EXPECT_EQ(tasks[0].segments[0].Duration(), 15 * kSecond);
    EXPECT_EQ(tasks[3].segments[0].title, 2);
    char name[64], value[64];
    const char* const tags[][2] = {{"title", "Exact"}, {"artist", "AC/DC"}, {"album", "../../x"}, {"year", "1999"},
                                   {"comment", "Rock"}};
    DvdAudioTask first = tasks[0];
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(first.tags.GetComment(i, name, sizeof(name), value, sizeof(value)), S_OK);
        EXPECT_EQ(std::string(name), tags[i][0]);
        EXPECT_EQ(std::string(value), tags[i][1]);
    }
    EXPECT_EQ(ReadAll(folder + "02-Exact.wav"), "kept");
    EXPECT_EQ(form->asked.size(), 1u);

    // One file for the whole first title, numbered 01 and named by its title tag.
    CBCGProp* split = title(0)->GetSubItem(1);
    split->SetValue("Por programa");
    form->Tree()->OnPropertyChanged(split);
    EXPECT_TRUE(title(0)->GetSubItem(3)->GetSubItem(0)->IsEnabled());
    EXPECT_FALSE(chapter(0, 1)->IsEnabled());
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return form->LastTasks().size() == 4; }));
    EXPECT_EQ(form->LastTasks()[0].outputFile, folder + "01-cdrom.wav") << "the label of the DVD loaded at the start";
    EXPECT_TRUE(form->LastTasks()[0].segments[0].chapters.empty());
    EXPECT_EQ(form->LastTasks()[0].segments[0].Duration(), int64_t(59.9 * kSecond));

    // A DVD title without a stream id gives no file; with one, the segment carries it.
    source.sourceKind = SOURCETYPE_DVD;
    source.titles.resize(1);
    form->BuildTree(source);
    EXPECT_EQ(startAndHear(), "No se ha convertido nada:\n01.  (00:00:14) Short: no tiene pista de audio\n"
                              "02.  (00:00:15) Exact: no tiene pista de audio\n03.  (00:00:30) Long: no tiene pista de audio");
    EXPECT_TRUE(form->LastTasks().empty());
    source.titles[0].streamNames = {"English (ac3 2)"};
    source.titles[0].streamIds = {0x80};
    form->BuildTree(source);
    startAndHear();
    ASSERT_TRUE(waitFor([&] { return form->LastTasks().size() == 2; }));
    EXPECT_EQ(form->LastTasks()[0].segments[0].audioStreamId, 0x80);
    form->SendMessage(WM_COMMAND, ID_RIP_DESELECT_ALL_TITLES, 0);
    EXPECT_EQ(startAndHear(), "No hay nada marcado para convertir.");
}

TEST_F(RipFormTest, StoppingMidRunLeavesNoEffectAndNoQuestion)
{
    loadNamedImage(kLongCdDrive);
    chooseFormat("OGG");
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return form->IsRunning(); }, 10000));
    EXPECT_EQ(text(F::IDC_START), "&Parar");
    // What describes the run is fixed while it goes: the tree, the format,
    // the quality, the source and the drives; the button stays live to stop.
    const UINT jobControls[] = {F::IDC_TREE, F::IDC_FORMAT, F::IDC_QUALITY, F::IDC_SOURCE, F::IDC_DRIVES};
    for (UINT id : jobControls)
        EXPECT_FALSE(::IsWindowEnabled(item(id))) << id;
    EXPECT_TRUE(::IsWindowEnabled(item(F::IDC_START)));
    // The title menu's select and deselect all, as the form updates them.
    auto titleMenuGreyed = [&] {
        CPopupMenu menu;
        menu.LoadMenu(IDR_RIP_GROUP_MENU);
        menu.UpdateCommands(form->m_hWnd);
        return std::vector<bool>{menu.Items().at(0).grayed, menu.Items().at(1).grayed};
    };
    EXPECT_EQ(titleMenuGreyed(), (std::vector<bool>{true, true}));
    ASSERT_TRUE(waitFor([&] { return text(F::IDC_FILE) != ""; })) << "the first file is under way";
    LOGFONT font{};
    ASSERT_TRUE(GetDefaultGuiLogFont(&font));
    RECT line{};
    ::GetClientRect(item(F::IDC_FILE), &line);
    EXPECT_LE(PixelLayer::MeasureText(text(F::IDC_FILE), font).cx, line.right) << "the line reads whole: "
                                                                               << text(F::IDC_FILE);
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return !form->IsRunning(); }));
    EXPECT_EQ(text(F::IDC_START), "&Convertir");
    for (UINT id : jobControls)
        EXPECT_TRUE(::IsWindowEnabled(item(id))) << id;
    EXPECT_EQ(titleMenuGreyed(), (std::vector<bool>{false, false}));
    BoxAnswerer none;
    pump(1500);
    EXPECT_EQ(none.text, "");
    EXPECT_TRUE(form->asked.empty()) << form->asked.front();
    EXPECT_EQ(text(F::IDC_FILE), "") << "no progress reached the form after the stop";
    EXPECT_FALSE(::IsWindowVisible(item(F::IDC_ELAPSED)));
    // The stopped run leaves no file it had not finished: the next run
    // takes the names of the files not made, and a finished file keeps its
    // own.
    auto names = [&] {
        std::vector<std::string> files;
        for (const DvdAudioTask& task : form->LastTasks())
            files.push_back(std::filesystem::path(task.outputFile).filename().string());
        return files;
    };
    std::vector<std::string> expected = names();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!std::filesystem::exists(form->LastTasks()[i].outputFile))
            continue;
        const std::filesystem::path finished(expected[i]);
        expected[i] = finished.stem().string() + "(1)" + finished.extension().string();
    }
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return form->IsRunning(); }, 10000));
    EXPECT_EQ(names(), expected);
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return !form->IsRunning(); }));
}

// The files in a folder, by name.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A stop after the first file is done and while the second is under way:
// the first stays whole under its name, the second leaves nothing (no file
// under its name, no temporary file), and the log names the second as the
// one left out, and why; its name is free for the next run.
TEST_F(RipFormTest, AStopLeavesOutTheFileUnderWayAndTheLogNamesIt)
{
    loadNamedImage(kShortLongCdDrive);
    chooseFormat("OGG");
    const std::string folder = out.path() + "/Tone Band/Tone Album/";
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder + "01-Eins.ogg"); }, 60000));
    ASSERT_TRUE(form->IsRunning()) << "the second track was done before the stop";
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return !form->IsRunning(); }));
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"01-Eins.ogg"});
    EXPECT_NEAR(std::stod(ProbeText(folder + "01-Eins.ogg", "format=duration")), 16, 0.1);
    EXPECT_EQ(ReadAll(out.file("log.txt")),
              folder + "02-Zwei.ogg: no se ha guardado; la conversión se detuvo antes de terminar este fichero.\r\n");
    EXPECT_TRUE(form->asked.empty()) << form->asked.front();
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return form->IsRunning(); }, 10000));
    ASSERT_EQ(form->LastTasks().size(), 2u);
    EXPECT_EQ(form->LastTasks()[1].outputFile, folder + "02-Zwei.ogg");
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return !form->IsRunning(); }));
}

// A second start before the first run has told the form it began (two quick
// clicks) stops that run from the UI thread while its worker waits for the
// form: the worker lets go of its wait, and the second run rips.
TEST_F(RipFormTest, AStartBeforeTheLastRunBeganStopsItAndRipsAgain)
{
    loadNamedImage();
    clickBox(*chapter(0, 2));
    clickBox(*chapter(0, 1));
    ASSERT_TRUE(waitFor([&] { return !chapter(0, 1)->m_bChecked && !chapter(0, 2)->m_bChecked; }));
    chooseFormat("WAV");
    BoxAnswerer done;
    form->StartOrStop();
    form->StartOrStop();
    ASSERT_TRUE(waitFor([&] { return !done.text.empty(); }, 90000));
    ASSERT_TRUE(waitFor([&] { return !form->IsRunning(); }));
    EXPECT_EQ(form->asked, std::vector<std::string>{"Conversión completada"}) << "the stopped run says nothing";
    int ripped = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out.path() + "/Tone Band/Tone Album"))
        ripped += entry.path().extension() == ".wav" && std::filesystem::file_size(entry.path()) > 44;
    EXPECT_EQ(ripped, 1) << "the second run's file";
}

// The window closed during a run (the program ends), or a termination
// signal: the run stops at once, before the window goes; the files under
// way (the three tracks, encoded side by side) leave nothing, and the log
// names each.
class RipFormEndTest : public RipFormTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RipFormEndTest, StopsTheRunFirst)
{
    const bool signal = GetParam();
    loadNamedImage(kLongCdDrive);
    chooseFormat("OGG");
    const std::string folder = out.path() + "/Tone Band/Tone Album/";
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return form->IsRunning(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return text(F::IDC_FILE) != ""; })) << "the first file is under way";
    BoxAnswerer none;
    if (signal) {
        app.Terminate();
        EXPECT_FALSE(form->IsRunning()) << "the run goes on until the window's end";
    } else {
        app.m_pMainFrame->DestroyWindow();
    }
    pump(1500);
    EXPECT_EQ(none.text, "") << "nothing of the run is shown after the close";
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
    std::string expected;
    for (const char* file : {"01-Eins.ogg", "02-Zwei.ogg", "03-Drei.ogg"})
        expected += folder + file + ": no se ha guardado; la conversión se detuvo al cerrarse su ventana, antes "
                                    "de terminar este fichero.\r\n";
    EXPECT_EQ(ReadAll(out.file("log.txt")), expected);
}

INSTANTIATE_TEST_SUITE_P(CloseAndSignal, RipFormEndTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Termination" : "WindowClosed";
                         });

// Without a drive the form says why its tree is empty; a start does
// nothing and says nothing.
class RipFormWithoutDrivesTest : public RipFormTest {
protected:
    std::string ImageDrives() const override { return "noscan"; }
};

TEST_F(RipFormWithoutDrivesTest, SaysWhyThereIsNothingToRip)
{
    EXPECT_EQ(form->Drives().GetCount(), 0);
    ASSERT_TRUE(::IsWindowVisible(item(F::IDC_NO_DRIVE)));
    EXPECT_FALSE(::IsWindowVisible(form->Tree()->m_hWnd));
    EXPECT_NE(text(F::IDC_NO_DRIVE).find("MELODARA_IMAGE_DRIVES"), std::string::npos);
    RECT client;
    ::GetClientRect(form->m_hWnd, &client);
    ASSERT_TRUE(ScreenShotOfClient(form->m_hWnd, client.right, client.bottom, artifactPath("rip-form-no-drive.png"),
                                   [](const wxImage& image) { return image.IsOk(); })
                    .IsOk());
    clickOn(item(F::IDC_START));
    pump(200);
    EXPECT_TRUE(form->asked.empty());
}

} // namespace

// "Convertir" pressed while the disc's names are still on their way: the
// run starts once they are in, and its files carry them.
TEST_F(RipFormTest, AStartDuringTheLookUpRipsWithTheNamesThatArrive)
{
    const auto gate = queueLateNames("TTITLE0=Eins\r\nTTITLE1=Zwei\r\nTTITLE2=Drei\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\n");
    chooseEntry(item(F::IDC_DRIVES), kCdDrive);
    ASSERT_TRUE(waitFor([&] { return form->Tree()->GetPropertyCount() == 1 && server.Requests().size() == 2; }, 20000));
    ASSERT_TRUE(form->Sources().IsLookingUp());
    chooseFormat("WAV");

    BoxAnswerer done;
    clickOn(item(F::IDC_START));
    pump(300);
    EXPECT_FALSE(form->IsRunning()) << "the run waits for the names";
    *gate = true;
    ASSERT_TRUE(waitFor([&] { return !done.text.empty(); }, 90000));
    ASSERT_TRUE(waitFor([&] { return !form->IsRunning(); }));
    EXPECT_EQ(done.text, "Conversión completada");
    const std::string folder = out.path() + "/Tone Band/Tone Album/";
    for (const char* name : {"01-Eins.wav", "02-Zwei.wav", "03-Drei.wav"})
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
    EXPECT_EQ(chapter(0, 0)->GetValue(), "Eins");
}
