// The visualisation controls as the program meets them: made by class id,
// their methods at fixed places of the table, their events, and what they
// draw from real signals.
#include "platform/audiocontrols/AudioDisplay2.h"
#include "platform/audiocontrols/AudioVisualization2.h"
#include "platform/audiocontrols/AudioVisualizationEx2.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/StandaloneObject.h"
#include "platform/ui/Input.h"
#include "support/MethodSlot.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Interleaved 16-bit frames: a sine, or a square wave at full scale.
std::vector<short> signal(double hz, int frames, int channels, bool square = false, double amplitude = 0.5)
{
    std::vector<short> out;
    for (int i = 0; i < frames; ++i) {
        // The rate is fixed at 44100 Hz, so hz is only right for controls set to that rate.
        double s = std::sin(2 * M_PI * hz * i / 44100.0);
        // The square wave ignores amplitude and starts high, since sin(0) = 0 counts as positive.
        // The default sine peaks at about 16384, half of full scale.
        short v = square ? (s >= 0 ? 32767 : -32768) : static_cast<short>(std::lround(s * amplitude * 32767));
        // Each channel gets the same value, so separate lanes or meters must show the same result.
        for (int c = 0; c < channels; ++c)
            out.push_back(v);
    }
    return out;
}

// A template because the three controls share no interface that declares SetFrame.
template <class Control>
HRESULT feed(Control& control, const std::vector<short>& samples)
{
    // The bound counts single samples, not frames: 4096 stereo frames make 8192 elements, starting
    // at index 0.
    SAFEARRAYBOUND bound{static_cast<ULONG>(samples.size()), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
    std::copy(samples.begin(), samples.end(), static_cast<short*>(array->pvData));
    HRESULT hr = control.SetFrame(&array);
    // The array is gone when feed returns, so whatever a test reads later comes from the control's
    // own state.
    SafeArrayDestroy(array);
    return hr;
}

// Index of the highest level. The lowest index wins a tie, and an empty vector gives 0.
int loudest(const std::vector<float>& levels)
{
    return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

// An event sink that notes the id and argument count of each call it receives. The name and type
// lookups answer E_NOTIMPL; events arrive through Invoke by number.
struct Events : CStandaloneObject<IDispatch> {
    Events() : CStandaloneObject<IDispatch>(DIID_IAudioVisualization2Events) {}
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) override
    {
        calls.emplace_back(id, params->cArgs);
        return S_OK;
    }
    std::vector<std::pair<DISPID, UINT>> calls;
};

// Every pixel of the image has the colour.
bool allPixels(const wxImage& image, COLORREF colour)
{
    const unsigned char* p = image.GetData();
    // A COLORREF keeps red in its lowest byte while wxImage stores red, green, blue: 0x302010 has
    // to match the bytes 10 20 30. An image without pixels passes.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
        if (p[0] != (colour & 0xFF) || p[1] != ((colour >> 8) & 0xFF) || p[2] != ((colour >> 16) & 0xFF))
            return false;
    return true;
}

} // namespace

TEST(AudioControls, MethodsKeepTheirPlacesInTheTables)
{
    // Slots count from 0 and include the three methods of IUnknown and four of IDispatch, so an
    // interface's own methods begin at 7. Callers built against the table reach a method by its
    // slot, so adding or moving one in the middle would make them call another.
    EXPECT_EQ(slotOf(&IAudioDisplay2::SetFrame), 8u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_Mode), 13u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_BackColor), 15u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_TraceColor), 19u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_PanelColor), 21u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_GridColor), 23u);
    // The getter sits directly before its setter, here 26 and 27.
    EXPECT_EQ(slotOf(&IAudioDisplay2::get_SamplesPerFrame), 26u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_SamplesPerFrame), 27u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_Channels), 33u);
    EXPECT_EQ(slotOf(&IAudioDisplay2::put_SampleRate), 35u);

    EXPECT_EQ(slotOf(&IAudioVisualization2::SetFormat), 8u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::SetFrame), 9u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_BackColor), 12u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_PanelColor), 14u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_TraceColor), 18u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_GridColor), 20u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_ScaleColor), 22u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_Mode), 26u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_ShowScale), 30u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_ShowGrid), 32u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::get_SamplesPerFrame), 38u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_SamplesPerFrame), 39u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::get_UpperLevel), 40u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_LowerLevel), 43u);
    EXPECT_EQ(slotOf(&IAudioVisualization2::put_BarGap), 46u);

    // SetFrame and SetFormat stand the other way round than in IAudioVisualization2, where
    // SetFormat is 8 and SetFrame 9.
    EXPECT_EQ(slotOf(&IAudioVisualizationEx2::SetFrame), 8u);
    EXPECT_EQ(slotOf(&IAudioVisualizationEx2::SetFormat), 9u);
    EXPECT_EQ(slotOf(&IAudioVisualizationEx2::put_BackColor), 12u);
    // These setters share one signature, which lets a single table of member pointers hold them.
    const std::pair<HRESULT (IAudioVisualizationEx2::*)(LONG), size_t> presets[] = {
        {&IAudioVisualizationEx2::put_LowColor, 18}, {&IAudioVisualizationEx2::put_MidColor, 20},
        {&IAudioVisualizationEx2::put_HighColor, 22}, {&IAudioVisualizationEx2::put_PeakHold, 30},
        {&IAudioVisualizationEx2::put_PeakFall, 32}, {&IAudioVisualizationEx2::put_PeakHeight, 34},
        {&IAudioVisualizationEx2::put_ShowPeaks, 36}, {&IAudioVisualizationEx2::put_BandCount, 38},
        {&IAudioVisualizationEx2::put_Smoothing, 40}, {&IAudioVisualizationEx2::put_Range, 42},
        {&IAudioVisualizationEx2::put_BandGap, 44}, {&IAudioVisualizationEx2::put_Reflection, 46},
        {&IAudioVisualizationEx2::put_LogScale, 48}, {&IAudioVisualizationEx2::put_FillStyle, 56},
        {&IAudioVisualizationEx2::put_RoundTops, 58}, {&IAudioVisualizationEx2::put_Segments, 60}};
    for (auto [method, slot] : presets)
        EXPECT_EQ(slotOf(method), slot);
}

TEST(AudioControls, MadeByClassIdWithAWindowOfTheirOwn)
{
    CoInitializeEx(nullptr, 0x2);
    // Registration has to come before CoCreateInstance, which finds the classes by id.
    RegisterAudioControls();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    const std::pair<CLSID, IID> classes[] = {{CLSID_AudioDisplay2, IID_IAudioDisplay2},
                                             {CLSID_AudioVisualization2, IID_IAudioVisualization2},
                                             {CLSID_AudioVisualizationEx2, IID_IAudioVisualizationEx2},
                                             {CLSID_AudioEditor2, IID_IAudioEditor2}};
    for (auto [clsid, iid] : classes) {
        // Declared inside the loop, so each control is released before CoUninitialize.
        ComPtr<IDispatch> control;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, control.PutVoid()), S_OK);
        // Starts at 1 so that the 0 below proves the method wrote it.
        UINT count = 1;
        EXPECT_EQ(control->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 0u);
        ComPtr<IAudioControlWindow> site;
        ASSERT_EQ(control.As(IID_IAudioControlWindow, site), S_OK);
        HWND window = nullptr;
        RECT at{10, 20, 110, 70};
        ASSERT_EQ(site->CreateControlWindow(parent.m_hWnd, &at, 42, WS_CHILD | WS_VISIBLE, &window), S_OK);
        EXPECT_EQ(::GetParent(window), parent.m_hWnd);
        EXPECT_EQ(::GetDlgCtrlID(window), 42);
        // A control has one window; a second request is refused even with another id.
        EXPECT_EQ(site->CreateControlWindow(parent.m_hWnd, &at, 43, WS_CHILD, &window), E_UNEXPECTED);
    }
    CoUninitialize();
}

TEST(AudioControls, ZeroFormatsAreRefusedAndShortFramesPadded)
{
    auto* display = new CAudioDisplay2;
    EXPECT_EQ(display->put_Channels(0), E_INVALIDARG);
    EXPECT_EQ(display->put_SampleRate(0), E_INVALIDARG);
    EXPECT_EQ(display->put_SamplesPerFrame(0), E_INVALIDARG);
    // The refused zero must leave the default of 2 in place. Starting from 0 shows that the getter
    // wrote the value.
    LONG channels = 0;
    display->get_Channels(&channels);
    EXPECT_EQ(channels, 2);
    // The frame size counts samples per channel, so a full stereo frame would be 16 values.
    EXPECT_EQ(display->put_SamplesPerFrame(8), S_OK);
    // Four values are two stereo frames: channel 1 receives 200 and 400, and its places 2 to 7 are
    // filled with zeros.
    EXPECT_EQ(feed(*display, {100, 200, 300, 400}), S_OK);
    EXPECT_EQ(display->ChannelSamples(1).size(), 8u);
    // Samples are scaled by 1/32768, so 400 becomes about 0.0122.
    EXPECT_FLOAT_EQ(display->ChannelSamples(1)[1], 400 / 32768.0f);
    EXPECT_EQ(display->ChannelSamples(1)[7], 0.0f) << "the rest of the frame is silence";
    EXPECT_EQ(display->SetFrame(nullptr), S_OK) << "no frame is silence";
    display->Release();

    auto* combined = new CAudioVisualization2;
    EXPECT_EQ(combined->SetFormat(44100, 0), E_INVALIDARG);
    EXPECT_EQ(combined->SetFormat(0, 2), E_INVALIDARG);
    EXPECT_EQ(combined->SetFormat(22050, 1), S_OK);
    EXPECT_EQ(combined->SampleRate(), 22050);
    combined->Release();
}

// A sine peaks in the band that holds its frequency, in every spectrum.
TEST(AudioControls, SpectraPeakInTheBandOfTheTone)
{
    for (double hz : {1000.0, 5000.0}) {
        auto* display = new CAudioDisplay2;
        display->put_Mode(2);
        feed(*display, signal(hz, 4096, 2));
        // The expected band comes from the control's own analyser, so the test ties the bars to
        // that mapping without fixing band numbers that depend on the band count.
        for (int lane = 0; lane < 2; ++lane)
            EXPECT_EQ(loudest(display->Bars(lane).Levels()),
                      display->Analyser(lane).BandOf(hz, display->BandCount(), true)) << hz;
        display->Release();

        for (LONG mode : {1, 2}) {
            auto* combined = new CAudioVisualization2;
            combined->put_Mode(mode);
            feed(*combined, signal(hz, 4096, 2));
            EXPECT_EQ(loudest(combined->Bars().Levels()),
                      combined->Analyser().BandOf(hz, combined->BandCount(), combined->LogScale())) << hz << " " << mode;
            combined->Release();
        }

        for (LONG bands : {54, 350}) {
            auto* equaliser = new CAudioVisualizationEx2;
            equaliser->put_BandCount(bands);
            // Switched on to match the true passed to BandOf below; with different scales the two
            // would name different bands.
            equaliser->put_LogScale(1);
            feed(*equaliser, signal(hz, 1024, 2));
            // A reference into the control, so it must not be used after Release.
            const std::vector<float>& levels = equaliser->Bars().Levels();
            EXPECT_EQ(loudest(levels), equaliser->Analyser().BandOf(hz, bands, true)) << hz << " " << bands;
            // The tone is at half of full scale and still has to fill more than 0.8 of the bar's
            // range.
            EXPECT_GT(levels[loudest(levels)], 0.8f);
            equaliser->Release();
        }
    }
}

TEST(AudioControls, SilenceDrawsNoBars)
{
    auto* equaliser = new CAudioVisualizationEx2;
    equaliser->put_BackColor(0x302010);
    feed(*equaliser, std::vector<short>(2048, 0));
    EXPECT_TRUE(allPixels(equaliser->Render(200, 120), 0x302010));
    feed(*equaliser, signal(1000, 1024, 2));
    // The counterpart to the check above: a control that never drew anything would pass that one
    // alone.
    EXPECT_FALSE(allPixels(equaliser->Render(200, 120), 0x302010));
    equaliser->Release();

    auto* display = new CAudioDisplay2;
    display->put_BackColor(0x302010);
    display->put_Mode(3);
    feed(*display, std::vector<short>(8192, 0));
    // With a height of 120 the two lanes meet at row 60. Rows 59 and 60 are painted over with the
    // background before the comparison, given as red, green and blue.
    wxImage image = display->Render(200, 120);
    // Only the line between the two lanes.
    image.SetRGB(wxRect(0, 59, 200, 2), 0x10, 0x20, 0x30);
    EXPECT_TRUE(allPixels(image, 0x302010));
    display->Release();
}

TEST(AudioControls, FullScaleSquareWaveReachesTheTopOfTheMetersInside)
{
    auto* display = new CAudioDisplay2;
    display->put_Mode(1);
    feed(*display, signal(440, 4096, 2, true));
    auto* combined = new CAudioVisualization2;
    feed(*combined, signal(440, 4096, 2, true));
    EXPECT_DOUBLE_EQ(display->Meter(0).Position(), 1.0);
    EXPECT_DOUBLE_EQ(display->Meter(1).Position(), 1.0);
    EXPECT_DOUBLE_EQ(combined->Meter().Position(), 1.0);
    // Wide, tall and ordinary shapes. At both ends of the scale the tip has to stay inside; x = w
    // or y = h is already outside.
    for (auto [w, h] : {std::pair{100, 75}, {360, 270}, {640, 120}, {40, 300}}) {
        double x, y;
        CAnalogMeter::NeedleTip(0, 0, w, h, 1.0, &x, &y);
        EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << w << "x" << h;
        CAnalogMeter::NeedleTip(0, 0, w, h, 0.0, &x, &y);
        EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << w << "x" << h;
    }
    // Quiet again: the needle falls back, not at once.
    feed(*combined, std::vector<short>(8192, 0));
    // The silent frame holds 4096 stereo frames, about 93 ms at 44100 Hz, too short for the needle
    // to drop below half.
    EXPECT_GT(combined->Meter().Position(), 0.5);
    combined->Release();
    display->Release();
}

TEST(AudioControls, CombinedVisualisationTellsItsSinks)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    // Adopt takes over the reference that new created, so the pointer's destructor is the matching
    // release.
    ComPtr<CAudioVisualization2> control = ComPtr<CAudioVisualization2>::Adopt(new CAudioVisualization2);
    HWND window = nullptr;
    RECT at{0, 0, 100, 50};
    ASSERT_EQ(control->CreateControlWindow(parent.m_hWnd, &at, 43, WS_CHILD | WS_VISIBLE, &window), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(control.As(IID_IConnectionPointContainer, container), S_OK);
    // A plain pointer, so the reference it receives is given back by hand at the end.
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(DIID_IAudioVisualization2Events, &point), S_OK);
    auto* sink = new Events;
    DWORD cookie = 0;
    // Connected after the window was made, so events from its creation are not in the list.
    // SendMessage returns only once the window has handled the message, so no waiting is needed.
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    ::SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    ::SendMessage(window, WM_SIZE, 0, MAKELPARAM(80, 40));
    ::SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 6));
    // Pairs of event id and argument count in the order sent: button down is 1 with four
    // arguments, the size change 4 with two, the double click 5 with none.
    EXPECT_EQ(sink->calls, (std::vector<std::pair<DISPID, UINT>>{{1, 4}, {4, 2}, {5, 0}}));
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    point->Release();
    // The test's own reference to the sink goes last, since calls is read after the events.
    sink->Release();
}
