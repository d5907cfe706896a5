// The timeline's images, fonts and cursors, and its painting.
#include "vrx/controls/VRXTimeline.h"

#include "platform/gdiplus/ResBitmap.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PathCompact.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SysColors.h"
#include "vrx/GdiPlusText.h"
#include "vrx/GdiPlusTools.h"
#include "vrx/VRXFontTool.h"
#include "vrx/VRXWinAppBase.h"
#include "vrx/controls/VRXTimelineMath.h"
#include "vrx/controls/VRXTimelineResources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Gdiplus;

namespace {

// The opaque magenta behind the button strips. Frame copies it unchanged and DrawButtons keys it
// out, so it has to equal the strips' background exactly.
constexpr ARGB kKey = 0xFFFF00FF;
constexpr DWORD kDurationFlags = 19;
constexpr int kTextBoxFlags = TEXTBOX_OUTLINE | TEXTBOX_FILL | TEXTBOX_TEXT;

// One frame of a strip of equal frames side by side.
std::unique_ptr<Bitmap> Frame(const Bitmap& strip, int index, int width)
{
    int height = static_cast<int>(strip.GetHeight());
    std::vector<ARGB> pixels;
    pixels.reserve(static_cast<std::size_t>(width * height));
    // Pixels are collected row by row, starting at column index * width. In a strip 66 pixels
    // wide, frame 2 covers columns 44 to 65, so the strip must be at least (index + 1) * width
    // wide.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(strip.GetPixel(index * width + x, y));
    auto out = std::make_unique<Bitmap>();
    out->Assign(width, height, std::move(pixels));
    return out;
}

// Gives the application's font when there is an application object, otherwise one local font
// shared by all calls. The result is a reference, not a copy.
VRXDefaultFont& DefaultFont()
{
    static VRXDefaultFont own;
    CVRXWinAppBase* app = GetVRXApp();
    return app ? app->m_DefaultFont : own;
}

// Makes an 8-point font of the weight; the caller owns it. If the font tool gives nothing or a
// font in error, that one is deleted and a "Sans" font takes its place, bold from FW_BOLD upwards.
std::unique_ptr<Font> PointFont(LONG weight)
{
    Font* font = nullptr;
    CVRXFontTool::CreateGdiPlusPointFont(DefaultFont(), &font, 8, weight, 0);
    if (!font || font->GetLastStatus() != Ok) {
        delete font;
        font = new Font("Sans", 11, weight >= FW_BOLD ? FontStyleBold : FontStyleRegular);
    }
    return std::unique_ptr<Font>(font);
}

std::string Duration(CVRXTime t)
{
    std::string text;
    CVRXTime::FormatDurationString(text, t, kDurationFlags);
    return text;
}

StringFormat Aligned(StringAlignment horizontal, StringAlignment vertical)
{
    StringFormat f;
    f.SetAlignment(horizontal);
    f.SetLineAlignment(vertical);
    return f;
}

// A text box with its corner (given by the alignment) at the point; the
// box drawn is returned.
Rect TextBoxAt(Graphics& g, const std::string& text, const Font* font, PointF at, StringAlignment horizontal,
               StringAlignment vertical, ARGB textColour, ARGB fill, ARGB frame, int margin)
{
    StringFormat format = Aligned(horizontal, vertical);
    RectF box;
    DrawTextBox(box, g, text, font, at, &format, Color(textColour), Color(fill), Color(frame), margin, margin, margin,
                margin, kTextBoxFlags);
    // The corner is cut to whole pixels and the size rounded up plus one, so the rectangle still
    // covers the box. With X 10.9 and width 20.9 the box ends at 31.8; 10 + 21 would stop at 31,
    // while 10 + 22 reaches 32.
    return Rect{static_cast<INT>(box.X), static_cast<INT>(box.Y), static_cast<INT>(std::ceil(box.Width)) + 1,
                static_cast<INT>(std::ceil(box.Height)) + 1};
}

// Dark lines at the top and left and light ones at the bottom and right make the area look sunk.
// The lines lie on the rectangle's own outermost pixels, hence the - 1, and the light ones come
// last and take the corners they share.
void SunkenFrame(Graphics& g, const Rect& r)
{
    Pen dark(Color(ArgbFromColorref(GetSysColor(COLOR_3DDKSHADOW))));
    Pen light(Color(ArgbFromColorref(GetSysColor(COLOR_3DLIGHT))));
    int right = r.X + r.Width - 1, bottom = r.Y + r.Height - 1;
    g.DrawLine(&dark, r.X, r.Y, right, r.Y);
    g.DrawLine(&dark, r.X, r.Y, r.X, bottom);
    g.DrawLine(&light, r.X, bottom, right, bottom);
    g.DrawLine(&light, right, r.Y, right, bottom);
}

// A frame of the width inside the rectangle, filled with the brush.
void FrameWith(Graphics& g, const Brush& brush, const Rect& r, int width)
{
    // The four bars overlap at the corners, so a translucent brush would look denser there.
    g.FillRectangle(&brush, Rect{r.X, r.Y, r.Width, width});
    g.FillRectangle(&brush, Rect{r.X, r.Y + r.Height - width, r.Width, width});
    g.FillRectangle(&brush, Rect{r.X, r.Y, width, r.Height});
    g.FillRectangle(&brush, Rect{r.X + r.Width - width, r.Y, width, r.Height});
}

} // namespace

// The order matters: registration comes before any load by id, and the fonts before
// MakeModeButton, which measures with m_font. A further call keeps the fonts but loads the images
// and cursors again.
void CVRXTimeline::LoadResources()
{
    RegisterTimelineResources();
    if (!m_font) {
        m_font = PointFont(0);
        m_boldFont = PointFont(FW_BOLD);
    }
    LoadButtonImages();
    MakeModeButton();
    // Index 0 is the texture with focus, 1 the one without; DrawDetail picks by the same
    // numbering.
    for (int i = 0; i < 2; ++i) {
        ResBitmap texture(nullptr, i == 0 ? m_style.textureFocused : m_style.textureUnfocused, RT_BITMAP_NAME);
        m_texture[i] = texture.IsEmpty() ? nullptr : std::make_unique<Bitmap>(texture);
    }
    // Taken from the focused texture alone. A height of 0 turns off the strips and also the
    // position marker in the detail band.
    m_stripHeight = m_texture[0] ? static_cast<int>(m_texture[0]->GetHeight()) : 0;
    for (std::size_t i = 0; i < m_cursors.size(); ++i)
        m_cursors[i] = LoadCursorResource(m_style.cursors[i]);
    // Set last, because Draw paints nothing until it is true.
    m_resourcesLoaded = true;
}

void CVRXTimeline::LoadButtonImages()
{
    // The mode button at index 14 has no strip here; MakeModeButton draws its images.
    for (int i = 0; i < kButtonCount - 1; ++i) {
        ToolButton& b = m_buttons[static_cast<std::size_t>(i)];
        ResBitmap strip(nullptr, m_style.buttonImages[static_cast<std::size_t>(i)], RT_PNG_NAME);
        // A strip holds three frames, so 66 pixels give buttons 22 wide and 108 give 36. A missing
        // or too narrow strip leaves the button as it was, and DrawButtons passes over a button
        // with no image.
        int width = static_cast<int>(strip.GetWidth()) / 3;
        if (strip.IsEmpty() || width <= 0)
            continue;
        for (int state = 0; state < 3; ++state)
            b.images[static_cast<std::size_t>(state)] = Frame(strip, state, width);
        // Derived from the normal frame, so it can only be made after the loop above. The button
        // takes ownership of the new bitmap.
        b.images[BtnDisabled].reset(CreateGrayedBitmap(*b.images[BtnNormal], kKey, kKey));
        b.rect.Width = width;
        b.rect.Height = static_cast<int>(strip.GetHeight());
    }
}

// Sizes the button for the union of all the mode menu's texts, so that it need not change size
// when the mode is switched, then draws its images. DrawButtons writes the text itself later.
void CVRXTimeline::MakeModeButton()
{
    CPopupMenu menu;
    menu.LoadMenu(IDR_TIMELINE_MODE);
    // The one-pixel bitmap is never shown; it only provides a Graphics to measure with.
    Bitmap scratch(1, 1);
    Graphics measure(&scratch);
    RectF all{};
    bool first = true;
    for (const CPopupMenu::Item& item : menu.Items()) {
        PointF origin{0, 0};
        RectF ink;
        if (MeasureStringInk(origin, ink, measure, item.text, m_font.get()) != Ok)
            continue;
        // The first measured text starts the union. Starting from the zero rectangle would always
        // pull the point 0,0 into it.
        if (first) {
            all = ink;
            first = false;
        } else {
            // Right and bottom are worked out before X and Y move, as they need the old corner.
            // With 2 to 62 joined to 0 to 50, right is 62 and the width 62; moving X first would
            // give 60.
            REAL right = std::max(all.X + all.Width, ink.X + ink.Width);
            REAL bottom = std::max(all.Y + all.Height, ink.Y + ink.Height);
            all.X = std::min(all.X, ink.X);
            all.Y = std::min(all.Y, ink.Y);
            all.Width = right - all.X;
            all.Height = bottom - all.Y;
        }
    }
    ToolButton& b = m_buttons[14];
    // Of the 28 extra pixels, 7 lie before the text and 14 are for the arrow's column, which
    // leaves 7 between the text and the arrow.
    int width = static_cast<int>(std::ceil(all.Width)) + 28;
    int height = static_cast<int>(std::ceil(all.Height)) + 6;
    // Its bottom lies 5 pixels above the overview band (Layout places x).
    b.rect = Rect{0, 22 - 5 - height, width, height};
    m_toolRect[16] = b.rect;
    for (int state = 0; state < 3; ++state) {
        // One pixel larger each way, since DrawRectangle puts its right and bottom lines at x =
        // width and y = height.
        auto image = std::make_unique<Bitmap>(width + 1, height + 1, 0);
        {
            // The inner block ends the Graphics before the bitmap it draws on is handed to the
            // button.
            Graphics g(image.get());
            SolidBrush face(Color(state == 0 ? 0xFFEDF9DB : 0xFFF4CFA3));
            g.FillRectangle(&face, Rect{0, 0, width, height});
            Pen frame(Color(m_style.timeFrame));
            g.DrawRectangle(&frame, Rect{0, 0, width, height});
            SolidBrush arrow(Color(m_style.timeText));
            // Centres the 7-pixel arrow box: a height of 20 gives top 6, and the triangle runs
            // from y 8 down to 13.
            int left = width - 14, top = (height - 7) / 2;
            Point tri[] = {{left, top + 2}, {left + 7, top + 2}, {left + 3, top + 7}};
            g.FillPolygon(&arrow, tri, 3);
        }
        b.images[static_cast<std::size_t>(state)] = std::move(image);
    }
    b.images[BtnDisabled].reset(CreateGrayedBitmap(*b.images[BtnNormal], kKey, kKey));
}

// Works out the position marker's rectangles in both bands. They depend on the bands, the visible
// window and the strip height, so they go stale when one of these changes.
void CVRXTimeline::PlacePositionMarkers()
{
    // Cleared first, so a marker that is out of view keeps width 0, which DrawPosition takes as
    // "do not draw".
    m_rcOverviewPos = Rect{};
    m_rcDetailPos = {};
    if (m_position.IsUnknown())
        return;
    const TimelineStyle& s = m_style;
    int x = TimeToX(m_position, true);
    // The pixel is tested as well as the time, so a position that lands at or past the band's
    // right edge gets no marker.
    if (m_position >= s.windowStart && m_position <= s.windowEnd && x >= m_rcDetail.X &&
        x < m_rcDetail.X + m_rcDetail.Width && m_stripHeight > 0) {
        // Six pixels wide from x - 3; DrawPosition adds the 3 again to find the line. One
        // rectangle covers the top strip's height, the other the bottom strip's.
        m_rcDetailPos[0] = Rect{x - 3, m_rcDetail.Y, 6, m_stripHeight};
        m_rcDetailPos[1] = Rect{x - 3, m_rcDetail.Y + m_rcDetail.Height - m_stripHeight, 6, m_stripHeight};
    }
    if (m_position >= s.totalStart && m_position <= s.totalEnd)
        m_rcOverviewPos = Rect{TimeToX(m_position, false) - 3, m_rcOverview.Y, 6, m_rcOverview.Height};
}

std::string CVRXTimeline::ModeText() const
{
    // The text is read from the menu, so the button and its popup show the same wording.
    CPopupMenu menu;
    menu.LoadMenu(IDR_TIMELINE_MODE);
    return menu.GetMenuString(m_style.deleteMode ? ID_TIMELINE_DELETE_MODE : ID_TIMELINE_COPY_MODE);
}

bool CVRXTimeline::StripsShown() const
{
    // Both strips must fit with more than 10 pixels between them: strips of 8 need a band at least
    // 27 high.
    return m_stripHeight > 0 && 2 * m_stripHeight + 10 < m_rcDetail.Height;
}

// Paints from back to front: the ranges lie over the detail band and the position over the ranges.
// Painting also stores the rectangles of the time labels, whose size depends on their text.
void CVRXTimeline::Draw(Graphics& g, const Rect& client)
{
    if (!m_resourcesLoaded)
        return;
    g.FillRectangle(m_style.background.GetBrush(), client);
    DrawTitle(g);
    DrawButtons(g);
    DrawOverview(g);
    DrawDetail(g);
    DrawTimeLabels(g);
    DrawRanges(g);
    DrawPosition(g);
}

void CVRXTimeline::DrawTitle(Graphics& g)
{
    if (m_style.title.empty())
        return;
    auto measure = [&](const std::string& text) {
        RectF box;
        g.MeasureString(text, m_font.get(), PointF{0, 0}, nullptr, &box);
        return static_cast<int>(std::ceil(box.Width));
    };
    // The title is centred, so the wider of its two neighbours, position time or mode button, is
    // kept free on both sides. A client width of 600 with a side of 100 leaves 600 - 200 - 28 =
    // 372.
    int side = std::max(measure(Duration(0)), measure("Delete-Mode") + 28);
    int width = m_rcClient.Width - 2 * side - 28;
    // In a very narrow control the neighbours are ignored and the title may use the whole width.
    if (width < 0)
        width = m_rcClient.Width;
    std::string title = CompactPath(m_style.title, width, measure);
    PointF at{static_cast<REAL>(m_rcOverview.X + m_rcOverview.Width / 2), static_cast<REAL>(m_rcOverview.Y - 5)};
    TextBoxAt(g, title, m_font.get(), at, StringAlignmentCenter, StringAlignmentFar, m_style.titleText,
              m_style.titleFill, m_style.titleFrame, 3);
}

void CVRXTimeline::DrawButtons(Graphics& g)
{
    // The strip images are opaque, so their magenta corners would show without this key.
    ImageAttributes keyed;
    keyed.SetColorKey(Color(kKey), Color(kKey));
    for (int i = 0; i < kButtonCount; ++i) {
        // Buttons 2 and 4 are not drawn. Buttons 0 and 1 take turns: 1 shows while m_bAudioOff is
        // set, 0 otherwise.
        if (i == 2 || i == 4 || (i == 0 && m_bAudioOff) || (i == 1 && !m_bAudioOff))
            continue;
        const ToolButton& b = m_buttons[static_cast<std::size_t>(i)];
        const Bitmap* image = b.images[static_cast<std::size_t>(b.state)].get();
        if (!image || b.rect.Width <= 0)
            continue;
        // Drawn at the image's own size, as the mode button's image is one pixel larger than its
        // rectangle.
        g.DrawImage(image, Rect{b.rect.X, b.rect.Y, static_cast<INT>(image->GetWidth()),
                                static_cast<INT>(image->GetHeight())},
                    0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()), &keyed);
    }
    SolidBrush text(Color(m_style.buttonText));
    const Rect& speed = m_buttons[9].rect;
    char label[32];
    // A speed of 4 reads "x4", or "x1/4" when m_bSlower is set.
    std::snprintf(label, sizeof label, m_bSlower ? "x1/%d" : "x%d", m_nSpeed);
    StringFormat centred = Aligned(StringAlignmentCenter, StringAlignmentCenter);
    g.DrawString(label, m_boldFont.get(),
                 RectF{REAL(speed.X), REAL(speed.Y - 1), REAL(speed.Width), REAL(speed.Height)}, &centred, &text);
    const Rect& mode = m_buttons[14].rect;
    StringFormat near = Aligned(StringAlignmentNear, StringAlignmentCenter);
    g.DrawString(ModeText(), m_font.get(), RectF{REAL(mode.X + 7), REAL(mode.Y), REAL(mode.Width - 7), REAL(mode.Height)},
                 &near, &text);
}

void CVRXTimeline::DrawOverview(Graphics& g)
{
    const Rect& o = m_rcOverview;
    if (o.Width <= 0)
        return;
    SolidBrush white(Color(0xFFFFFFFF));
    g.FillRectangle(&white, o);
    Pen black(Color(0xFF000000));
    g.DrawLine(&black, o.X, o.Y + o.Height / 2, o.X + o.Width - 1, o.Y + o.Height / 2);
    TLBrush red(static_cast<ARGB>(0xFFFF0000));
    const Rect& m = m_rcWindowMarker;
    // A negative part means nothing is hot. Any other value highlights the whole marker, and 0 or
    // 2 also gets a handle at the left or right end.
    const Brush* body = m_hotWindowPart < 0 ? red.GetBrush() : red.GetHighlightBrush();
    g.FillRectangle(body, m);
    if (m_hotWindowPart == 0 || m_hotWindowPart == 2) {
        SolidBrush handle(Color(0xFF90EE90));
        // A marker narrower than 10 pixels is covered completely, so the handle does not stick
        // out.
        int width = std::min(10, m.Width);
        g.FillRectangle(&handle, Rect{m_hotWindowPart == 0 ? m.X : m.X + m.Width - width, m.Y, width, m.Height});
    }
    // Grown by one pixel on each side, so the frame surrounds the band without covering its edge.
    SunkenFrame(g, Rect{o.X - 1, o.Y - 1, o.Width + 2, o.Height + 2});
}

void CVRXTimeline::DrawDetail(Graphics& g)
{
    const Rect& d = m_rcDetail;
    if (d.Width <= 0 || d.Height <= 0)
        return;
    g.FillRectangle(m_style.band.GetBrush(), d);
    const Bitmap* texture = m_texture[m_hasFocus ? 0 : 1].get();
    if (StripsShown() && texture) {
        // The perforations stretch with the zoom: with 60 seconds in total and 15 visible the
        // factor is 4, and a 16-pixel texture is drawn 64 wide. An empty window keeps the factor
        // at 1.
        LONGLONG window = m_style.windowEnd - m_style.windowStart;
        double stretch = window > 0 ? static_cast<double>(m_style.totalEnd - m_style.totalStart) / window : 1.0;
        // At least 1, because the loop below advances by the tile and would not end with 0.
        int tile = std::max(1, static_cast<int>(texture->GetWidth() * stretch + 0.5));
        int S = m_stripHeight;
        for (int y : {d.Y + 1, d.Y + d.Height - S - 1}) {
            Rect strip{d.X + 1, y, d.Width - 2, S};
            // The last tile can run past the strip's end; the clip cuts it off.
            g.SetClip(strip);
            for (int x = strip.X; x < strip.X + strip.Width; x += tile)
                g.DrawImage(texture, Rect{x, y, tile, S}, 0, 0, static_cast<INT>(texture->GetWidth()), S);
            g.ResetClip();
        }
    }
    SunkenFrame(g, d);
}

void CVRXTimeline::DrawTimeLabels(Graphics& g)
{
    const Rect& d = m_rcDetail;
    REAL y = static_cast<REAL>(d.Y + d.Height + 4);
    const TimelineStyle& s = m_style;
    // The box really drawn is kept as the tool rectangle. The start label begins at the band's
    // left edge, the end label finishes at its last column.
    m_toolRect[3] = TextBoxAt(g, Duration(s.windowStart), m_font.get(), PointF{REAL(d.X), y}, StringAlignmentNear,
                              StringAlignmentNear, s.timeText, s.timeFill, s.timeFrame, 2);
    m_toolRect[4] = TextBoxAt(g, Duration(s.windowEnd), m_font.get(), PointF{REAL(d.X + d.Width - 1), y},
                              StringAlignmentFar, StringAlignmentNear, s.timeText, s.timeFill, s.timeFrame, 2);
}

Rect CVRXTimeline::RangeBox(CVRXTime start, CVRXTime end) const
{
    // The end pixel is not included. An end before the start gives a negative width, which
    // DrawRange rejects.
    int x0 = TimeToX(start, true), x1 = TimeToX(end, true);
    Rect box{x0, m_rcDetail.Y, x1 - x0, m_rcDetail.Height};
    if (StripsShown() && m_rcDetail.Height >= 2 * m_stripHeight + 4) {
        // Keeps the box clear of both strips by 2 pixels: with strips of 8, a band 60 high gives a
        // box 10 lower and 40 high.
        box.Y += m_stripHeight + 2;
        box.Height -= 2 * (m_stripHeight + 2);
    }
    return box;
}

// Later ranges cover earlier ones, so the selected range follows the ordinary ones and the dragged
// one comes last. The dragged range is left out of the earlier passes so that it does not also
// appear at its old place.
void CVRXTimeline::DrawRanges(Graphics& g)
{
    for (const TimelineRange& r : m_ranges)
        if (r.nId != m_nSelectedId && r.nId != m_nDraggedId)
            DrawRange(g, r, r.start, r.end);
    if (const TimelineRange* selected = FindRange(m_nSelectedId); selected && selected->nId != m_nDraggedId)
        DrawRange(g, *selected, selected->start, selected->end);
    if (m_drag.newRange) {
        TimelineRange drawn;
        drawn.nId = m_nNextId;
        // Sorted, since a new range may be dragged to the left, which puts its end before its
        // start.
        DrawRange(g, drawn, std::min<LONGLONG>(m_drag.newStart, m_drag.newEnd),
                  std::max<LONGLONG>(m_drag.newStart, m_drag.newEnd));
    }
    if (const TimelineRange* dragged = FindRange(m_nDraggedId)) {
        // With keyMoveStart set the range's own times are drawn; otherwise the times of the drag
        // are.
        bool keyMove = m_drag.keyMoveStart.IsNonZero();
        DrawRange(g, *dragged, keyMove ? dragged->start : m_drag.newStart, keyMove ? dragged->end : m_drag.newEnd);
    }
}

void CVRXTimeline::DrawRange(Graphics& g, const TimelineRange& range, CVRXTime start, CVRXTime end)
{
    Rect box = RangeBox(start, end);
    // Also keeps an empty rectangle away from the gradient brushes below.
    if (box.Width <= 0 || box.Height <= 0)
        return;
    static TLBrush fallback(static_cast<ARGB>(0xFF4682B4));
    // The colour follows the id, not the place in the list: with 3 brushes, id 7 takes brush 1.
    // The fallback also avoids a remainder by zero when there are none.
    TLBrush& brush = m_rangeBrushes.empty()
                         ? fallback
                         : m_rangeBrushes[static_cast<std::size_t>(range.nId) % m_rangeBrushes.size()];
    // Unless playback is stopped, the fill is grey whatever the brush; the frames below still mark
    // the selected and hot range.
    if (m_nPlayState != Stopped) {
        LinearGradientBrush grey(box, Color(0xFF808080), Color(0xFFD3D3D3), LinearGradientModeVertical);
        g.FillRectangle(&grey, box);
    } else if (brush.m_kind == 1) {
        g.FillRectangle(brush.GetBrush(), box);
    } else {
        LinearGradientBrush fill(box, Color(brush.m_fore), Color(0xFFD3D3D3), LinearGradientModeVertical);
        g.FillRectangle(&fill, box);
    }
    Rect outline{box.X + 1, box.Y + 1, box.Width - 3, box.Height - 3};
    if (range.nId >= 0 && (range.nId == m_nSelectedId || range.nId == m_nDraggedId)) {
        if (brush.m_kind == 1) {
            FrameWith(g, SolidBrush(Color(brush.m_fore)), outline, 3);
        } else {
            LinearGradientBrush pen(outline, Color(0xFFFFFFFF), Color(brush.m_fore), LinearGradientModeVertical);
            FrameWith(g, pen, outline, 3);
        }
    }
    // Drawn last, over the selection frame. Part 1 frames the whole range, 0 marks its left edge
    // and 2 its right.
    if (range.nId >= 0 && range.nId == m_hotRangeId) {
        SolidBrush mark(Color(0xFFFF00FF));
        if (m_hotRangePart == 1)
            FrameWith(g, mark, outline, 3);
        else if (m_hotRangePart == 0)
            g.FillRectangle(&mark, Rect{box.X, box.Y, 3, box.Height});
        else if (m_hotRangePart == 2)
            g.FillRectangle(&mark, Rect{box.X + box.Width - 3, box.Y, 3, box.Height});
    }
}

void CVRXTimeline::DrawPosition(Graphics& g)
{
    if (m_position.IsUnknown())
        return;
    const Rect& d = m_rcDetail;
    if (m_rcDetailPos[0].Width > 0) {
        int x = m_rcDetailPos[0].X + 3;
        // For a band at y 100, 60 high, the line runs from 106 to 154. The triangles point inwards
        // at its ends, with their bases at 98 and 162, 2 pixels outside the band.
        int top = d.Y + 6, bottom = d.Y + d.Height - 6;
        Pen pen(Color(m_style.detailMarker));
        g.DrawLine(&pen, x, top, x, bottom);
        SolidBrush marker(Color(m_style.detailMarker));
        Point up[] = {{x, top}, {x - 4, top - 8}, {x + 4, top - 8}};
        Point down[] = {{x, bottom}, {x - 4, bottom + 8}, {x + 4, bottom + 8}};
        g.FillPolygon(&marker, up, 3);
        g.FillPolygon(&marker, down, 3);
    }
    const Rect& o = m_rcOverview;
    if (m_rcOverviewPos.Width > 0) {
        // The triangle reaches 2 pixels beyond the band above and below: a height of 12 gives half
        // 8, so it is 16 wide and 16 high.
        int x = m_rcOverviewPos.X + 3, half = (o.Height + 4) / 2;
        SolidBrush marker(Color(m_style.overviewMarker));
        Point tri[] = {{x, o.Y + o.Height + 2}, {x - half, o.Y - 2}, {x + half, o.Y - 2}};
        g.FillPolygon(&marker, tri, 3);
    }
    // The time is shown for any known position, even when both markers are out of view.
    m_toolRect[17] = TextBoxAt(g, Duration(m_position), m_font.get(), PointF{REAL(o.X), REAL(o.Y - 5)},
                               StringAlignmentNear, StringAlignmentFar, m_style.positionText, m_style.positionFill,
                               m_style.positionFrame, 2);
}
