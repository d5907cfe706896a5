/*
 * Maps a type number from -1 to 19 onto three visualisation controls and routes audio to the
 * active one. CreateControls makes the controls; SetVisualization then shows one, records it in
 * m_nActive and sets its mode or preset. The format, frame and level methods read m_nActive to
 * pick their target, while the colour methods ignore it and write to the controls that exist. A
 * control pointer is null until its control has been made, so the methods that run later test it
 * first.
 */
#include "app/NCTAudioVisu.h"

#include "app/TasksPaneView.h"
#include "platform/com/SafeArray.h"
#include "platform/win/Profile.h"
#include "vrx/VRXTrace.h"

#include <cstring>

namespace {

// A COLORREF colour has a zero high byte, so this marker cannot collide with a real one; black is
// plain 0.
constexpr COLORREF kSameAsFirst = 0xFF000000;

// Each caller passes its own number, which tells the failing step apart: 112, 120 and 127 stand
// for the three controls CreateControls makes.
HRESULT traced(HRESULT hr, int line)
{
    return ReportError(theTrace, ".\\NCTHelper.cpp", line, hr);
}

COLORREF orFirst(COLORREF value, COLORREF first)
{
    return value == kSameAsFirst ? first : value;
}

// Method 48, 46, 56, 58, 38, 44, 34, 36, 30, 32, 42, 40, 18, 20, 22, 60.
using PresetSetter = HRESULT (IAudioVisualizationEx2::*)(LONG);
// Entry i receives column i of a kPresets row, so the two tables must be reordered or extended
// together, along with kPresetValues.
constexpr PresetSetter kPresetOrder[NCTAudioVisu::kPresetValues] = {
    &IAudioVisualizationEx2::put_LogScale,  &IAudioVisualizationEx2::put_Reflection,
    &IAudioVisualizationEx2::put_FillStyle, &IAudioVisualizationEx2::put_RoundTops,
    &IAudioVisualizationEx2::put_BandCount, &IAudioVisualizationEx2::put_BandGap,
    &IAudioVisualizationEx2::put_PeakHeight, &IAudioVisualizationEx2::put_ShowPeaks,
    &IAudioVisualizationEx2::put_PeakHold, &IAudioVisualizationEx2::put_PeakFall,
    &IAudioVisualizationEx2::put_Range,     &IAudioVisualizationEx2::put_Smoothing,
    &IAudioVisualizationEx2::put_LowColor,  &IAudioVisualizationEx2::put_MidColor,
    &IAudioVisualizationEx2::put_HighColor, &IAudioVisualizationEx2::put_Segments};

} // namespace

// Row n belongs to type n + 11. In the row of type 14, index 3, the fifth value 147 goes to the
// fifth setter, put_BandCount.
const LONG NCTAudioVisu::kPresets[9][kPresetValues] = {
    {0, 0, 0, 0, 54, 1, 2, 1, 200, 10, 80, 60, 0xFF00, 0xFFFF, 0xFF, 0},
    {1, 1, 0, 0, 51, 1, 2, 1, 200, 10, 70, 10, 0xFF00, 0xFFFF, 0xFF, 1},
    {1, 1, 3, 1, 350, 0, 1, 0, 200, 10, 60, 0, 0xFF00, 0xFFFF, 0xFF, 1},
    {0, 0, 3, 1, 147, 1, 2, 1, 2000, 10, 70, 20, 0xFF00, 0xFFFF, 0xFF, 1},
    {0, 0, 3, 1, 42, 1, 2, 1, 2000, 10, 70, 20, 0xFF00, 0xFFFF, 0xFF, 3},
    {0, 0, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0xFF00, 0xFFFF, 0xFF, 4},
    {0, 0, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0xFF00, 0xFFFF, 0xFF, 6},
    {1, 1, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0xFF00, 0xFFFF, 0xFF, 6},
    {1, 1, 3, 0, 350, 0, 1, 0, 200, 10, 60, 20, 0x80FF, 0xFFFF, 0xFFFFFF, 1},
};

NCTAudioVisu::NCTAudioVisu(std::string valueName) : m_strValueName(std::move(valueName)) {}

// The three ids name children that mark where the controls go. Each creation step destroys the
// child with its id and gives that id to the new control's window. The steps stop at the first
// failure and leave the controls made so far in place.
HRESULT NCTAudioVisu::CreateControls(CWnd* parent, UINT placeholderId, UINT display2Id, UINT visualization2Id,
                                     UINT visualizationEx2Id)
{
    if (!parent)
        return E_POINTER;
    // The classes have to be registered before the creation calls below can instantiate them by
    // class id.
    RegisterAudioControls();
    if (CWnd* placeholder = parent->GetDlgItem(static_cast<int>(placeholderId))) {
        RECT rect;
        placeholder->GetWindowRect(&rect);
        // GetWindowRect answers in screen coordinates, while MoveWindow on a child expects the
        // parent's client coordinates.
        parent->ScreenToClient(&rect);
        // All three children get the same rectangle, so the controls made from them lie on top of
        // each other and ShowOnly can swap them.
        for (UINT id : {display2Id, visualization2Id, visualizationEx2Id})
            if (CWnd* named = parent->GetDlgItem(static_cast<int>(id)))
                named->MoveWindow(rect, TRUE);
        placeholder->DestroyWindow();
    }
    HRESULT hr = CreateAudioDisplay2Control(parent, display2Id);
    if (FAILED(hr))
        return traced(hr, 112);
    hr = CreateAudioVisualization2Control(parent, visualization2Id);
    if (FAILED(hr))
        return traced(hr, 120);
    hr = CreateAudioVisualizationEx2Control(parent, visualizationEx2Id);
    if (FAILED(hr))
        return traced(hr, 127);
    // Both pointers are set here, since every creation step above succeeded. The fill style holds
    // only until a type from 11 to 19 is chosen, because each preset sends its own.
    Visualization2()->put_BarGap(4);
    VisualizationEx2()->put_FillStyle(4);
    return S_OK;
}

// Null hides all three, as no existing window equals it. A control that was not created has no
// window and is passed over.
void NCTAudioVisu::ShowOnly(HWND shown)
{
    for (HWND window : {Display2Window(), Visualization2Window(), VisualizationEx2Window()})
        if (::IsWindow(window) && window != shown)
            ::ShowWindow(window, SW_HIDE);
    if (::IsWindow(shown))
        ::ShowWindow(shown, SW_SHOW);
}

void NCTAudioVisu::SendPreset(int type)
{
    IAudioVisualizationEx2* control = VisualizationEx2();
    if (!control)
        return;
    // Valid only for types 11 to 19, which give rows 0 to 8; SetVisualization ensures this before
    // calling.
    const LONG* values = kPresets[type - 11];
    for (int i = 0; i < kPresetValues; ++i)
        (control->*kPresetOrder[i])(values[i]);
}

// Types 0-4 are modes of the first control, 5-10 modes 0-5 of the second, and 11-19 presets of the
// third. Type 7, for example, becomes mode 2 of the second control. The new type is remembered
// even if its control is missing.
void NCTAudioVisu::SetVisualization(int type, bool save)
{
    if (type < -1 || type >= kTypeCount)
        return;
    m_nPrevType = m_nType;
    m_nType = type;
    if (save)
        WriteProfileInt("Settings", m_strValueName.c_str(), type);
    // m_nActive stays as it was, so with everything hidden the frame and format calls still
    // address the last control shown.
    if (type == -1) {
        ShowOnly(nullptr);
        return;
    }
    if (type <= 4) {
        ShowOnly(Display2Window());
        m_nActive = ActiveDisplay2;
        if (Display2())
            Display2()->put_Mode(type);
    } else if (type <= 10) {
        ShowOnly(Visualization2Window());
        m_nActive = ActiveVisualization2;
        if (Visualization2())
            Visualization2()->put_Mode(type - 5);
    } else {
        ShowOnly(VisualizationEx2Window());
        m_nActive = ActiveVisualizationEx2;
        SendPreset(type);
    }
    RelayoutVisualisationWindow();
}

// Sends the window a size message carrying its present size, so that its size handling runs again
// after the switch. A client rectangle starts at 0,0, so right and bottom are the width and
// height.
void NCTAudioVisu::RelayoutVisualisationWindow()
{
    CTasksPaneView* view = CTasksPaneView::GetInstance();
    CWndVisu* window = view ? view->GetVisualization() : nullptr;
    if (!window || !window->IsWindow())
        return;
    RECT client;
    window->GetClientRect(&client);
    window->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// Saving is on, so a default used for a missing entry is written back to the profile. The cast
// keeps a stored -1 as -1, and a value outside the range leaves the current type alone.
void NCTAudioVisu::LoadVisualization(int defaultType)
{
    SetVisualization(static_cast<int>(GetProfileInt("Settings", m_strValueName.c_str(), defaultType)), true);
}

// Calling this twice toggles: after 5 then 12, the first call returns to 5 and remembers 12, and
// the second returns to 12.
void NCTAudioVisu::RestorePreviousVisualization()
{
    SetVisualization(m_nPrevType, true);
}

// Only types 0 and 1 get the short interval of 30; the others, and -1, get 80.
UINT NCTAudioVisu::GetTimerInterval() const
{
    return m_nActive == ActiveDisplay2 && (m_nType == 0 || m_nType == 1) ? 30 : 80;
}

// The third control is not asked and counts as 1024. For the other two the result stays 0 when the
// control is missing.
LONG NCTAudioVisu::GetFrameSampleCount() const
{
    LONG count = 0;
    if (m_nActive == ActiveDisplay2 && Display2())
        Display2()->get_SamplesPerFrame(&count);
    else if (m_nActive == ActiveVisualization2 && Visualization2())
        Visualization2()->get_SamplesPerFrame(&count);
    else if (m_nActive == ActiveVisualizationEx2)
        count = 1024;
    return count;
}

// Without an active control the frame is dropped and S_OK returned. The array remains the
// caller's; FeedBuffer destroys its own after this call.
HRESULT NCTAudioVisu::FeedSamples(SAFEARRAY** samples)
{
    HRESULT hr = S_OK;
    if (m_nActive == ActiveDisplay2 && Display2())
        hr = Display2()->SetFrame(samples);
    else if (m_nActive == ActiveVisualization2 && Visualization2())
        hr = Visualization2()->SetFrame(samples);
    else if (m_nActive == ActiveVisualizationEx2 && VisualizationEx2())
        hr = VisualizationEx2()->SetFrame(samples);
    return FAILED(hr) ? traced(hr, 201) : hr;
}

bool NCTAudioVisu::IsAtRest() const
{
    IUnknown* control = m_nActive == ActiveDisplay2         ? static_cast<IUnknown*>(Display2())
                        : m_nActive == ActiveVisualization2 ? static_cast<IUnknown*>(Visualization2())
                                                            : static_cast<IUnknown*>(VisualizationEx2());
    ComPtr<IAudioControlMotion> motion;
    // The order matters: motion is filled only when the control exists and the query succeeds. The
    // result is compared with S_OK itself because other success codes do not mean rest.
    return !control || FAILED(control->QueryInterface(IID_IAudioControlMotion, motion.PutVoid())) ||
           motion->IsAtRest() == S_OK;
}

// Wraps plain 16-bit samples in a temporary one-dimensional array for FeedSamples. A count of 0 is
// accepted, even with a null pointer, and feeds an empty array.
HRESULT NCTAudioVisu::FeedBuffer(int count, const short* samples)
{
    if (count < 0 || (count && !samples))
        return traced(E_INVALIDARG, 210);
    SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
    if (!array)
        return traced(E_OUTOFMEMORY, 214);
    void* data = nullptr;
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return traced(hr, 219);
    }
    if (count)
        std::memcpy(data, samples, static_cast<size_t>(count) * sizeof(short));
    hr = FeedSamples(&array);
    // The access lock must be released first, since SafeArrayDestroy refuses a locked array and it
    // would leak.
    SafeArrayUnaccessData(array);
    SafeArrayDestroy(array);
    return hr;
}

HRESULT NCTAudioVisu::SetFormat(int channels, int sampleRate, int samplesPerFrame)
{
    if (channels <= 0 || sampleRate <= 0 || samplesPerFrame <= 0)
        return traced(E_INVALIDARG, 231);
    // A change in any one of the three values is enough to send them all again.
    if (channels == m_nChannels && sampleRate == m_nSampleRate && samplesPerFrame == m_nSamplesPerFrame)
        return 1;
    m_nChannels = channels;
    m_nSampleRate = sampleRate;
    m_nSamplesPerFrame = samplesPerFrame;
    HRESULT hr = S_OK;
    switch (m_nActive) {
    case ActiveDisplay2:
        if (IAudioDisplay2* control = Display2()) {
            control->put_Channels(channels);
            control->put_SampleRate(sampleRate);
            control->put_SamplesPerFrame(samplesPerFrame);
        }
        return S_OK;
    case ActiveVisualization2:
        if (IAudioVisualization2* control = Visualization2()) {
            // The control takes the sample rate first, the reverse of this method's own parameter
            // order.
            hr = control->SetFormat(sampleRate, channels);
            if (FAILED(hr))
                return traced(hr, 252);
            control->put_SamplesPerFrame(samplesPerFrame);
        }
        return S_OK;
    // This control gets no frame size, in line with the fixed 1024 in GetFrameSampleCount.
    case ActiveVisualizationEx2:
        if (IAudioVisualizationEx2* control = VisualizationEx2()) {
            hr = control->SetFormat(sampleRate, channels);
            if (FAILED(hr))
                return traced(hr, 262);
        }
        return S_OK;
    default:
        return traced(E_FAIL, 267);
    }
}

// Gives 2392 for -1, the table entry for 0 to 19, and 0 for a number that is no type, such as 20.
UINT NCTAudioVisu::GetTypeNameId(int type)
{
    static const UINT ids[kTypeCount] = {2369, 2370, 2364, 2363, 2371, 2372, 2373, 2374, 2375, 2376,
                                         2377, 2378, 2379, 2380, 2381, 2382, 2383, 2384, 2385, 2386};
    if (type == -1)
        return 2392;
    return type >= 0 && type < kTypeCount ? ids[type] : 0;
}

// The delta is subtracted: a level of 10 with delta 3 becomes 7, and a negative delta raises it.
// Nothing happens unless the second control is active and its level can be read.
void NCTAudioVisu::AdjustUpperValue(int delta)
{
    LONG value = 0;
    if (m_nActive == ActiveVisualization2 && Visualization2() && SUCCEEDED(Visualization2()->get_UpperLevel(&value)))
        Visualization2()->put_UpperLevel(value - delta);
}

void NCTAudioVisu::AdjustLowerValue(int delta)
{
    LONG value = 0;
    if (m_nActive == ActiveVisualization2 && Visualization2() && SUCCEEDED(Visualization2()->get_LowerLevel(&value)))
        Visualization2()->put_LowerLevel(value - delta);
}

// Hidden controls are moved too, so a later switch shows the next one already in the right place.
void NCTAudioVisu::MoveControls(int x, int y, int width, int height)
{
    for (HWND window : {Display2Window(), Visualization2Window(), VisualizationEx2Window()})
        if (::IsWindow(window))
            ::SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The sense is inverted: true switches the scale and the grid off, false switches them on.
void NCTAudioVisu::SetVisualization2Switches(bool flag)
{
    if (IAudioVisualization2* control = Visualization2()) {
        const VARIANT_BOOL value = flag ? VARIANT_FALSE : VARIANT_TRUE;
        control->put_ShowScale(value);
        control->put_ShowGrid(value);
    }
}

// The first control takes a as given; b and c fall back to a when they hold the marker, so one
// colour can serve all three.
void NCTAudioVisu::SetColors1(COLORREF a, COLORREF b, COLORREF c)
{
    if (Display2())
        Display2()->put_BackColor(static_cast<LONG>(a));
    if (Visualization2())
        Visualization2()->put_BackColor(static_cast<LONG>(orFirst(b, a)));
    if (VisualizationEx2())
        VisualizationEx2()->put_BackColor(static_cast<LONG>(orFirst(c, a)));
}

void NCTAudioVisu::SetColors2(COLORREF a, COLORREF b)
{
    if (Display2())
        Display2()->put_PanelColor(static_cast<LONG>(a));
    if (Visualization2())
        Visualization2()->put_PanelColor(static_cast<LONG>(orFirst(b, a)));
}

void NCTAudioVisu::SetColors3(COLORREF a, COLORREF b)
{
    if (Display2())
        Display2()->put_TraceColor(static_cast<LONG>(a));
    if (Visualization2())
        Visualization2()->put_TraceColor(static_cast<LONG>(orFirst(b, a)));
}

// The grid colour a goes to both controls, while b reaches only the second, as its scale colour.
void NCTAudioVisu::SetColors4(COLORREF a, COLORREF b)
{
    if (Display2())
        Display2()->put_GridColor(static_cast<LONG>(a));
    if (Visualization2()) {
        Visualization2()->put_GridColor(static_cast<LONG>(a));
        Visualization2()->put_ScaleColor(static_cast<LONG>(b));
    }
}
