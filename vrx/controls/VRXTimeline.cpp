// The timeline's model: ranges and their order, scales, the position, the
// visible window, stepping, zoom and the notifications to the owner.
#include "vrx/controls/VRXTimeline.h"

#include "vrx/VRXTrace.h"
#include "vrx/controls/VRXQpcTimer.h"
#include "vrx/controls/VRXTimelineMath.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

constexpr LONGLONG kSecond = CVRXTime::kUnitsPerSecond;
// Times here count units of 100 ns, 10,000 to the millisecond.
constexpr LONGLONG kThrottle = 2000000; // 200 ms
// In milliseconds, as SetTimer wants it, and longer than kThrottle: when the timer fires, the 200
// ms have passed and the held values get through Notify.
constexpr UINT kHeldDelayMs = 500;

CVRXTime MonotonicNow()
{
    // The counter's starting point is arbitrary, so just differences between two of these times
    // mean something.
    return CVRXTime(static_cast<LONGLONG>(QpcNow() / QpcTicksPerMs() * CVRXTime::kUnitsPerMillisecond));
}

} // namespace

CVRXTimeline::TLBrush& CVRXTimeline::TLBrush::operator=(const TLBrush& other)
{
    if (this != &other) {
        m_hatchStyle = other.m_hatchStyle;
        m_fore = other.m_fore;
        m_back = other.m_back;
        m_kind = other.m_kind;
        // Copies the description and drops the cached brushes, which still have the old colours;
        // the getters build new ones on demand.
        m_brush.reset();
        m_highlight.reset();
    }
    return *this;
}

void CVRXTimeline::TLBrush::SetColor(ARGB colour)
{
    m_fore = m_back = colour;
    m_kind = 0;
    m_brush.reset();
    m_highlight.reset();
}

// Creates the brush at first use. It stays owned by this object, so the pointer is good until the
// next SetColor or assignment. For kinds other than 0 and 1 nothing is created here and the result
// can be null.
const Brush* CVRXTimeline::TLBrush::GetBrush()
{
    if (!m_brush) {
        if (m_kind == 0)
            m_brush = std::make_unique<SolidBrush>(Color(m_fore));
        else if (m_kind == 1)
            m_brush = std::make_unique<HatchBrush>(static_cast<HatchStyle>(m_hatchStyle), Color(m_fore), Color(m_back));
    }
    return m_brush.get();
}

const Brush* CVRXTimeline::TLBrush::GetHighlightBrush()
{
    if (!m_highlight && (m_kind == 0 || m_kind == 1))
        m_highlight = std::make_unique<SolidBrush>(Color(HighlightColour(m_kind == 0 ? m_fore : m_back)));
    // The highlight is solid even for a hatched brush, whose background colour it is derived from.
    return m_highlight.get();
}

CVRXTimeline::CVRXTimeline(std::function<CVRXTime()> clock)
    : m_clock(clock ? std::move(clock) : std::function<CVRXTime()>(&MonotonicNow))
{
    CVRXTime now = Now();
    // Counting from construction means a moving code within the first 200 ms is held back too.
    // Codes with interval 0 pass even when no time has elapsed, since the test in Notify is a
    // strict comparison.
    m_lastSent.fill(now);
    m_minInterval.fill(0);
    m_minInterval[TLN_MOVING] = m_minInterval[TLN_START_MOVING] = m_minInterval[TLN_END_MOVING] = kThrottle;
}

CVRXTimeline::~CVRXTimeline() = default;

CVRXTime CVRXTimeline::Now() const
{
    return m_clock ? m_clock() : MonotonicNow();
}

int CVRXTimeline::Send(TimelineNotify& notify)
{
    if (!m_callback)
        return 0;
    // The previous code is filled in here, but m_nLastCode is left to the callers: those that set
    // it do so after sending, so the owner sees what came before.
    notify.prevCode = m_nLastCode;
    return m_callback(m_callbackData, &notify);
}

void CVRXTimeline::SendPlain(int code)
{
    TimelineNotify n;
    n.code = code;
    Send(n);
}

void CVRXTimeline::SendPlayCode(int code, double speed, BYTE preview)
{
    TimelineNotify n;
    n.code = code;
    // Without a selected range the notification keeps its default times and id.
    if (TimelineRange* r = FindRange(m_nSelectedId)) {
        n.start = r->start;
        n.end = r->end;
        n.id = r->nId;
    }
    n.speed = speed;
    n.preview = preview;
    int result = Send(n);
    // A negative answer is the owner's refusal to play in reverse. Without a callback Send returns
    // 0, which does not count as one.
    if (code == TLN_PLAY_REVERSE && result < 0)
        ShowRefusedReverse();
}

// Sends a range's change to the owner, at most once per minimum interval for its code. TRUE also
// covers a change that was held back; FALSE means no callback or a code outside the tables. The
// range passed in may be altered.
BOOL CVRXTimeline::Notify(int code, TimelineRange& range)
{
    if (!m_callback || code < 0 || code >= TLN_CODE_COUNT)
        return FALSE;
    CVRXTime now = Now();
    CVRXTime elapsed = SubTime(now, m_lastSent[static_cast<std::size_t>(code)]);
    // Example for TLN_MOVING: sent at 0 ms, a call at 150 ms is held back, one at 210 ms is sent.
    if (m_minInterval[static_cast<std::size_t>(code)] > elapsed) {
        if (m_lastSentStart.IsKnown() && m_lastSentEnd.IsKnown()) {
            // Keeps the wanted values aside and puts the range back to what the owner last heard,
            // so the shown range does not run ahead of the owner.
            m_heldStart = range.start;
            m_heldEnd = range.end;
            range.start = m_lastSentStart;
            range.end = m_lastSentEnd;
        } else {
            // Held values belong to the drag in progress only.
            m_heldStart = m_heldEnd = CVRXTime::kUnknown;
        }
        // Setting the same timer again restarts it, so it fires 500 ms after the last held change,
        // once the mouse rests.
        if (m_hWnd)
            SetTimer(kHeldTimer, kHeldDelayMs);
        return TRUE;
    }
    if (m_hWnd)
        KillTimer(kHeldTimer);
    m_heldStart = m_heldEnd = CVRXTime::kUnknown;
    m_lastSent[static_cast<std::size_t>(code)] = now;
    TimelineNotify n;
    n.code = code;
    n.start = range.start;
    n.end = range.end;
    n.id = range.nId;
    Send(n);
    // The position follows the edge being moved. TLN_RANGE_CHANGED does not say which edge that
    // was, so the code sent before it decides; m_nLastCode must therefore be updated after this.
    if (code == TLN_MOVING || code == TLN_START_MOVING)
        m_position = range.start;
    else if (code == TLN_END_MOVING)
        m_position = range.end;
    else if (code == TLN_RANGE_CHANGED)
        m_position = m_nLastCode == TLN_END_MOVING ? range.end : range.start;
    m_nLastCode = code;
    m_lastSentStart = range.start;
    m_lastSentEnd = range.end;
    return TRUE;
}

void CVRXTimeline::OnHeldTimer()
{
    // A window timer repeats until killed, and one delivery is enough.
    KillTimer(kHeldTimer);
    TimelineRange* dragged = FindRange(m_nDraggedId);
    if (!dragged || m_heldStart.IsUnknown() || m_heldEnd.IsUnknown())
        return;
    dragged->start = m_heldStart;
    dragged->end = m_heldEnd;
    // Repeats the last code with the held values, so the owner learns where a drag came to rest
    // even if no further mouse move follows.
    Notify(m_nLastCode, *dragged);
    Refresh(true);
}

// Gives the range the values the throttle held back, if there are some, so the last step of a drag
// is not lost. Clearing them and stopping the timer keeps them from being applied a second time.
void CVRXTimeline::ApplyHeldValues(TimelineRange& range)
{
    if (m_heldStart.IsKnown() && m_heldEnd.IsKnown()) {
        range.start = m_heldStart;
        range.end = m_heldEnd;
    }
    m_heldStart = m_heldEnd = CVRXTime::kUnknown;
    if (m_hWnd)
        KillTimer(kHeldTimer);
}

BOOL CVRXTimeline::QueryAddRange(const TimelineRange& range)
{
    if (!m_callback)
        return FALSE;
    TimelineNotify n;
    n.code = TLN_QUERY_ADD;
    n.start = range.start;
    n.end = range.end;
    n.id = range.nId;
    // Consent is the preset: an owner that does not touch the field allows the range. Without a
    // callback the answer is no.
    n.allow = 1;
    Send(n);
    m_nLastCode = TLN_QUERY_ADD;
    return n.allow;
}

HRESULT CVRXTimeline::SnapTime(CVRXTime& time, bool start)
{
    if (!m_callback)
        return ReportError(theTrace, ".\\VRXTimeline.cpp", 412, E_UNEXPECTED);
    TimelineNotify n;
    n.code = TLN_SNAP_TIME;
    n.time = time;
    n.startFlag = start ? 1 : 0;
    HRESULT hr = Send(n);
    // The time is taken over whatever the result, so the owner can change it even when it returns
    // a failure. m_nLastCode is left alone, so a snap query during a drag does not hide which edge
    // is moving.
    time = n.time;
    return hr;
}

BOOL CVRXTimeline::RequestMode(bool copyMode)
{
    TimelineNotify n;
    n.code = TLN_MODE;
    n.copyMode = copyMode ? 1 : 0;
    n.allow = 1;
    if (!m_callback)
        return FALSE;
    Send(n);
    m_nLastCode = TLN_MODE;
    return n.allow;
}

HRESULT CVRXTimeline::SelectRange(int id, bool redraw, bool notify)
{
    // Selecting the selected range again does nothing, provided it still exists.
    if (m_nSelectedId >= 0 && id == m_nSelectedId && FindRange(id))
        return S_OK;
    if (id >= 0 && !FindRange(id))
        return ReportError(theTrace, ".\\VRXTimeline.cpp", 478, E_INVALIDARG);
    // Otherwise the first throttled change of the new range would put it back to the times of the
    // old one.
    m_lastSentStart = m_lastSentEnd = CVRXTime::kUnknown;
    // SetPosition returns early for an unchanged time. Without this, a range starting at the old
    // position would get neither its redraw nor its TLN_POSITION.
    m_position = CVRXTime::kUnknown;
    m_nSelectedId = -1;
    if (id < 0) {
        if (redraw)
            Refresh();
        return S_OK;
    }
    m_nSelectedId = id;
    TimelineRange* range = FindRange(id);
    // The owner hears the position first and TLN_SELECTED after it.
    SetPosition(range->start, false, notify);
    if (redraw)
        Refresh();
    if (notify)
        Notify(TLN_SELECTED, *range);
    return S_OK;
}

HRESULT CVRXTimeline::DeleteRange(int id, bool redraw)
{
    if (m_style.noEditing)
        return S_FALSE;
    auto it = std::find_if(m_ranges.begin(), m_ranges.end(), [id](const TimelineRange& r) { return r.nId == id; });
    if (it == m_ranges.end())
        return ReportError(theTrace, ".\\VRXTimeline.cpp", 531, E_INVALIDARG);
    if (m_nSelectedId == id)
        m_nSelectedId = -1;
    if (m_nDraggedId == id) {
        m_nDraggedId = -1;
        m_drag.part = -1;
    }
    if (m_hotRangeId == id)
        m_hotRangeId = m_hotRangePart = -1;
    m_lastSentStart = m_lastSentEnd = CVRXTime::kUnknown;
    // The notification needs the times and id after the erase has destroyed the range.
    TimelineRange removed = *it;
    m_ranges.erase(it);
    // m_order holds pointers to the elements of m_ranges, so it must be rebuilt before other code
    // walks it.
    RebuildOrder();
    if (redraw)
        Refresh();
    Notify(TLN_RANGE_DELETED, removed);
    return S_OK;
}

TimelineRange* CVRXTimeline::FindRange(int id)
{
    if (id < 0)
        return nullptr;
    for (TimelineRange& r : m_ranges)
        if (r.nId == id)
            return &r;
    return nullptr;
}

CVRXTime CVRXTimeline::PrevRangeEnd(CVRXTime time) const
{
    // Falls back to the visible window's start, not the total span's. Since m_order is sorted and
    // free of overlaps, the last hit is the nearest: with ranges 2 to 4 and 6 to 8, time 7 gives 4
    // and time 8 gives 8.
    CVRXTime found = m_style.windowStart;
    for (const TimelineRange* r : m_order)
        if (r->end <= time)
            found = r->end;
    return found;
}

CVRXTime CVRXTimeline::NextRangeStart(CVRXTime time) const
{
    for (const TimelineRange* r : m_order)
        if (r->start >= time)
            return r->start;
    return m_style.windowEnd;
}

TimelineRange* CVRXTimeline::RangeBefore(CVRXTime time) const
{
    TimelineRange* found = nullptr;
    for (TimelineRange* r : m_order)
        if (r->start < time)
            found = r;
    return found;
}

TimelineRange* CVRXTimeline::RangeAfter(CVRXTime time) const
{
    for (TimelineRange* r : m_order)
        if (r->start > time)
            return r;
    return nullptr;
}

TimelineRange& CVRXTimeline::AppendRange(CVRXTime start, CVRXTime end)
{
    TimelineRange range;
    range.start = start;
    range.end = end;
    range.nId = m_nNextId++;
    m_ranges.push_back(range);
    // This can shorten the new range: 5 to 12 added before an existing 10 to 15 comes back as 5 to
    // 10.
    RebuildOrder();
    return m_ranges.back();
}

void CVRXTimeline::RebuildOrder()
{
    m_order.clear();
    for (TimelineRange& r : m_ranges)
        m_order.push_back(&r);
    std::stable_sort(m_order.begin(), m_order.end(),
                     [](const TimelineRange* a, const TimelineRange* b) { return a->start < b->start; });
    // Cuts each range where the next one starts, changing the ranges themselves. With 0 to 10 and
    // 4 to 6 the first becomes 0 to 4, and the time from 6 to 10 is then covered by neither. With
    // fewer than two ranges the loop does not run.
    for (std::size_t i = m_order.size(); i-- > 1;)
        if (m_order[i - 1]->end > m_order[i]->start)
            m_order[i - 1]->end = m_order[i]->start;
}

int CVRXTimeline::TimeToX(CVRXTime time, bool detail) const
{
    // The detail band maps the visible window, the overview band the total span; XToTime must
    // choose the same pairs to stay its inverse.
    const Rect& band = detail ? m_rcDetail : m_rcOverview;
    CVRXTime start = detail ? m_style.windowStart : m_style.totalStart;
    CVRXTime end = detail ? m_style.windowEnd : m_style.totalEnd;
    return ScaleTimeToX(time, start, end, band.X, band.Width);
}

CVRXTime CVRXTimeline::XToTime(int x, bool detail, bool align) const
{
    const Rect& band = detail ? m_rcDetail : m_rcOverview;
    CVRXTime start = detail ? m_style.windowStart : m_style.totalStart;
    CVRXTime end = detail ? m_style.windowEnd : m_style.totalEnd;
    CVRXTime t = ScaleXToTime(x, start, end, band.X, band.Width);
    if (align)
        AlignToStep(t);
    return t;
}

void CVRXTimeline::AlignToStep(CVRXTime& time) const
{
    time = AlignTimeToStep(time, m_snapStep);
}

void CVRXTimeline::SetPosition(CVRXTime time, bool scroll, bool notify)
{
    if (time == m_position)
        return;
    m_position = time;
    TimelineStyle& s = m_style;
    if (scroll && time.IsKnown() && (time > s.windowEnd || time < s.windowStart)) {
        LONGLONG length = SubTime(s.windowEnd, s.windowStart);
        // A window of 40 s moved to time 100 s becomes 90 to 130 while playing, which leaves room
        // ahead, and 70 to 110 otherwise.
        double share = m_nPlayState == Playing ? 0.25 : 0.75;
        CVRXTime start = SubTime(time, CVRXTime(static_cast<LONGLONG>(static_cast<double>(length) * share + 0.5)));
        // At either end of the total span the window is shifted back inside with its length kept.
        if (start < s.totalStart)
            start = s.totalStart;
        else if (AddTime(start, length) > s.totalEnd)
            start = SubTime(s.totalEnd, length);
        s.windowStart = start;
        s.windowEnd = AddTime(start, length);
    }
    Refresh();
    if (notify && !scroll && m_callback) {
        TimelineNotify n;
        n.code = TLN_POSITION;
        n.start = time;
        n.speed = 1.0;
        Send(n);
    }
}

void CVRXTimeline::StepTime(CVRXTime& time, bool backwards, bool accelerate)
{
    const TimelineStyle& s = m_style;
    time = std::clamp<LONGLONG>(time, s.totalStart, s.totalEnd);
    if ((backwards && time <= s.totalStart) || (!backwards && time >= s.totalEnd))
        return;
    if (m_snapStep.IsUnknown() || m_snapStep <= 0)
        return;
    LONGLONG step = m_snapStep;
    LONGLONG length = SubTime(s.windowEnd, s.windowStart);
    const CVRXTime entry = time;
    bool raisedOnce = false, raisedTwice = false;
    auto notPast = [&] { return backwards ? time >= entry : time <= entry; };
    // The owner may snap a step back to where it began, so the loop goes on until the time has
    // passed its entry value. With key frames every 50, entry 100 and step 10, the tries 110, 120
    // and 140 snap back to 100; 180 snaps to 150 and ends it.
    while (notPast() && time >= s.totalStart && time <= s.totalEnd) {
        // While a key is held the step grows to at least 1% of the visible window after one second
        // and 5% after five: 1 s and 5 s for a window of 100 s. The hold time runs across calls.
        if (accelerate && m_drag.keyMoveStart.IsNonZero()) {
            CVRXTime held = SubTime(Now(), m_drag.keyMoveStart);
            if (!raisedOnce && held > 1 * kSecond) {
                raisedOnce = true;
                step = std::max<LONGLONG>(step, static_cast<LONGLONG>(static_cast<double>(length) * 0.01 + 0.5));
            }
            if (!raisedTwice && held > 5 * kSecond) {
                raisedTwice = true;
                step = std::max<LONGLONG>(step, static_cast<LONGLONG>(static_cast<double>(length) * 0.05 + 0.5));
            }
        }
        CVRXTime next = backwards ? SubTime(time, step) : AddTime(time, step);
        // Past the span's end the step tries the end itself once.
        bool atEdge = next.IsUnknown() || next < s.totalStart || next > s.totalEnd;
        if (atEdge)
            next = backwards ? s.totalStart : s.totalEnd;
        if (atEdge && next == time)
            break;
        time = next;
        if (SnapTime(time, backwards) != S_OK || atEdge)
            break;
        // Grows both ways, so an owner that snaps back to the same key
        // frame cannot keep the loop going.
        step = static_cast<LONGLONG>(2.0 * static_cast<double>(step) + 0.5);
    }
}

void CVRXTimeline::SetPlayState(int state)
{
    m_nPlayState = state;
    UpdateButtonStates();
    Refresh();
}

void CVRXTimeline::SetSpeed(int factor, bool slower)
{
    // An unchanged speed is not reported again.
    if (factor == m_nSpeed && slower == m_bSlower)
        return;
    m_nSpeed = factor;
    m_bSlower = slower;
    if (m_buttons[9].state == BtnPressed)
        m_buttons[9].state = BtnNormal;
    TimelineNotify n;
    n.code = TLN_SPEED;
    n.speed = CurrentSpeed();
    Send(n);
    Refresh();
}

// Doubles the visible window around its middle, up to the total span. Like ZoomIn it changes just
// the window; redrawing is left to the caller.
void CVRXTimeline::ZoomOut()
{
    TimelineStyle& s = m_style;
    LONGLONG length = SubTime(s.windowEnd, s.windowStart);
    CVRXTime mid = AddTime(s.windowStart, static_cast<LONGLONG>(static_cast<double>(length) * 0.5 + 0.5));
    LONGLONG total = SubTime(s.totalEnd, s.totalStart);
    CVRXTime length2 = static_cast<LONGLONG>(2.0 * static_cast<double>(length) + 0.5);
    if (length2 >= total) {
        s.windowStart = s.totalStart;
        s.windowEnd = s.totalEnd;
        return;
    }
    CVRXTime from = SubTime(mid, length), to = AddTime(mid, length);
    // The doubled window is shorter than the total here, so it can stick out at one end at most
    // and is moved back from there. With a total of 0 to 100, a window of 80 to 100 would become
    // 70 to 110 and is set to 60 to 100.
    if (from >= s.totalStart && to <= s.totalEnd) {
        s.windowStart = from;
        s.windowEnd = AddTime(from, length2);
    } else if (from >= s.totalStart) {
        s.windowStart = SubTime(s.totalEnd, length2);
        s.windowEnd = s.totalEnd;
    } else if (to <= s.totalEnd) {
        s.windowStart = s.totalStart;
        s.windowEnd = AddTime(s.totalStart, length2);
    }
}

bool CVRXTimeline::ZoomIn()
{
    TimelineStyle& s = m_style;
    CVRXTime length = SubTime(s.windowEnd, s.windowStart);
    CVRXTime mid = AddTime(s.windowStart, static_cast<LONGLONG>(static_cast<double>(length) * 0.5 + 0.5));
    CVRXTime length2 = length;
    length2.Scale(0.5);
    // The window is not made shorter than one second: 2 s can still be halved, while 1.5 s returns
    // false and stays unchanged.
    if (length2 < 1 * kSecond)
        return false;
    // Half the new length goes before the middle: 10 to 30 has its middle at 20 and becomes 15 to
    // 25.
    s.windowStart = SubTime(mid, static_cast<LONGLONG>(static_cast<double>(length2) * 0.5 + 0.5));
    s.windowEnd = AddTime(s.windowStart, length2);
    return true;
}
