/*
 * Draws what the radio plays in a child window under the task pane, or over the whole screen. A
 * tick of timer 42 asks the source callback for a radio, copies its newest samples, passes their
 * format on and feeds them to the controls of NCTAudioVisu. Without a radio, silence is fed until
 * the picture rests, and then the timer stops; Wake or a newly chosen type sets it going again.
 * Type -1 means closed. Menu choices come back as WM_COMMAND and end in ToggleFullScreen,
 * ChooseType or CloseOrShow.
 */
#include "app/WndVisuImpl.h"

#include "app/Aurivo.h"
#include "app/ShellHooks.h"
#include "medialib/DSLibHttpRadio2.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SysColors.h"
#include "platform/win/StringTable.h"
#include "platform/win/Sync.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVisualManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kClassName = "CWndVisu";
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr int kTestSignalSamples = 8192;
// The most samples a tick asks for: 2 x 4096.
constexpr int kMostSamples = 8192;

void registerStrings()
{
    RegisterStringTable({
        {2267, "Pantalla Completa"},
        {2363, "Canales separados - FFT(Glas)"},
        {2364, "Canales separados - FFT(Fire)"},
        {2369, "Canales separados - Outline"},
        {2370, "Canales separados - Analogico"},
        {2371, "Canales separados - FFT(Kryptonite)"},
        {2372, "Canales Combinados - Analogico"},
        {2373, "Canales Combinados - FFT(Lineal)"},
        {2374, "Canales Combinados - FFT(Normal)"},
        {2375, "Canales Combinados - FFT(Fire)"},
        {2376, "Canales Combinados - FFT(Glas)"},
        {2377, "Canales Combinados - FFT(Kryptonite)"},
        {2378, "Equalizador - 1"},
        {2379, "Equalizador - 2"},
        {2380, "Equalizador - 3"},
        {2381, "Equalizador - 4"},
        {2382, "Equalizador - 5"},
        {2383, "Equalizador - 6"},
        {2384, "Equalizador - 7"},
        {2385, "Equalizador - 8"},
        {2386, "Equalizador - 9"},
        {2392, "Cerrar visualización"},
    });
}

// The test signal's frequency factor, shared by every window: 1 to 99.
double g_testFactor = 1.0;

} // namespace

CWndVisuImpl::CWndVisuImpl() : NCTAudioVisu("LastVisualization") {}

CWndVisuImpl::~CWndVisuImpl()
{
    if (m_hBackground)
        DeleteObject(m_hBackground);
}

// Makes the window, then the controls in it, then sets their colours, and starts the timer last,
// when there is something to feed. The callback is moved in only on success; after FALSE m_source
// is still empty.
BOOL CWndVisuImpl::Create(CWnd* parent, const RECT& rect, UINT id, SourceCallback source)
{
    registerStrings();
    m_pParent = parent;
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    // Made before the window, as WM_ERASEBKGND paints with this brush and can come during
    // creation.
    m_hBackground = CreateSolidBrush(look.m_taskPaneFace);
    RegisterWindowClass(kClassName, &::DefWindowProc);
    if (!CreateEx(WS_EX_TOOLWINDOW, kClassName, "", WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    HRESULT hr = CreateControls(this, id, 42, 43, 44);
    if (FAILED(hr)) {
        ReportError(theTrace, ".\\WndVisu.cpp", 74, hr);
        return FALSE;
    }
    SetFormat(2, 44100, 4096);
    SetVisualization2Switches(true);
    const COLORREF pane = look.m_taskPaneBk1;
    CAurivoApp* app = GetAurivoApp();
    const COLORREF line = app ? app->m_clrLine : 0xCDCDCD;
    SetColors1(pane, pane, pane);
    SetColors2(pane, 0xFF000000);
    SetColors3(0xFFFFFF, 0xFF000000);
    SetColors4(line, line);
    m_source = std::move(source);
    StartTimer();
    return TRUE;
}

void CWndVisuImpl::Close()
{
    StopTimer();
    // Tested by OnTick, Wake and WM_SIZE, so a late message neither feeds nor moves the controls,
    // nor lets Wake restart the timer.
    m_bClosing = true;
    Sleep(10);
}

void CWndVisuImpl::Wake()
{
    if (!m_bTicking && !m_bClosing && GetType() != -1 && m_source && m_source())
        ResumeTimer();
}

void CWndVisuImpl::StartTimer()
{
    m_nInterval = GetTimerInterval();
    ResumeTimer();
}

void CWndVisuImpl::ResumeTimer()
{
    // SetTimer with an id already in use replaces that timer, so resuming a running one still
    // leaves a single timer.
    SetTimer(kTimerId, m_nInterval);
    m_bTicking = true;
}

void CWndVisuImpl::StopTimer()
{
    KillTimer(kTimerId);
    m_bTicking = false;
}

HRESULT CWndVisuImpl::ReadWaveData(CDSLibHttpRadio2* source, short* destination, int count, int* delivered,
                                   WAVEFORMATEX* format)
{
    return source->GetWaveData(destination, count, delivered, format);
}

void CWndVisuImpl::FeedFromSource(CDSLibHttpRadio2* source)
{
    // Samples are asked for by the pair, 2 x 1024 or 2 x 4096; the larger request just fills
    // kMostSamples.
    const int n = GetActiveControl() == ActiveVisualizationEx2 ? 1024 : 4096;
    short samples[kMostSamples];
    int delivered = 0;
    WAVEFORMATEX format{};
    if (FAILED(ReadWaveData(source, samples, 2 * n, &delivered, &format)))
        return;
    if (FAILED(SetFormat(format.nChannels == 2 ? 2 : 1, static_cast<int>(format.nSamplesPerSec), n)))
        return;
    // A short delivery is filled up with silence, since FeedBuffer is given 2 * n samples whatever
    // came: 3000 of 8192 leaves 5192 zeros.
    std::fill(samples + std::clamp(delivered, 0, 2 * n), samples + 2 * n, 0);
    FeedBuffer(2 * n, samples);
}

void CWndVisuImpl::FeedTestSignal()
{
    short samples[kTestSignalSamples];
    for (int i = 0; i < kTestSignalSamples; ++i) {
        // Samples lie in pairs, left then right, and i & ~1 gives both of a pair the same moment:
        // i = 5 counts as 4, and 4 / 88200 s is pair 2 at 44100 Hz. The left channel gets twice
        // the right one's frequency.
        const double frequency = (i % 2 ? 10.0 : 20.0) * g_testFactor;
        samples[i] = static_cast<short>(32767 * std::sin(2 * M_PI * frequency * (i & ~1) / 88200.0));
    }
    g_testFactor += 1.0;
    // The factor moves one step per tick, and 99 is followed by 1.
    if (g_testFactor >= 100.0)
        g_testFactor = 1.0;
    FeedBuffer(kTestSignalSamples, samples);
}

void CWndVisuImpl::OnTick()
{
    if (m_bClosing)
        return;
    // No callback at all gives the moving test signal; a callback that returns null gives silence
    // further down.
    if (!m_source) {
        FeedTestSignal();
        return;
    }
    if (CDSLibHttpRadio2* source = m_source()) {
        FeedFromSource(source);
        return;
    }
    FeedSamples(nullptr);
    // Silence at rest looks the same on every tick: nothing to do until
    // something plays again.
    if (IsAtRest())
        StopTimer();
}

void CWndVisuImpl::OnSize(int width, int height)
{
    const int type = GetType();
    const bool equaliser = type == 13 || type == 14 || type == 19;
    // These three types keep 360 x 270 in a narrower window and are centred with their edges cut
    // off: a window of 300 x 200 puts them at -30, -35.
    if (m_bFullScreen || !equaliser || width >= 360)
        MoveControls(0, 0, width, height);
    else
        MoveControls((width - 360) / 2, (height - 270) / 2, 360, 270);
}

std::vector<UINT> CWndVisuImpl::MenuCommands()
{
    std::vector<UINT> commands{ID_VISU_FULLSCREEN, 0};
    for (int type = 0; type < kTypeCount; ++type)
        commands.push_back(ID_VISU_TYPE0 + type);
    commands.push_back(0);
    commands.push_back(ID_VISU_CLOSE);
    return commands;
}

void CWndVisuImpl::OnContextMenu(POINT at)
{
    CPopupMenu menu;
    for (UINT command : MenuCommands()) {
        if (!command) {
            menu.AppendMenu(MF_SEPARATOR);
            continue;
        }
        // Type -1 stands for closed, so the close entry is ticked while the visualisation is
        // closed.
        const int type = command == ID_VISU_CLOSE ? -1 : static_cast<int>(command - ID_VISU_TYPE0);
        const bool checked = command == ID_VISU_FULLSCREEN ? m_bFullScreen : GetType() == type;
        const UINT text = command == ID_VISU_FULLSCREEN ? 2267 : GetTypeNameId(type);
        menu.AppendMenu(MF_STRING | (checked ? MF_CHECKED : 0), command, LoadStringResource(text).c_str());
    }
    menu.TrackPopupMenu(0, at.x, at.y, m_hWnd);
}

void CWndVisuImpl::RelayoutPane()
{
    if (!m_pParent || !m_pParent->IsWindow())
        return;
    RECT client;
    m_pParent->GetClientRect(&client);
    // The pane's layout depends on the type and on full screen, so the parent is sent its own
    // unchanged size to make it lay out anew.
    m_pParent->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

void CWndVisuImpl::ToggleFullScreen()
{
    if (!m_bFullScreen) {
        // Set before the window moves, as OnSize reads it when the resulting WM_SIZE arrives.
        m_bFullScreen = true;
        // The place is kept in the parent's client coordinates, which SetWindowPos takes for a
        // child window on the way back.
        GetWindowRect(&m_rcWindow);
        if (m_pParent)
            m_pParent->ScreenToClient(&m_rcWindow);
        ModifyStyle(WS_CHILD, WS_POPUP);
        SetParentWindow(nullptr, this);
        SetWindowPos(CWnd::FromHandle(HWND_TOPMOST), 0, 0, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN), SWP_FRAMECHANGED);
        // Escape and the space bar reach only the window that has the focus.
        SetFocus();
    } else {
        m_bFullScreen = false;
        ModifyStyle(WS_POPUP, WS_CHILD);
        SetParentWindow(m_pParent, this);
        SetWindowPos(nullptr, m_rcWindow.left, m_rcWindow.top, RectWidth(m_rcWindow), RectHeight(m_rcWindow),
                     SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    RelayoutPane();
}

void CWndVisuImpl::ChooseType(int type)
{
    if (GetType() == -1)
        StartTimer();
    SetVisualization(type, true);
    // The control now shown may still have to fall back to rest.
    if (!m_bTicking && !m_bClosing)
        ResumeTimer();
    RelayoutPane();
}

// The one menu entry works both ways: it brings back the type shown before, or stops the timer,
// feeds silence once and goes to type -1, for which the pane is laid out differently.
void CWndVisuImpl::CloseOrShow()
{
    if (GetType() == -1) {
        RestorePreviousVisualization();
        StartTimer();
        return;
    }
    StopTimer();
    FeedSamples(nullptr);
    SetVisualization(-1, true);
    RelayoutPane();
}

void CWndVisuImpl::OnCommand(UINT command)
{
    if (command == ID_VISU_FULLSCREEN)
        ToggleFullScreen();
    else if (command == ID_VISU_CLOSE)
        CloseOrShow();
    else if (command >= ID_VISU_TYPE0 && command < ID_VISU_TYPE0 + kTypeCount)
        ChooseType(static_cast<int>(command - ID_VISU_TYPE0));
}

BOOL CWndVisuImpl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_TIMER:
        if (wParam != kTimerId)
            break;
        OnTick();
        return TRUE;
    case WM_SIZE:
        if (m_bClosing)
            return TRUE;
        DefWindowProc(message, wParam, lParam);
        OnSize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(&client);
        FillRect(reinterpret_cast<HDC>(wParam), client, m_hBackground);
        if (result)
            *result = TRUE;
        return TRUE;
    }
    case WM_CONTEXTMENU:
        OnContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(static_cast<DWORD>(wParam)));
        return TRUE;
    // Space steps through the types: from the last one back to 0, and from closed (-1) to 0 as
    // well.
    case WM_KEYDOWN:
        // Keys of the full-screen window.
        if (m_bFullScreen && wParam == VK_ESCAPE)
            ToggleFullScreen();
        else if (m_bFullScreen && wParam == VK_SPACE)
            ChooseType(GetType() >= kTypeCount - 1 ? 0 : GetType() + 1);
        break;
    case WM_PARENTNOTIFY:
        DefWindowProc(message, wParam, lParam);
        // The controls lie over the window, so a click on one of them arrives here as a parent
        // notification; it ends full screen.
        if (m_bFullScreen && LOWORD(static_cast<DWORD>(wParam)) == WM_LBUTTONDOWN)
            ToggleFullScreen();
        return TRUE;
    default:
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void InstallVisualisationWindow()
{
    GetShellHooks().makeVisualization = [] { return std::make_unique<CWndVisuImpl>(); };
}
