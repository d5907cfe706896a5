// A range editor for a media time line: ranges over a span of media time,
// a playback position, the visible window of the line, a play state and a
// speed; every change goes to the owner through one callback. Drawn with
// cached GDI+ painting over a static window the owner attaches it to.
#pragma once

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Font.h"
#include "platform/ui/Wnd.h"
#include "vrx/GdiPlusDoubleBuffering.h"
#include "vrx/VRXTime.h"
#include "vrx/controls/VRXTimelineResources.h"

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

// Notification codes.
enum {
    TLN_QUERY_ADD = 0,
    TLN_RANGE_ADDED = 1,
    TLN_SELECTED = 2,
    TLN_MOVING = 3,
    TLN_START_MOVING = 4,
    TLN_END_MOVING = 5,
    TLN_RANGE_DELETED = 6,
    TLN_RANGE_CHANGED = 7,
    TLN_PLAY = 8,
    TLN_PLAY_REVERSE = 9,
    TLN_STOP = 10,
    TLN_PAUSE = 11,
    TLN_POSITION = 12,
    TLN_SPEED = 13,
    TLN_AUDIO_ON = 14,
    TLN_AUDIO_OFF = 15,
    TLN_SNAP_TIME = 16,
    TLN_EDIT_RANGE = 17,
    TLN_MODE = 18,
    TLN_CODE_COUNT = 19,
};

// One notification. The fields a code carries: range codes start, end, id;
// TLN_QUERY_ADD also allow; play codes, TLN_POSITION and TLN_SPEED start
// (the position for TLN_POSITION), end, id, speed, preview; TLN_SNAP_TIME
// time and startFlag; TLN_MODE copyMode and allow. Allow is 1 on entry;
// the owner clears it to refuse. The owner may move time.
struct TimelineNotify {
    int code = -1;
    int prevCode = -1;
    CVRXTime start = CVRXTime::kUnknown;
    CVRXTime end = CVRXTime::kUnknown;
    int id = -1;
    int allow = 1;
    double speed = 0.0;
    BYTE preview = 0;
    CVRXTime time = CVRXTime::kUnknown;
    BYTE startFlag = 0;
    BYTE copyMode = 0;
};

// Only TLN_PLAY_REVERSE looks at the result (negative: refused).
using TimelineCallback = int (*)(void* user, TimelineNotify* notify);

struct TimelineRange {
    CVRXTime start = CVRXTime::kUnknown;
    CVRXTime end = CVRXTime::kUnknown;
    int nId = -1;
    Gdiplus::Rect rcStart, rcBody, rcEnd;
};

class CVRXTimeline : public CWnd, public CGdiPlusDoubleBuffering {
public:
    // A brush description: kind 0 solid in the fore colour, 1 a hatch of
    // the hatch style in fore and back colour.
    class TLBrush {
    public:
        TLBrush() = default;
        TLBrush(Gdiplus::ARGB colour) : m_fore(colour), m_back(colour) {}
        TLBrush(int hatchStyle, Gdiplus::ARGB fore, Gdiplus::ARGB back)
            : m_hatchStyle(hatchStyle), m_fore(fore), m_back(back), m_kind(1)
        {
        }
        TLBrush(const TLBrush& other) { *this = other; }
        TLBrush& operator=(const TLBrush& other);

        void SetColor(Gdiplus::ARGB colour);
        // Made on first use, kept until the description changes.
        const Gdiplus::Brush* GetBrush();
        const Gdiplus::Brush* GetHighlightBrush();

        int m_hatchStyle = 0;
        Gdiplus::ARGB m_fore = 0xFF000000;
        Gdiplus::ARGB m_back = 0xFF000000;
        int m_kind = 0;

    private:
        std::unique_ptr<Gdiplus::Brush> m_brush, m_highlight;
    };

    struct TimelineStyle {
        CVRXTime totalStart = 0, totalEnd = LONGLONG{600000000};
        CVRXTime windowStart = 0, windowEnd = LONGLONG{600000000};
        TLBrush background{static_cast<Gdiplus::ARGB>(0xFF00008B)};
        TLBrush band{static_cast<Gdiplus::ARGB>(0xFFFFFFFF)};
        Gdiplus::ARGB timeFill = 0xFFFFFFFF, timeText = 0xFF000000, timeFrame = 0xFF000000;
        Gdiplus::ARGB buttonText = 0xFF335C2D;
        Gdiplus::ARGB overviewMarker = 0xFF000000;
        Gdiplus::ARGB positionFill = 0xFFFFFFFF, positionText = 0xFF000000, positionFrame = 0xFFFF00FF;
        Gdiplus::ARGB detailMarker = 0xFFFF00FF;
        Gdiplus::ARGB titleFill = 0xFFD3D3D3, titleText = 0xFF000000, titleFrame = 0xFF000000;
        bool deleteMode = false;
        bool freeMoving = false;
        bool noEditing = false;
        std::array<UINT, 15> buttonImages{28037, 28038, 28035, 28050, 28036, 28042, 28040, 28046,
                                          28029, 28045, 28043, 28034, 28041, 28039, 0};
        UINT textureFocused = 28022, textureUnfocused = 28049;
        std::array<UINT, 5> cursors{IDC_TIMELINE_DELETE_CURSOR, 28026, 28025, 28004, 28028};
        std::string title;
    };

    enum PlayState { Playing = 0, PlayingBackwards = 1, Paused = 2, Stopped = 3 };
    static constexpr int kButtonCount = 15;
    static constexpr int kToolCount = 17;
    static constexpr UINT_PTR kHeldTimer = 42;
    static constexpr UINT_PTR kStepBackTimer = 43;
    static constexpr UINT_PTR kStepForwardTimer = 44;

    // The clock: monotonic, in 100-ns units (none: the system's).
    explicit CVRXTimeline(std::function<CVRXTime()> clock = {});
    ~CVRXTimeline() override;

    // --- what the owner sets before use (then Refresh) ---
    TimelineStyle m_style;
    std::vector<TLBrush> m_rangeBrushes;
    CVRXTime m_snapStep = CVRXTime::kUnknown;
    bool m_bAudioOff = false;
    bool m_bLocked = false;
    bool m_bSingleRange = false;
    TimelineCallback m_callback = nullptr;
    void* m_callbackData = nullptr;

    // --- state ---
    std::list<TimelineRange> m_ranges;
    std::vector<TimelineRange*> m_order;
    int m_nNextId = 0;
    int m_nSelectedId = -1;
    int m_nDraggedId = -1;
    CVRXTime m_position = CVRXTime::kUnknown;
    int m_nPlayState = Stopped;
    int m_nSpeed = 1;
    bool m_bSlower = false;

    // --- model ---
    BOOL Notify(int code, TimelineRange& range);
    BOOL QueryAddRange(const TimelineRange& range);
    HRESULT SnapTime(CVRXTime& time, bool start);
    BOOL RequestMode(bool copyMode);
    HRESULT SelectRange(int id, bool redraw, bool notify);
    HRESULT DeleteRange(int id, bool redraw);
    TimelineRange* FindRange(int id);
    CVRXTime PrevRangeEnd(CVRXTime time) const;
    CVRXTime NextRangeStart(CVRXTime time) const;
    TimelineRange* RangeBefore(CVRXTime time) const;
    TimelineRange* RangeAfter(CVRXTime time) const;
    // Appends a range (as the owner or a new-range drag does) and rebuilds
    // the order; no notification.
    TimelineRange& AppendRange(CVRXTime start, CVRXTime end);
    void RebuildOrder();
    int TimeToX(CVRXTime time, bool detail) const;
    CVRXTime XToTime(int x, bool detail, bool align) const;
    void AlignToStep(CVRXTime& time) const;
    void SetPosition(CVRXTime time, bool scroll, bool notify);
    void StepTime(CVRXTime& time, bool backwards, bool accelerate);
    void SetPlayState(int state);
    void SetSpeed(int factor, bool slower);
    // The speed factor, or its inverse when slower.
    double CurrentSpeed() const;
    void ZoomOut();
    // False when the window was too small to zoom further.
    bool ZoomIn();

    // --- window ---
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void Refresh(bool updateNow = false);
    void Layout();
    bool IsDragging() const;
    void Draw(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client) override;

    // Layout (client coordinates).
    Gdiplus::Rect m_rcClient, m_rcOverview, m_rcDetail, m_rcRangeBand, m_rcWindowMarker;
    Gdiplus::Rect m_rcOverviewPos;
    std::array<Gdiplus::Rect, 2> m_rcDetailPos{};
    int m_stripHeight = 0;

    // Tool buttons.
    enum ButtonState { BtnNormal = 0, BtnHot = 1, BtnPressed = 2, BtnDisabled = 3 };
    struct ToolButton {
        Gdiplus::Rect rect;
        int state = BtnNormal;
        std::array<std::unique_ptr<Gdiplus::Bitmap>, 4> images;
    };
    std::array<ToolButton, kButtonCount> m_buttons;
    int HitButton(POINT point) const;
    void UpdateButtonStates();
    void DoButton(int index);
    // The text of a tooltip tool (1 to 17).
    std::string GetToolText(int tool) const;

private:
    struct DragState {
        int part = -1;
        CVRXTime grabOffset = 0;
        CVRXTime initialStart = 0, initialEnd = 0;
        CVRXTime newStart = 0, newEnd = 0;
        CVRXTime lower = 0, upper = 0;
        bool window = false, overviewPos = false, detailPos = false, newRange = false;
        POINT newRangeStart{0, 0};
        bool cancelPending = false;
        bool captured = false;
        POINT lastPoint{-1, -1};
        CVRXTime keyMoveStart = 0;
    };

    CVRXTime Now() const;
    int Send(TimelineNotify& notify);
    void SendPlayCode(int code, double speed, BYTE preview);
    void SendPlain(int code);
    void OnHeldTimer();
    // The end of a drag keeps where it ended: moves still held back by the
    // throttle are applied before the change is told.
    void ApplyHeldValues(TimelineRange& range);
    void LayoutButtons();
    void LayoutRanges();
    CVRXTime MinDragLength(const Gdiplus::Rect& band) const;

    // Mouse and keys.
    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnMouseMove(POINT point);
    bool OnKeyDown(WPARAM key);
    bool OnKeyUp(WPARAM key);
    void OnTimer(UINT_PTR id);
    void OnContextMenu(POINT screen);
    void OnCommand(UINT command);
    void BeginCapture();
    void EndCapture();
    void PauseIfPlaying();
    void BeginRangeDrag(POINT point);
    void BeginWindowDrag(POINT point);
    void BeginPositionDrag(bool detail);
    void PressButton(POINT point);
    void DragRange(POINT point, TimelineRange& range);
    void DragWindow(POINT point);
    void FinishNewRange(POINT point);
    void CancelDrag();
    void EndRangeDrag(POINT point);
    void KeyMove(WPARAM key, bool repeat);
    void HoverButtons(POINT point);
    void HoverWindow(POINT point);
    void HoverRange(POINT point);
    int HitRangePart(POINT point, const TimelineRange& range) const;
    int HitWindowPart(POINT point) const;
    TimelineRange* HitRange(POINT point, int* part);
    void UpdateCursorAndTip(POINT point);
    int SpotCode(POINT point);
    void SetSpotCursor(int code);
    void SetTool(int tool, const std::string& text);
    void HideTip();
    // Shows the text of the tool under the point (none: no tip).
    void ApplyTip(POINT point, bool bandTools);
    void ShowRangeTip(CVRXTime start, CVRXTime end);
    void StopStepTimers();
    void StepKeyFrame(bool backwards);
    void ShowRefusedReverse();

    // Buttons, menus and painting.
    void LoadResources();
    void LoadButtonImages();
    void PlacePositionMarkers();
    void MakeModeButton();
    void ShowMenu(UINT menuId, int button);
    void MoveRangeEdgeToPosition(bool start);
    void DrawTitle(Gdiplus::Graphics& g);
    void DrawButtons(Gdiplus::Graphics& g);
    void DrawOverview(Gdiplus::Graphics& g);
    void DrawDetail(Gdiplus::Graphics& g);
    void DrawTimeLabels(Gdiplus::Graphics& g);
    void DrawRanges(Gdiplus::Graphics& g);
    void DrawRange(Gdiplus::Graphics& g, const TimelineRange& range, CVRXTime start, CVRXTime end);
    void DrawPosition(Gdiplus::Graphics& g);
    Gdiplus::Rect RangeBox(CVRXTime start, CVRXTime end) const;
    bool StripsShown() const;
    std::string ModeText() const;

    std::function<CVRXTime()> m_clock;
    DragState m_drag;
    int m_hotWindowPart = -1;
    int m_hotRangeId = -1;
    int m_hotRangePart = -1;
    bool m_keyDown[4] = {};
    bool m_inKeyMove = false;
    bool m_hasFocus = false;

    // Notification bookkeeping.
    int m_nLastCode = -1;
    std::array<CVRXTime, TLN_CODE_COUNT> m_lastSent{};
    std::array<CVRXTime, TLN_CODE_COUNT> m_minInterval{};
    CVRXTime m_lastSentStart = CVRXTime::kUnknown, m_lastSentEnd = CVRXTime::kUnknown;
    CVRXTime m_heldStart = CVRXTime::kUnknown, m_heldEnd = CVRXTime::kUnknown;

    // Resources.
    std::unique_ptr<Gdiplus::Font> m_font, m_boldFont;
    std::unique_ptr<Gdiplus::Bitmap> m_texture[2];
    std::array<HCURSOR, 5> m_cursors{};
    bool m_cursorSet = false;
    std::array<std::string, kToolCount + 1> m_toolText;
    std::array<Gdiplus::Rect, kToolCount + 1> m_toolRect{};
    std::string m_shownTip;
    bool m_resourcesLoaded = false;
};
