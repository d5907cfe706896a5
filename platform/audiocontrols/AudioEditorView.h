// The editor's window: a time ruler over the waveform of each channel (or
// of the channels mixed), the selection drawn in its colour, the play
// position as a line. A left drag selects; a click puts the cursor. Zoom
// keeps the selection's start in view.
#pragma once

#include "platform/audiocontrols/AudioDocument.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <optional>

class wxGraphicsContext;
class wxImage;

struct EditorLook {
    COLORREF back = 0xF0F0F0;
    COLORREF ruler = 0xCDCDCD;
    COLORREF lines = 0xCDCDCD; // centre lines, lane borders
    COLORREF selection = 0xB3E6FC;
    COLORREF selectionEdge = 0x4080C0;
    COLORREF wave = 0x808080; // also the ruler's text and the cursor
    int channelView = 2; // 1 mixed, 2 a lane each
    int border = 0;      // 0 flat, 1 sunken
};

class AudioEditorView : public CWnd {
public:
    static constexpr const char* kClassName = "AudioEditorWave";
    static constexpr int kRulerHeight = 18;

    using SelectHandler = std::function<void(std::size_t from, std::size_t to)>;
    AudioEditorView(const AudioDocument& document, const EditorLook& look, SelectHandler select)
        : m_document(document), m_look(look), m_select(std::move(select))
    {
    }

    HRESULT MakeWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window);

    void ZoomIn();
    void ZoomOut();
    void DefaultView();
    void SetPlayPosition(std::optional<std::size_t> frame);
    // After the document or the look changed.
    void Refresh();

    // Frames a pixel column shows (the whole document across the width
    // when not zoomed).
    double FramesPerPixel(int width) const;
    std::size_t FirstFrame() const { return m_first; }
    std::size_t FrameAt(int x, int width) const;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int Width() const;
    void Zoom(double factor);
    void OnMouse(UINT message, int x);
    void Draw(wxGraphicsContext& gc, int width, int height);
    void PaintRuler(wxGraphicsContext& gc, int width);
    void PaintLane(wxGraphicsContext& gc, int top, int height, int width, int channel);

    const AudioDocument& m_document;
    const EditorLook& m_look;
    SelectHandler m_select;
    double m_zoom = 0; // frames a pixel; 0 fits the document
    std::size_t m_first = 0;
    std::optional<std::size_t> m_anchor;
    std::optional<std::size_t> m_playing;
};
