// The visualisation under the task pane: the twenty types over the real
// controls, the window's ticks over a test source, its menu, keys and full
// screen, what it shows inside the main window, and what it shows in the
// program started as users start it while a station plays.
#include "app/Aurivo.h"
#include "app/IRadioForm.h"
#include "app/MainFrame.h"
#include "app/ShellHooks.h"
#include "app/TaskForms.h"
#include "app/WndVisuImpl.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibHttpRadio2.h"
#include "platform/audiocontrols/AudioDisplay2.h"
#include "platform/audiocontrols/AudioVisualization2.h"
#include "platform/audiocontrols/AudioVisualizationEx2.h"
#include "platform/com/Apartment.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/ui/SysColors.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "support/RadioServer.h"
#include "support/RegistryEnv.h"
#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace {

// Tests the visualisation in three layers: the composite of three controls, the child window that
// reads a source on a timer and feeds the active control, and the program with that window under
// its task pane. Most tests replace the radio by a TestSource, whose address travels through the
// window's source callback and comes back in ReadWaveData. A type number selects both a control
// and its mode, and tests follow the samples from the source to the control's state or pixels. The
// last test uses a real station and the window the program installs.
CAudioDisplay2* display2(const NCTAudioVisu& v) { return static_cast<CAudioDisplay2*>(v.Display2()); }
// Gives access to state the COM interface does not offer, such as the channel count and the stored
// samples. The cast is unchecked and relies on the composite having created this class.
CAudioVisualization2* visualization2(const NCTAudioVisu& v)
{
    return static_cast<CAudioVisualization2*>(v.Visualization2());
}

// A sine of about 21 samples a period (2 pi / 0.3). Fed as stereo, neighbouring values belong to
// different channels.
std::vector<short> tone(int count, short value = 1000)
{
    std::vector<short> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<short>(value * std::sin(i * 0.3));
    return out;
}

// What a source gives on each GetWaveData: a result, a format and samples.
struct TestSource {
    HRESULT result = S_OK;
    WORD channels = 2;
    DWORD rate = 44100;
    std::vector<short> samples;
    // Failed reads count as well, so a test can wait on this number to know that the timer ran.
    int reads = 0;
    int lastCount = 0;
    // Plays a long signal on: each read moves on by the samples of a tick.
    bool rolling = false;
    size_t position = 0;
};

// The result is an opaque token and no radio: it may be handed on and compared with null, but not
// used, until ReadWaveData turns it back into a TestSource.
CDSLibHttpRadio2* asSource(TestSource* source)
{
    return reinterpret_cast<CDSLibHttpRadio2*>(source);
}

// The window over test sources (the pointers the callback gives).
struct TestVisuWindow : CWndVisuImpl {
    HRESULT ReadWaveData(CDSLibHttpRadio2* pointer, short* destination, int count, int* delivered,
                         WAVEFORMATEX* format) override
    {
        auto* source = reinterpret_cast<TestSource*>(pointer);
        ++source->reads;
        source->lastCount = count;
        // The format is filled in before the result is looked at, so a failed read delivers a
        // format too. TicksFeedWhatTheSourceGives uses that to show that the window ignores it.
        format->nChannels = source->channels;
        format->nSamplesPerSec = source->rate;
        if (FAILED(source->result))
            return source->result;
        size_t from = source->rolling ? source->position : 0;
        if (source->rolling) {
            // At 44100 Hz in stereo a tick of 80 ms is 44100 * 2 * 80 / 1000 = 7056 samples, an
            // even number, so left and right do not change places.
            source->position += static_cast<size_t>(source->rate) * source->channels * 80 / 1000;
            // Starts again when the next read would run past the end, so a long signal goes on
            // giving full reads.
            if (source->position + count > source->samples.size())
                source->position = 0;
        }
        // The inner minimum keeps the start within the signal, because the subtraction is unsigned
        // and would wrap to a huge number. With 100 samples and 8192 asked for, 100 are copied.
        int n = static_cast<int>(std::min<size_t>(count, source->samples.size() - std::min(from, source->samples.size())));
        std::copy_n(source->samples.begin() + static_cast<long>(from), n, destination);
        *delivered = n;
        return S_OK;
    }
};

struct Composite : NCTAudioVisu {
    // The name is the "Settings" value under which this composite keeps its type, apart from the
    // window's "LastVisualization".
    Composite() : NCTAudioVisu("TestVisualization") {}
};

class Visualisation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        // The controls are COM objects, so COM is started before any are made and ended only after
        // TearDown has destroyed the window that holds them.
        CoInitializeEx(nullptr, 0x2);
        ASSERT_TRUE(host.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, RECT{40, 40, 440, 340}, nullptr, 0));
    }
    void TearDown() override
    {
        if (host.IsWindow())
            host.DestroyWindow();
        CoUninitialize();
    }
    // The control windows' rectangles in the host's coordinates.
    static RECT placeOf(HWND window, HWND parent)
    {
        // The rectangle is read in screen coordinates and mapped as two points, its top left and
        // bottom right corners.
        RECT r;
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    RegistryEnv env;
    CWnd host;
};

} // namespace

TEST_F(Visualisation, EveryTypeShowsOneControlInItsModeOrPreset)
{
    Composite visu;
    ASSERT_EQ(visu.CreateControls(&host, 9999, 42, 43, 44), S_OK);
    const HWND windows[3] = {visu.Display2Window(), visu.Visualization2Window(), visu.VisualizationEx2Window()};
    for (int type = -1; type < 20; ++type) {
        const int previousActive = visu.GetActiveControl();
        visu.SetVisualization(type, true);
        // Types 0 to 4 are modes of the first control, 5 to 10 of the second, and 11 to 19 belong
        // to the third. Type -1 hides the three windows but leaves the active control as it was,
        // which is why the previous one is kept.
        const int active = type == -1 ? previousActive : type <= 4 ? 0 : type <= 10 ? 1 : 2;
        EXPECT_EQ(visu.GetActiveControl(), active) << type;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(::IsWindowVisible(windows[c]) != FALSE, type != -1 && c == active) << type << " " << c;
        LONG mode = -1;
        if (type >= 0 && type <= 4) {
            visu.Display2()->get_Mode(&mode);
            EXPECT_EQ(mode, type);
        } else if (type >= 5 && type <= 10) {
            visu.Visualization2()->get_Mode(&mode);
            // The second control counts its modes from 0, so type 7 is its mode 2.
            EXPECT_EQ(mode, type - 5);
        }
        // The profile returns an unsigned number; the cast brings a stored -1 back.
        EXPECT_EQ(static_cast<int>(GetProfileInt("Settings", "TestVisualization", 99)), type);
        EXPECT_EQ(visu.GetTimerInterval(), type == 0 || type == 1 ? 30u : 80u) << type;
    }
    visu.SetVisualization(20, true);
    visu.SetVisualization(-2, true);
    EXPECT_EQ(visu.GetType(), 19) << "out-of-range types are ignored";

    visu.SetVisualization(13, true);
    // Closing stores -1 but must not lose the type before it: restoring brings 13 back, shows its
    // window and stores it again.
    visu.SetVisualization(-1, true);
    EXPECT_FALSE(::IsWindowVisible(windows[2]));
    visu.RestorePreviousVisualization();
    EXPECT_EQ(visu.GetType(), 13);
    EXPECT_TRUE(::IsWindowVisible(windows[2]));
    EXPECT_EQ(GetProfileInt("Settings", "TestVisualization", 99), 13u);

    EXPECT_EQ(NCTAudioVisu::GetTypeNameId(20), 0u);
    EXPECT_EQ(NCTAudioVisu::GetTypeNameId(-1), 2392u);
    EXPECT_EQ(NCTAudioVisu::GetTypeNameId(0), 2369u);
    EXPECT_EQ(NCTAudioVisu::GetTypeNameId(19), 2386u);
}

namespace {

// What an equaliser's picture shows: how many pixels have the hue of each
// colour of the presets (bands drawn in thin segments or faded blend with
// the black background, which keeps the hue), and how bright its lower rows
// are against the ones above.
struct EqualiserPicture {
    int green = 0, yellow = 0, orange = 0;
    double lowerBrightness = 0; // the mean of rows at 88-95 % of the height
    double upperBrightness = 0; // the mean of rows at 55-75 %
};

// Counts pixels by hue, not by exact colour, and averages the brightness of two bands of rows,
// which tells a faded mirror from bands that stand on the bottom edge.
EqualiserPicture Measure(const wxImage& image)
{
    EqualiserPicture picture;
    // The hue: each channel against the brightest, for pixels not black.
    auto near = [](const unsigned char* p, int r, int g, int b) {
        // Scaling by the brightest channel removes fading: (0, 100, 0) becomes (0, 255, 0), pure
        // green. A brightest channel of 40 or less counts as black. The limit of 70 lets
        // neighbouring hues overlap: (255, 191, 0) is 64 from yellow and 63 from orange and counts
        // as both.
        const int top = std::max({p[0], p[1], p[2]});
        return top > 40 && std::abs(p[0] * 255 / top - r) + std::abs(p[1] * 255 / top - g) +
                                   std::abs(p[2] * 255 / top - b) < 70;
    };
    const int height = image.GetHeight(), width = image.GetWidth();
    double lower = 0, upper = 0;
    int lowerCount = 0, upperCount = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char p[3] = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
            picture.green += near(p, 0, 255, 0);
            picture.yellow += near(p, 255, 255, 0);
            picture.orange += near(p, 255, 128, 0);
            const int brightness = std::max({p[0], p[1], p[2]});
            // In a picture 300 high the lower band is rows 264 to 284 and the upper one rows 165
            // to 224.
            if (y >= height * 88 / 100 && y < height * 95 / 100) {
                lower += brightness;
                ++lowerCount;
            } else if (y >= height * 55 / 100 && y < height * 75 / 100) {
                upper += brightness;
                ++upperCount;
            }
        }
    // The divisor is at least 1, because a very low picture may have no row in a band.
    picture.lowerBrightness = lower / std::max(lowerCount, 1);
    picture.upperBrightness = upper / std::max(upperCount, 1);
    return picture;
}

} // namespace

// The equaliser types as a user sees them over a loud, broad sound on black:
// types 11 to 18 draw their bands in green rising to yellow, type 19 in
// orange rising to yellow (white only at the very top); types 12, 13, 18 and
// 19 mirror the bands, faded, below them.
TEST_F(Visualisation, EachEqualiserTypeDrawsItsColoursAndItsMirror)
{
    Composite visu;
    ASSERT_EQ(visu.CreateControls(&host, 9999, 42, 43, 44), S_OK);
    visu.MoveControls(0, 0, 400, 300);
    // Black behind the bands matters to Measure: blending with it darkens a colour but keeps its
    // hue.
    visu.SetColors1(0, 0, 0);
    std::vector<short> noise(4096);
    // A fixed seed gives the same noise on each run. The unsigned arithmetic wraps by definition,
    // the upper bits are used because the low ones of such a generator repeat quickly, and the
    // result lies between -30000 and 30000.
    unsigned seed = 12345;
    for (short& sample : noise) {
        seed = seed * 1103515245u + 12345u;
        sample = static_cast<short>(static_cast<int>((seed >> 16) % 60001) - 30000);
    }
    for (int type = 11; type <= 19; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        visu.SetVisualization(type, false);
        // Not compared with S_OK: repeating a format gives 1, which is a success as well.
        EXPECT_GE(visu.SetFormat(2, 44100, 1024), 0);
        // The bands move over time, so one buffer is not enough; repeated feeding with short
        // pauses lets them rise and be drawn.
        for (int i = 0; i < 25; ++i) {
            ASSERT_EQ(visu.FeedBuffer(static_cast<int>(noise.size()), noise.data()), S_OK);
            pump(20);
        }
        const std::string name = "equaliser-" + std::to_string(type) + ".png";
        const wxImage shot = ScreenShotOfClient(visu.VisualizationEx2Window(), 400, 300, artifactPath(name.c_str()),
                                                [](const wxImage& image) { return image.IsOk(); });
        ASSERT_TRUE(shot.IsOk());
        const EqualiserPicture picture = Measure(shot);
        const bool warm = type == 19, mirrored = type == 12 || type == 13 || type == 18 || type == 19;
        EXPECT_EQ(picture.green > 500, !warm) << picture.green << " green pixels";
        EXPECT_EQ(picture.orange > 500, warm) << picture.orange << " orange pixels";
        EXPECT_GT(picture.yellow, 100) << "the yellow its bands rise to";
        // Without a mirror the lower rows hold the feet of the bands and are not much darker than
        // the rows above. With one they hold its faded end, below 60 % of the upper brightness.
        EXPECT_EQ(picture.lowerBrightness < 0.6 * picture.upperBrightness, mirrored)
            << "lower rows " << picture.lowerBrightness << ", upper rows " << picture.upperBrightness;
    }
}

TEST_F(Visualisation, FormatsFramesAndColoursReachTheActiveControl)
{
    Composite visu;
    ASSERT_EQ(visu.CreateControls(&host, 9999, 42, 43, 44), S_OK);
    LONG gap = 0, fill = 0;
    visu.Visualization2()->get_BarGap(&gap);
    visu.VisualizationEx2()->get_FillStyle(&fill);
    EXPECT_EQ(gap, 4);
    EXPECT_EQ(fill, 4);

    EXPECT_EQ(visu.SetFormat(1, 22050, 2048), S_OK);
    EXPECT_EQ(visualization2(visu)->Channels(), 1);
    EXPECT_EQ(visu.GetFrameSampleCount(), 2048);
    // Were the next call passed on, the control would be back at one channel. Its staying at two
    // proves that the composite compares with its own record and leaves the control alone.
    visualization2(visu)->SetFormat(48000, 2); // changed behind the composite's back
    EXPECT_EQ(visu.SetFormat(1, 22050, 2048), 1) << "the same format calls nothing";
    EXPECT_EQ(visualization2(visu)->Channels(), 2);
    // A zero in any one of the three values is refused.
    EXPECT_EQ(visu.SetFormat(0, 22050, 2048), E_INVALIDARG);
    EXPECT_EQ(visu.SetFormat(2, 0, 2048), E_INVALIDARG);
    EXPECT_EQ(visu.SetFormat(2, 22050, 0), E_INVALIDARG);

    visu.SetVisualization(2, false);
    EXPECT_EQ(visu.SetFormat(2, 32000, 1024), S_OK);
    EXPECT_EQ(display2(visu)->SampleRate(), 32000);
    EXPECT_EQ(visu.GetFrameSampleCount(), 1024);
    EXPECT_EQ(visu.FeedBuffer(2048, tone(2048).data()), S_OK);
    // Stereo samples alternate, so frame 5 of the second channel is sample 5 * 2 + 1 = 11. The
    // control keeps it as a fraction of 32768.
    EXPECT_FLOAT_EQ(display2(visu)->ChannelSamples(1)[5], tone(2048)[11] / 32768.0f);
    visu.SetVisualization(12, false);
    // The frame size belongs to the composite and survives the change to another control.
    EXPECT_EQ(visu.GetFrameSampleCount(), 1024);

    visu.SetColors1(0x123456, 0xFF000000, 0xFF000000);
    visu.SetColors2(0x111111, 0xFF000000);
    visu.SetColors3(0xFFFFFF, 0x222222);
    visu.SetColors4(0x333333, 0x444444);
    LONG colour = 0;
    // Pairs each getter with the colour it must return, so one loop covers the five.
    const std::pair<HRESULT (IAudioVisualization2::*)(LONG*), LONG> combined[] = {
        {&IAudioVisualization2::get_BackColor, 0x123456}, {&IAudioVisualization2::get_PanelColor, 0x111111},
        {&IAudioVisualization2::get_TraceColor, 0x222222}, {&IAudioVisualization2::get_GridColor, 0x333333},
        {&IAudioVisualization2::get_ScaleColor, 0x444444}};
    for (auto [get, expected] : combined) {
        (visu.Visualization2()->*get)(&colour);
        EXPECT_EQ(colour, expected);
    }
    visu.VisualizationEx2()->get_BackColor(&colour);
    EXPECT_EQ(colour, 0x123456);
    // Type 12 has the third control active, yet the other two hold the new colours as well. A
    // later change of type therefore needs no new colours.
    visu.Display2()->get_PanelColor(&colour);
    EXPECT_EQ(colour, 0x111111);

    visu.SetVisualization(6, false);
    // The arguments are steps and not levels: 5 and -10 leave the levels at -5 and -70.
    visu.AdjustUpperValue(5);
    visu.AdjustLowerValue(-10);
    LONG upper = 0, lower = 0;
    visu.Visualization2()->get_UpperLevel(&upper);
    visu.Visualization2()->get_LowerLevel(&lower);
    EXPECT_EQ(upper, -5);
    EXPECT_EQ(lower, -70);
}

TEST_F(Visualisation, AStoredTypeOutOfRangeLeavesTheControlsAsCreated)
{
    WriteProfileInt("Settings", "TestVisualization", 25);
    Composite visu;
    ASSERT_EQ(visu.CreateControls(&host, 9999, 42, 43, 44), S_OK);
    visu.LoadVisualization(0);
    // Neither the stored 25 nor the 0 passed in is applied. Type 5 on the second control is the
    // state after creation, and as no type was set, no window was hidden either.
    EXPECT_EQ(visu.GetType(), 5);
    EXPECT_EQ(visu.GetActiveControl(), 1);
    for (HWND w : {visu.Display2Window(), visu.Visualization2Window(), visu.VisualizationEx2Window()})
        EXPECT_TRUE(::IsWindowVisible(w)) << "nothing hidden";
}

TEST_F(Visualisation, TicksFeedWhatTheSourceGives)
{
    TestSource source;
    TestSource* current = nullptr;
    TestVisuWindow visu;
    // The callback captures the pointer variable by reference, so assigning it changes what the
    // next tick finds.
    ASSERT_TRUE(visu.Create(&host, RECT{0, 0, 200, 150}, 111, [&] { return asSource(current); }));
    visu.SetVisualization(7, false);
    CAudioVisualization2* control = visualization2(visu);

    // No source: an empty frame.
    visu.FeedBuffer(8192, tone(8192).data());
    visu.OnTick();
    for (float s : control->MixedSamples())
        ASSERT_EQ(s, 0.0f);

    // A source whose buffer has not filled: nothing fed, no format set.
    current = &source;
    // Filled again, this time to show that a failed read leaves the old picture in place.
    visu.FeedBuffer(8192, tone(8192).data());
    source.result = E_FAIL;
    source.channels = 1;
    source.rate = 22050;
    visu.OnTick();
    // The window asks for 4096 samples for each of two channels.
    EXPECT_EQ(source.lastCount, 8192);
    EXPECT_EQ(control->Channels(), 2);
    EXPECT_EQ(control->SampleRate(), 44100);
    EXPECT_NE(control->MixedSamples()[3], 0.0f);

    // Mono, and fewer samples than asked: the rest is silence.
    source.result = S_OK;
    source.samples = std::vector<short>(100, 3000);
    visu.OnTick();
    EXPECT_EQ(control->Channels(), 1);
    EXPECT_EQ(control->SampleRate(), 22050);
    std::vector<float> fed = control->ChannelSamples(0);
    ASSERT_EQ(fed.size(), 4096u);
    // Index 99 is the last sample the source gave. The rest of the 4096 must be cleared, or what
    // an earlier tick left would show behind it.
    EXPECT_FLOAT_EQ(fed[99], 3000 / 32768.0f);
    EXPECT_EQ(fed[100], 0.0f);

    // The equaliser takes 1024 samples a channel.
    visu.SetVisualization(11, false);
    visu.OnTick();
    // 1024 for each of two channels, although the source is mono by now: the request does not
    // follow the source's channel count.
    EXPECT_EQ(source.lastCount, 2048);

    // Type 13 in a narrow window keeps its 360 x 270, centred.
    visu.SetVisualization(13, false);
    // The message is sent by hand with the new size in it. The fixed size is centred by (200 -
    // 360) / 2 = -80 and (150 - 270) / 2 = -60, so the edges lie outside the window.
    visu.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 150));
    RECT r = placeOf(visu.VisualizationEx2Window(), visu.m_hWnd);
    EXPECT_EQ(r.left, -80);
    EXPECT_EQ(r.top, -60);
    EXPECT_EQ(RectWidth(r), 360);
    EXPECT_EQ(RectHeight(r), 270);
    visu.SetVisualization(12, false);
    visu.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 150));
    r = placeOf(visu.VisualizationEx2Window(), visu.m_hWnd);
    EXPECT_EQ(RectWidth(r), 200) << "other types fill the window";

    // Closed: ticks and sizes do nothing.
    visu.Close();
    const int reads = source.reads;
    // The timer message is sent directly, because a closed window may have no timer that would
    // send it.
    visu.SendMessage(WM_TIMER, CWndVisuImpl::kTimerId, 0);
    visu.MoveWindow(0, 0, 300, 100);
    EXPECT_EQ(source.reads, reads);
    EXPECT_EQ(RectWidth(placeOf(visu.VisualizationEx2Window(), visu.m_hWnd)), 200);
}

// Bars and peaks of the combined channels' spectrum, and its needle, all
// down: what the window shows once silence has settled.
bool ShowsSilenceAtRest(const CAudioVisualization2& control)
{
    auto zero = [](float v) { return v == 0.0f; };
    const auto& levels = control.Bars().Levels();
    const auto& peaks = control.Bars().Peaks();
    return !levels.empty() && std::all_of(levels.begin(), levels.end(), zero) &&
           std::all_of(peaks.begin(), peaks.end(), zero) && control.Meter().Position() == 0;
}

TEST_F(Visualisation, TheTimerRestsWhileNothingPlaysAndRunsAgainWhenAStationPlays)
{
    TestSource music{S_OK, 2, 44100, tone(44100 * 2, 20000)};
    // The source moves on at each read, like a station, and does not repeat one buffer.
    music.rolling = true;
    TestSource* current = nullptr;
    TestVisuWindow visu;
    ASSERT_TRUE(visu.Create(&host, RECT{0, 0, 200, 150}, 111, [&] { return asSource(current); }));
    visu.SetVisualization(7, false);
    CAudioVisualization2* control = visualization2(visu);
    ASSERT_TRUE(visu.IsTicking()) << "the window starts its timer";
    EXPECT_TRUE(waitFor([&] { return !visu.IsTicking(); })) << "nothing plays: the timer rests";

    // A station plays: its first stream event wakes the window.
    visu.Wake();
    // Waking asks the callback first, so a call that comes before the source is there has no
    // effect. Whoever starts a station must set the source before waking the window.
    EXPECT_FALSE(visu.IsTicking()) << "woken without a source it rests on";
    current = &music;
    visu.Wake();
    EXPECT_TRUE(visu.IsTicking());
    ASSERT_TRUE(waitFor([&] { return music.reads >= 10; })) << "the timer feeds the window again";
    EXPECT_FALSE(ShowsSilenceAtRest(*control)) << "the tone shows";

    // The station stops: the bars fall back to the bottom, then the timer rests.
    current = nullptr;
    // With the source gone, the ticks that let the bars fall must not read the old one any more.
    const int reads = music.reads;
    // The long limit allows for bars and peaks that fall a little on each tick.
    ASSERT_TRUE(waitFor([&] { return !visu.IsTicking(); }, 20000));
    EXPECT_TRUE(ShowsSilenceAtRest(*control));
    EXPECT_EQ(music.reads, reads);

    // Another type shown while resting is brought to rest too: the combined
    // channels' analog meter had been left where the tone put it.
    visu.FeedBuffer(8192, tone(8192, 20000).data());
    visu.SetVisualization(13, false);
    visu.SendMessage(WM_COMMAND, CWndVisuImpl::ID_VISU_TYPE0 + 5);
    EXPECT_TRUE(visu.IsTicking());
    EXPECT_TRUE(waitFor([&] { return !visu.IsTicking(); }, 20000));
    EXPECT_TRUE(ShowsSilenceAtRest(*control));

    // A closed visualisation is not woken.
    visu.SendMessage(WM_COMMAND, CWndVisuImpl::ID_VISU_CLOSE);
    current = &music;
    // A source is present this time, so it is the closed state alone that keeps the timer still.
    visu.Wake();
    EXPECT_FALSE(visu.IsTicking());
}

// The separate channels' second lane, which a mono station leaves as the
// stereo one before it put it, is not waited for.
TEST_F(Visualisation, AMonoStationAfterAStereoOneComesToRestToo)
{
    TestSource stereo{S_OK, 2, 44100, tone(8192, 20000)};
    TestSource mono{S_OK, 1, 44100, tone(8192, 20000)};
    TestSource* current = &stereo;
    TestVisuWindow visu;
    ASSERT_TRUE(visu.Create(&host, RECT{0, 0, 200, 150}, 111, [&] { return asSource(current); }));
    visu.SetVisualization(2, false);
    ASSERT_TRUE(waitFor([&] { return stereo.reads >= 3; }));
    // Changed directly, without a pause in between: a silent phase would bring the second lane
    // down by itself and hide the case.
    current = &mono;
    ASSERT_TRUE(waitFor([&] { return mono.reads >= 3; }));
    current = nullptr;
    EXPECT_TRUE(waitFor([&] { return !visu.IsTicking(); }, 20000));
}

TEST_F(Visualisation, WithoutACallbackTheTestSignalPlays)
{
    TestVisuWindow visu;
    // An empty callback differs from one that returns null: the latter means silence, this one
    // turns on the built-in signal.
    ASSERT_TRUE(visu.Create(&host, RECT{0, 0, 200, 150}, 111, {}));
    visu.OnTick();
    std::vector<float> left = visualization2(visu)->ChannelSamples(0);
    ASSERT_EQ(left.size(), 4096u);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.9f);
}

TEST_F(Visualisation, FullScreenComesAndGoesWithEscapeAndAClick)
{
    // A silent source, unlike none, still delivers samples, so the window has something to feed
    // throughout the test.
    TestSource silent{S_OK, 2, 44100, std::vector<short>(8192, 0)};
    TestVisuWindow visu;
    ASSERT_TRUE(visu.Create(&host, RECT{10, 20, 210, 170}, 111, [&] { return asSource(&silent); }));
    visu.SetVisualization(19, true);
    pump(100);

    // Full screen takes the window out of its parent and makes it top-level. The checks wait until
    // it is really displayed, because the simulated keys and clicks that follow go to what is on
    // the screen.
    auto enter = [&] {
        visu.SendMessage(WM_COMMAND, CWndVisuImpl::ID_VISU_FULLSCREEN);
        ASSERT_TRUE(visu.IsFullScreen());
        EXPECT_EQ(visu.GetParent(), nullptr);
        RECT r;
        visu.GetWindowRect(&r);
        EXPECT_EQ(RectWidth(r), GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(RectWidth(placeOf(visu.VisualizationEx2Window(), visu.m_hWnd)), RectWidth(r))
            << "full screen, the equaliser fills it";
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(visu.m_hWnd)->IsShownOnScreen(); }));
        pump(150);
    };
    // The window must return to the same parent, position and width it had before, not just leave
    // full screen.
    auto back = [&] {
        EXPECT_FALSE(visu.IsFullScreen());
        EXPECT_EQ(visu.GetParent(), &host);
        RECT r = placeOf(visu.m_hWnd, host.m_hWnd);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(RectWidth(r), 200);
    };

    enter();
    WxWidgetOf(visu.m_hWnd)->SetFocus();
    pump(60);
    // Space moves on to the next type, and after 19, the last one, it comes round to 0.
    pressKey(WXK_SPACE);
    EXPECT_TRUE(waitFor([&] { return visu.GetType() == 0; }));
    EXPECT_EQ(GetProfileInt("Settings", "LastVisualization", 99), 0u);
    pressKey(WXK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return !visu.IsFullScreen(); }));
    back();

    enter();
    // The click goes to the control's window, which covers the visualisation, so the control has
    // to pass it on. Type 0 is showing, hence the first control.
    clickOn(visu.Display2Window());
    EXPECT_TRUE(waitFor([&] { return !visu.IsFullScreen(); }));
    back();
}

namespace {

// The radio form's seat: it hands the window its source.
struct SourceRadio : CIRadioForm {
    explicit SourceRadio(CDSLibHttpRadio2* source) : source(source) {}
    int OnIdle() override { return 1; }
    HRESULT OpenStationFile(const std::string&) override { return S_OK; }
    void ToggleRecording() override {}
    void OnStop() override {}
    CDSLibHttpRadio2* GetVisualizationSource() override { return source; }
    // As the radio form does on its station's first stream event.
    void Plays(CDSLibHttpRadio2* playing)
    {
        // The order matters: a window woken while the source is still null goes on resting.
        source = playing;
        WakeVisualization();
    }
    CDSLibHttpRadio2* source;
};

struct QuietApp : CAurivoApp {
    // A real question would open a modal box during start-up and block the test.
    int AskUser(UINT, UINT) override { return IDNO; }
};

class VisualisationInTheMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        ClearTaskForms();
        // The main window then holds a TestVisuWindow, the class that can read a TestSource. It
        // has to be set before InitInstance.
        GetShellHooks().makeVisualization = [] { return std::make_unique<TestVisuWindow>(); };
        CoInitializeEx(nullptr, 0x2); // as the application base does before InitInstance
    }
    void TearDown() override
    {
        ClearTaskForms();
        GetShellHooks() = ShellHooks{};
        CoUninitialize();
    }
    static void closeApp(QuietApp& app)
    {
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
    }
    static CWndVisuImpl* visuOf(QuietApp& app)
    {
        // The cast holds because the window comes from the hook these tests set.
        return static_cast<CWndVisuImpl*>(app.m_pMainFrame->GetTasksPaneView()->GetVisualization());
    }
    RegistryEnv env;
};

} // namespace

TEST_F(VisualisationInTheMainWindow, TheMenuPicksATypeThatOutlivesTheProgram)
{
    {
        // The first app lives in a block of its own, so it is gone before the second one starts.
        // Only the profile can carry the type across.
        QuietApp app;
        ASSERT_TRUE(app.InitInstance());
        CWndVisuImpl* visu = visuOf(app);
        ASSERT_NE(visu, nullptr);
        EXPECT_EQ(visu->GetType(), 0) << "a first start shows type 0";
        EXPECT_EQ(CWndVisuImpl::MenuCommands().size(), 24u);
        // Every type's name is a group and a mode, each said once.
        for (int type = 0; type < NCTAudioVisu::kTypeCount; ++type) {
            const std::string name = LoadStringResource(NCTAudioVisu::GetTypeNameId(type));
            const size_t dash = name.find(" - ");
            EXPECT_TRUE(dash != std::string::npos && name.find(" - ", dash + 1) == std::string::npos) << name;
        }
        // Both start as the opposite of what is expected, so a menu that never opened fails the
        // test.
        bool fullScreenChecked = true, zeroChecked = false;
        wxUIActionSimulator sim;
        // The popup menu runs its own event loop, so keys sent after the right click would come
        // too late. The open event is where they can be queued for the menu.
        WxWidgetOf(visu->m_hWnd)->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
            e.Skip();
            wxMenu* menu = e.GetMenu();
            // Queued so that the menu is really up when the keys come. The menu pointer is copied,
            // because the handler's local variable is gone by then.
            wxTheApp->CallAfter([&, menu] {
                auto checked = [menu](size_t at) {
                    wxMenuItem* item = menu->FindItemByPosition(at);
                    return item->IsCheckable() && item->IsChecked();
                };
                fullScreenChecked = checked(0);
                zeroChecked = checked(2);
                // Past "Pantalla Completa" and types 0 to 6: type 7.
                for (int i = 0; i < 9; ++i)
                    sim.Char(WXK_DOWN);
                // Nine steps down: the first lands on the full screen entry, the next seven on
                // types 0 to 6, the last on type 7. The separator takes no step.
                sim.Char(WXK_RETURN);
            });
        });
        wxWindow* widget = WxWidgetOf(visu->Display2Window());
        wxGetTopLevelParent(widget)->Raise();
        pump(100);
        sim.MouseMove(widget->ClientToScreen(wxPoint(widget->GetClientSize().x / 2, widget->GetClientSize().y / 2)));
        pump(60);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(waitFor([&] { return visu->GetType() == 7; }));
        EXPECT_FALSE(fullScreenChecked);
        EXPECT_TRUE(zeroChecked);
        EXPECT_TRUE(::IsWindowVisible(visu->Visualization2Window()));
        closeApp(app);
    }
    QuietApp again;
    ASSERT_TRUE(again.InitInstance());
    EXPECT_EQ(visuOf(again)->GetType(), 7);
    closeApp(again);
}

namespace {

// sox's music: three chords of three voices over a little pink noise,
// stereo, 16 bits, 44.1 kHz.
std::vector<short> musicLikeSignal(const TempDir& dir)
{
    const std::string path = dir.file("chords.wav");
    const std::string command =
        "sox -n -r 44100 -c 2 -b 16 '" + path +
        "' synth 2 pluck C4 pluck E4 pluck G4 pinknoise remix 1,2,3,4v0.1 1,2,3,4v0.1 norm -3 : "
        "synth 2 pluck F3 pluck A4 pluck C5 pinknoise remix 1,2,3,4v0.1 1,2,3,4v0.1 norm -3 : "
        "synth 2 pluck G3 pluck B4 pluck D5 pinknoise remix 1,2,3,4v0.1 1,2,3,4v0.1 norm -3 2>/dev/null";
    // An empty result is the sign of failure; the caller checks the length before using the
    // signal.
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> samples;
    // Skips the 44 bytes of the WAV header; each sample takes two bytes.
    if (bytes.size() > 44)
        samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

} // namespace

TEST_F(VisualisationInTheMainWindow, ScreenShotOfSeveralTypes)
{
    TempDir dir;
    TestSource music;
    music.samples = musicLikeSignal(dir);
    // At least one second of stereo, far more than one read takes.
    ASSERT_GT(music.samples.size(), 44100u * 2) << "sox made no signal";
    music.rolling = true;
    RegisterDialogTemplate(DialogTemplate{IDD_IRADIO_FORM, WS_CHILD, 0, 0, 300, 200, "",
                                          {{IDC_FORM_TITLE, "Static", "Radio", 0, 150, 6, 140, 12}}});
    RegisterTaskForm(TASK_RADIO, [&] { return std::make_unique<SourceRadio>(asSource(&music)); });
    QuietApp app;
    ASSERT_TRUE(app.InitInstance());
    CWndVisuImpl* visu = visuOf(app);
    ASSERT_NE(visu, nullptr);
    RECT client;
    app.m_pMainFrame->GetClientRect(&client);
    const int width = client.right, height = client.bottom;
    const int types[] = {2, 7, 1, 13};
    // A sheet of two by two pictures: i % 2 gives the column and i / 2 the row, so the fourth goes
    // to the lower right.
    wxImage sheet(width * 2, height * 2);
    for (int i = 0; i < 4; ++i) {
        visu->SendMessage(WM_COMMAND, CWndVisuImpl::ID_VISU_TYPE0 + types[i]);
        // Counted from the change of type, so the twelve reads were all drawn by the new one.
        const int before = music.reads;
        ASSERT_TRUE(waitFor([&] { return music.reads >= before + 12; }, 8000)) << "the timer feeds the window";
        wxImage shot = ScreenShotOfClient(app.m_pMainFrame->m_hWnd, width, height,
                                          artifactPath("visualisation-part.png"),
                                          [](const wxImage& image) { return image.IsOk(); });
        ASSERT_TRUE(shot.IsOk());
        sheet.Paste(shot, (i % 2) * width, (i / 2) * height);
    }
    ASSERT_TRUE(sheet.SaveFile(artifactPath("visualisation.png"), wxBITMAP_TYPE_PNG));
    std::remove(artifactPath("visualisation-part.png").c_str());
    closeApp(app);
}

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied at once, because setenv may invalidate the pointer getenv gave.
        // A variable that was absent stays an empty optional and is removed again later, which is
        // not the same as setting it to an empty text.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The pixels of the two pictures that differ.
int DifferentPixels(const wxImage& a, const wxImage& b)
{
    // Compares only the area the two pictures share; a difference in size alone is not counted.
    int n = 0;
    for (int y = 0; y < std::min(a.GetHeight(), b.GetHeight()); ++y)
        for (int x = 0; x < std::min(a.GetWidth(), b.GetWidth()); ++x)
            n += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                 a.GetBlue(x, y) != b.GetBlue(x, y);
    return n;
}

// The pixels unlike the first one.
int PixelsUnlikeTheCorner(const wxImage& image)
{
    // Paints a picture of the same size in the colour of the top left pixel, taken as the
    // background, and counts what differs from it.
    wxImage corner(image.GetWidth(), image.GetHeight());
    corner.SetRGB(wxRect(0, 0, image.GetWidth(), image.GetHeight()), image.GetRed(0, 0), image.GetGreen(0, 0),
                  image.GetBlue(0, 0));
    return DifferentPixels(image, corner);
}

} // namespace

// The program's own start-up (the application base, then the instance, as
// the executable runs them) with the visualisation window the program
// installs, fed by a station of icecast2 playing into the sound server.
TEST(VisualisationOfTheProgram, DrawsUnderTheTaskPaneWhileAStationPlays)
{
    if (!RadioServer::Available())
        GTEST_SKIP() << "icecast2, ffmpeg or curl is missing";
    RegistryEnv env;
    // These come after env, so they are restored before its folder goes.
    ScopedVariable runtime("XDG_RUNTIME_DIR", env.Dir().file(""));
    ScopedVariable data("XDG_DATA_HOME", env.Dir().file("data"));
    ScopedVariable state("XDG_STATE_HOME", env.Dir().file("state"));
    const char* build = std::getenv("MELODARA_BUILD_DIR");
    CDSLibFiltersManager::SetProgramFolder(std::string(build ? build : "..") + "/app");
    RadioServer server;
    ASSERT_TRUE(server.Started());
    // A source that came before the server listened is started again.
    bool live = false;
    for (int attempt = 0; attempt < 3 && !live; ++attempt) {
        server.StartTone("/live.mp3", 300, 600);
        live = waitFor([&] { return server.MountLive("/live.mp3"); }, 10000);
    }
    ASSERT_TRUE(live);

    ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
    // No splash and no first-run question during the start-up; the stored visualisation gives the
    // bars of type 2.
    WriteProfileInt("Settings", "Splash", 0);
    WriteProfileInt("Settings", "FirstTimeRun", 0);
    WriteProfileInt("Settings", "LastVisualization", 2);
    ClearTaskForms();
    RegisterDialogTemplate(DialogTemplate{IDD_IRADIO_FORM, WS_CHILD, 0, 0, 300, 200, "",
                                          {{IDC_FORM_TITLE, "Static", "Radio", 0, 150, 6, 140, 12}}});
    // The form starts without a source, as the radio is made later; Plays hands it over.
    RegisterTaskForm(TASK_RADIO, [] { return std::make_unique<SourceRadio>(nullptr); });
    InstallVisualisationWindow();

    QuietApp app;
    app.m_argv = {"melodara"};
    ASSERT_TRUE(app.InitApplication());
    ASSERT_TRUE(app.InitInstance());
    // Made once the window stands, as the radio makes its players: a media
    // object on this thread must not be what starts its apartment.
    HRESULT created = E_FAIL;
    CDSLibHttpRadio2 radio(&created);
    ASSERT_EQ(created, S_OK);
    // The radio is the window's source before it plays anything, so the next picture shows the
    // window at rest and serves as the one to compare with.
    static_cast<SourceRadio*>(CIRadioForm::GetInstance())->Plays(&radio);
    auto* visu = static_cast<CWndVisuImpl*>(app.m_pMainFrame->GetTasksPaneView()->GetVisualization());
    ASSERT_NE(visu, nullptr);
    EXPECT_EQ(visu->GetType(), 2);
    RECT client;
    visu->GetClientRect(&client);
    auto shot = [&](const char* name) {
        return ScreenShotOfClient(visu->m_hWnd, client.right, client.bottom, artifactPath(name),
                                  [](const wxImage& image) { return image.IsOk(); });
    };
    const wxImage silent = shot("visualisation-silent.png");
    ASSERT_TRUE(silent.IsOk());

    ASSERT_EQ(radio.SetUrl(server.Url("/live.mp3").c_str()), S_OK);
    ASSERT_EQ(radio.Play(), S_OK);
    // Network and decoder need time. Samples that really arrive are the proof of playing, as Play
    // returning S_OK does not mean that any are there yet.
    ASSERT_TRUE(waitFor(
        [&] {
            short samples[64];
            int count = 0;
            WAVEFORMATEX format{};
            return radio.GetWaveData(samples, 64, &count, &format) == S_OK && count > 0;
        },
        20000))
        << "the station plays";
    pump(1500); // a second and a half of ticks
    const wxImage playing = shot("visualisation-playing.png");
    ASSERT_TRUE(playing.IsOk());
    // The limit is 2 % of the pixels: 600 in a window of 200 x 150.
    const int area = client.right * client.bottom;
    EXPECT_GT(PixelsUnlikeTheCorner(playing), area / 50) << "the tone shows as bars";
    // Needed beside the check before it, which a scale or a grid could meet without any sound.
    EXPECT_GT(DifferentPixels(silent, playing), area / 50) << "the bars came with the sound";

    // The form and the window hold a plain pointer to this local radio, so the window is destroyed
    // here, before the radio leaves its scope.
    radio.StopPlayback();
    radio.Disconnect();
    app.m_pMainFrame->DestroyWindow();
    app.ExitInstance();
    ClearTaskForms();
    GetShellHooks() = ShellHooks{};
}
