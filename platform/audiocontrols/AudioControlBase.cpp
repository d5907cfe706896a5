/*
 * Takes in sample frames, keeps the newest one and draws the control from it. TakeFrame stores the
 * samples, has the derived control analyse them and asks for a repaint; painting then goes through
 * Draw, which fills the background before the control's own Paint. The window and Render share
 * that path, so an image can be made without a window. Format setters take full effect with the
 * next frame, when m_frame is resized.
 */
#include "platform/audiocontrols/AudioControlBase.h"

#include "platform/audiocontrols/ControlWindow.h"
#include "platform/win/Sync.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr LONG kMostChannels = 8;
constexpr LONG kMostSamplesPerFrame = 1 << 16;

} // namespace

HRESULT CAudioControlBase::MakeWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window)
{
    return MakeControlWindow(*this, kClassName, parent, rect, id, style, window);
}

HRESULT CAudioControlBase::SetFormatValues(LONG sampleRate, LONG channels)
{
    // Both values are checked before either is stored, so a refused call keeps the old format. The
    // sample readers divide by the channel count, so it must not be 0.
    if (sampleRate <= 0 || channels <= 0 || channels > kMostChannels)
        return E_INVALIDARG;
    m_rate = sampleRate;
    m_channels = channels;
    return S_OK;
}

HRESULT CAudioControlBase::SetSamplesPerFrame(LONG count)
{
    if (count <= 0 || count > kMostSamplesPerFrame)
        return E_INVALIDARG;
    m_samplesPerFrame = count;
    return S_OK;
}

HRESULT CAudioControlBase::TakeFrame(SAFEARRAY** frame)
{
    SAFEARRAY* array = frame ? *frame : nullptr;
    // Zeroed first, so a null or short array leaves silence in the rest. With the defaults this is
    // 2 x 4096 = 8192 values.
    m_frame.assign(static_cast<size_t>(m_channels) * m_samplesPerFrame, 0);
    if (array) {
        if (array->cDims != 1 || array->cbElements != sizeof(short))
            return DISP_E_TYPEMISMATCH;
        void* data = nullptr;
        HRESULT hr = SafeArrayAccessData(array, &data);
        if (FAILED(hr))
            return hr;
        // Values beyond the set frame size are dropped.
        const size_t count = std::min<size_t>(array->rgsabound[0].cElements, m_frame.size());
        if (count)
            std::memcpy(m_frame.data(), data, count * sizeof(short));
        SafeArrayUnaccessData(array);
    }
    // Runs for silent frames too, since this is what lets bars and needles fall back. It needs the
    // samples copied and must come before the repaint.
    Analyse(GetTickCount());
    if (m_hWnd)
        Invalidate(FALSE);
    return S_OK;
}

std::vector<float> CAudioControlBase::ChannelSamples(int channel) const
{
    std::vector<float> out;
    if (channel < 0 || channel >= m_channels)
        return out;
    out.reserve(m_frame.size() / m_channels);
    // Samples are interleaved: with two channels, channel 1 reads indices 1, 3, 5 and so on.
    for (size_t i = channel; i < m_frame.size(); i += m_channels)
        out.push_back(m_frame[i] / 32768.0f);
    return out;
}

std::vector<float> CAudioControlBase::MixedSamples() const
{
    std::vector<float> out(m_frame.size() / m_channels, 0.0f);
    // Each sample is divided by the channel count, so the mix is an average within -1..1: 16384
    // and 0 give 0.25. The bound skips an incomplete last group, possible when the channel count
    // changed after the frame came in.
    for (size_t i = 0; i < out.size() * m_channels; ++i)
        out[i / m_channels] += m_frame[i] / 32768.0f / m_channels;
    return out;
}

bool CAudioControlBase::AtRest() const
{
    // Before the first frame m_frame is empty and counts as silence.
    return std::all_of(m_frame.begin(), m_frame.end(), [](short s) { return s == 0; }) && Settled();
}

void CAudioControlBase::Draw(wxGraphicsContext& gc, int width, int height)
{
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetPen(*wxTRANSPARENT_PEN);
    // COLORREF keeps red in the low byte and blue in the third.
    gc.SetBrush(wxBrush(wxColour(m_background & 0xFF, (m_background >> 8) & 0xFF, (m_background >> 16) & 0xFF)));
    gc.DrawRectangle(0, 0, width, height);
    Paint(gc, width, height);
}

wxImage CAudioControlBase::Render(int width, int height)
{
    return RenderControlImage(width, height, [this](wxGraphicsContext& gc, int w, int h) { Draw(gc, w, h); });
}

BOOL CAudioControlBase::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (HandlePaintMessage(*this, message, result,
                           [this](wxGraphicsContext& gc, int width, int height) { Draw(gc, width, height); }))
        return TRUE;
    switch (message) {
    case WM_CONTEXTMENU:
    case WM_KEYDOWN:
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessage(parent, message, wParam, lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        if (HWND parent = ::GetParent(m_hWnd)) {
            // WM_PARENTNOTIFY carries the point in the parent's client coordinates, so it is
            // mapped before sending.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::MapWindowPoints(m_hWnd, parent, &at, 1);
            ::SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), MAKELPARAM(at.x, at.y));
        }
        OnEventMessage(message, wParam, lParam);
        break;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_SIZE:
        OnEventMessage(message, wParam, lParam);
        break;
    default:
        break;
    }
    // Mouse and size messages still reach the base class after the control has seen them.
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
