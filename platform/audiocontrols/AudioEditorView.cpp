/*
 * Draws an audio document's waveform with ruler, selection and cursor, and turns left drags into
 * selections. Horizontal positions are worked out from m_first, the frame at the left edge, and
 * FramesPerPixel, so that painting, hit testing and zooming share one scale. The document and the
 * look are read by reference and never changed here: a drag is reported through m_select, and
 * Refresh asks for a repaint. Messages come in at OnWndMsg, which leads painting to Draw and the
 * mouse to OnMouse.
 */
#include "platform/audiocontrols/AudioEditorView.h"

#include "platform/audiocontrols/ControlWindow.h"
#include "platform/ui/Input.h"

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The closest zoom, at which one frame spans 16 pixels.
constexpr double kSmallestZoom = 1.0 / 16; // frames a pixel

wxColour Colour(COLORREF c)
{
    // A COLORREF has red in its lowest byte: 0xB3E6FC is red 0xFC, green 0xE6, blue 0xB3.
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A ruler step in seconds that leaves at least 80 pixels between labels.
double RulerStep(double pixelsPerSecond)
{
    // The steps ascend, so the first that fits is the finest. At 100 pixels a second, 0.5 gives
    // only 50 pixels and 1.0 gives 100, so the labels are a second apart.
    for (double step : {0.01, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (step * pixelsPerSecond >= 80)
            return step;
    return 1800.0;
}

} // namespace

HRESULT AudioEditorView::MakeWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window)
{
    return MakeControlWindow(*this, kClassName, parent, rect, id, style, window);
}

int AudioEditorView::Width() const
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // Without a window the rectangle stays zero; the result is then 1, so that Zoom can divide by
    // it.
    return std::max<int>(client.right, 1);
}

double AudioEditorView::FramesPerPixel(int width) const
{
    if (m_zoom > 0)
        return m_zoom;
    // 441000 frames across 1000 pixels give 441 frames a pixel. A very short or empty document
    // stops at the closest zoom, so the result is never 0 and the wave may end before the right
    // edge.
    return std::max(double(m_document.Frames()) / std::max(width, 1), kSmallestZoom);
}

std::size_t AudioEditorView::FrameAt(int x, int width) const
{
    // A captured drag can leave the window: x below 0 counts as 0, and the result is capped at the
    // document's end. From frame 1000 at 441 frames a pixel, x = 100 gives frame 45100.
    const double at = double(m_first) + std::max(x, 0) * FramesPerPixel(width);
    return std::min(std::size_t(std::llround(at)), m_document.Frames());
}

void AudioEditorView::Zoom(double factor)
{
    const int width = Width();
    // Never below kSmallestZoom, as the clamp needs its upper bound to be no less than its lower
    // one.
    const double fit = std::max(double(m_document.Frames()) / width, kSmallestZoom);
    const double zoom = std::clamp(FramesPerPixel(width) * factor, kSmallestZoom, fit);
    // Reaching the fit stores 0 instead of the number, so the view goes on fitting when the width
    // or the document changes.
    m_zoom = zoom >= fit ? 0 : zoom;
    // The selection's start stays in view, a quarter in from the left.
    const double shown = FramesPerPixel(width) * width;
    // Worked out in double because an early selection makes it negative before the clamp. With
    // 40000 frames shown and a selection at 100000, the view starts at 90000, unless the document
    // ends too soon for that.
    const double start = double(m_document.Selection().start) - shown / 4;
    const double last = std::max(0.0, double(m_document.Frames()) - shown);
    m_first = m_zoom ? std::size_t(std::clamp(start, 0.0, last)) : 0;
    Refresh();
}

void AudioEditorView::ZoomIn()
{
    Zoom(0.5);
}

void AudioEditorView::ZoomOut()
{
    Zoom(2.0);
}

void AudioEditorView::DefaultView()
{
    m_zoom = 0;
    m_first = 0;
    Refresh();
}

void AudioEditorView::SetPlayPosition(std::optional<std::size_t> frame)
{
    m_playing = frame;
    Refresh();
}

void AudioEditorView::Refresh()
{
    // A document that became shorter can leave the left edge beyond its end.
    if (m_first > m_document.Frames())
        m_first = 0;
    if (m_hWnd)
        Invalidate(FALSE);
}

void AudioEditorView::PaintRuler(wxGraphicsContext& gc, int width)
{
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(Colour(m_look.ruler)));
    gc.DrawRectangle(0, 0, width, kRulerHeight);
    const double fpp = FramesPerPixel(width);
    const double pixelsPerSecond = m_document.Rate() / fpp;
    const double step = RulerStep(pixelsPerSecond);
    gc.SetFont(wxFont(wxFontInfo(7)), Colour(m_look.wave));
    gc.SetPen(wxPen(Colour(m_look.wave)));
    const double firstSecond = m_first / double(m_document.Rate());
    // Begins at the first multiple of the step at or after the left edge: from 2.3 s with a step
    // of 1 s, the first mark is at 3 s. The loop ends when x reaches the width.
    for (double t = std::ceil(firstSecond / step) * step;; t += step) {
        const double x = (t - firstSecond) * pixelsPerSecond;
        if (x >= width)
            break;
        gc.StrokeLine(x, kRulerHeight - 5, x, kRulerHeight);
        gc.DrawText(wxString::Format(step < 1 ? "%.2f s" : "%.0f s", t), x + 2, 1);
    }
}

void AudioEditorView::PaintLane(wxGraphicsContext& gc, int top, int height, int width, int channel)
{
    const auto ch = std::size_t(m_document.Channels());
    const double fpp = FramesPerPixel(width);
    const double middle = top + height / 2.0;
    const double scale = height / 2.0 / 32768.0;
    gc.SetPen(wxPen(Colour(m_look.lines)));
    gc.StrokeLine(0, middle, width, middle);
    gc.SetPen(wxPen(Colour(m_look.wave)));
    for (int x = 0; x < width; ++x) {
        const auto from = std::size_t(m_first + x * fpp);
        // A column covers at least one frame, so neighbouring columns repeat a frame when zoomed
        // in close. At the document's end the range becomes empty and the wave stops.
        const auto to = std::min(std::max(from + 1, std::size_t(m_first + (x + 1) * fpp)), m_document.Frames());
        if (from >= to)
            break;
        std::vector<int16_t> samples;
        try {
            samples = m_document.Read(from, to - from);
        } catch (const std::bad_alloc&) {
            break; // the sample file cannot be read: the wave ends there
        }
        // Starting from the opposite extremes makes the first value set both.
        int low = 32767;
        int high = -32768;
        for (std::size_t f = 0; f < to - from; ++f) {
            int value = 0;
            // Samples are interleaved by frame. A negative channel asks for the mix, the average
            // of the frame's channels, summed in an int to leave room beyond 16 bits.
            if (channel < 0) {
                for (std::size_t c = 0; c < ch; ++c)
                    value += samples[f * ch + c];
                value /= int(ch);
            } else {
                value = samples[f * ch + std::size_t(channel)];
            }
            low = std::min(low, value);
            high = std::max(high, value);
        }
        // y grows downwards, so the highest value gives the upper end. The extra pixel keeps a
        // column visible when low and high are equal.
        gc.StrokeLine(x + 0.5, middle - high * scale, x + 0.5, middle - low * scale + 1);
    }
}

// Later shapes cover earlier ones: the selection lies under the wave, and the cursor over it.
void AudioEditorView::Draw(wxGraphicsContext& gc, int width, int height)
{
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(Colour(m_look.back)));
    gc.DrawRectangle(0, 0, width, height);
    const double fpp = FramesPerPixel(width);
    const AudioDocument::Range selection = m_document.Selection();
    if (selection.Frames()) {
        const double x0 = (double(selection.start) - double(m_first)) / fpp;
        const double x1 = (double(selection.end) - double(m_first)) / fpp;
        gc.SetBrush(wxBrush(Colour(m_look.selection)));
        // At least a pixel wide, so a short selection still shows when zoomed out.
        gc.DrawRectangle(x0, kRulerHeight, std::max(x1 - x0, 1.0), height - kRulerHeight);
        gc.SetPen(wxPen(Colour(m_look.selectionEdge)));
        gc.StrokeLine(x0 + 0.5, kRulerHeight, x0 + 0.5, height);
        gc.StrokeLine(x1 - 0.5, kRulerHeight, x1 - 0.5, height);
    }
    const int lanes = m_look.channelView == 2 ? m_document.Channels() : 1;
    const int laneHeight = (height - kRulerHeight) / lanes;
    // A single lane is drawn as the mix, which for a mono document is the channel itself.
    for (int lane = 0; lane < lanes; ++lane)
        PaintLane(gc, kRulerHeight + lane * laneHeight, laneHeight, width, lanes == 1 ? -1 : lane);
    gc.SetPen(wxPen(Colour(m_look.lines), 2));
    for (int lane = 1; lane < lanes; ++lane)
        gc.StrokeLine(0, kRulerHeight + lane * laneHeight, width, kRulerHeight + lane * laneHeight);
    const double cursor = (double(m_playing.value_or(selection.start)) - double(m_first)) / fpp;
    gc.SetPen(wxPen(Colour(m_look.wave), m_playing ? 2 : 1));
    gc.StrokeLine(cursor + 0.5, kRulerHeight, cursor + 0.5, height);
    PaintRuler(gc, width);
    if (m_look.border) {
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.SetPen(wxPen(Colour(m_look.wave)));
        gc.DrawRectangle(0, 0, width - 1, height - 1);
    }
}

void AudioEditorView::OnMouse(UINT message, int x)
{
    const std::size_t frame = FrameAt(x, Width());
    if (message == WM_LBUTTONDOWN) {
        // The anchor marks a drag in progress; moves without one are ignored. The capture keeps
        // moves and the button's release coming when the pointer leaves the window.
        m_anchor = frame;
        ::SetCapture(m_hWnd);
    } else if (!m_anchor) {
        return;
    }
    // The anchor goes first, so a drag to the left reports a from greater than its to, and a click
    // reports two equal frames.
    m_select(*m_anchor, frame);
    if (message == WM_LBUTTONUP) {
        m_anchor.reset();
        ::ReleaseCapture();
    }
    Refresh();
}

BOOL AudioEditorView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (HandlePaintMessage(*this, message, result,
                           [this](wxGraphicsContext& gc, int width, int height) { Draw(gc, width, height); }))
        return TRUE;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        OnMouse(message, GET_X_LPARAM(lParam));
        break;
    case WM_SIZE:
        Refresh();
        break;
    default:
        break;
    }
    // Mouse and size messages are passed on to the base class as well; only handled painting ends
    // above.
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
