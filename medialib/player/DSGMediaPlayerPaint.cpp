// The media player control's buttons and images, layout and painting.
#include "medialib/player/DSGMediaPlayer.h"

#include "medialib/player/DSGPlayer.h"
#include "medialib/player/DSGMediaPlayerResources.h"
#include "platform/gdiplus/ResBitmap.h"
#include "platform/ui/PathCompact.h"
#include "platform/win/StringTable.h"
#include "vrx/GdiPlusTools.h"
#include "vrx/VRXTrace.h"

namespace {

constexpr const char* kSource = ".\\DSGMediaPlayer.cpp";
// The seek bar's thumb frames carry opaque magenta where nothing was drawn, and DrawSeekBar leaves
// out pixels of exactly this colour.
constexpr Gdiplus::ARGB kColorKey = 0xFFFF00FF;
constexpr DWORD kTimeFlags = 19;

// A failed load is reported and gives null instead of stopping the control: WidthOf and HeightOf
// count a null image as size 0, and the drawing methods skip it.
std::unique_ptr<Gdiplus::Bitmap> LoadImage(UINT id)
{
    auto image = std::make_unique<Gdiplus::ResBitmap>();
    if (!image->LoadFromResource(nullptr, id, "PNG")) {
        ReportError(theTrace, kSource, 3020, E_UNEXPECTED);
        return nullptr;
    }
    return image;
}

int WidthOf(const std::unique_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetWidth()) : 0;
}

int HeightOf(const std::unique_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetHeight()) : 0;
}

// Left cap, the middle tiled across (the last tile cut to fit), right cap.
void DrawThreeParts(Gdiplus::Graphics& g, const Gdiplus::Rect& band,
                    const std::array<std::unique_ptr<Gdiplus::Bitmap>, 3>& parts)
{
    // All three parts are dereferenced below, so the band is drawn whole or not at all.
    if (band.Width <= 0 || band.Height <= 0 || !parts[0] || !parts[1] || !parts[2])
        return;
    int right = band.X + band.Width - WidthOf(parts[2]);
    // An empty middle image would give a step of 0 and a loop that never ends; 1 is the least
    // step.
    int step = std::max(1, WidthOf(parts[1]));
    g.DrawImage(parts[0].get(), band.X, band.Y);
    // With a band of 100 pixels at x 0 and parts 8 wide, right is 92: the tiles start at 8, 16 and
    // so on up to 88, and the last one is cut to 4 pixels.
    for (int x = band.X + WidthOf(parts[0]); x < right; x += step) {
        int width = std::min(step, right - x);
        g.DrawImage(parts[1].get(), Gdiplus::Rect{x, band.Y, width, HeightOf(parts[1])}, 0, 0, width,
                    HeightOf(parts[1]));
    }
    g.DrawImage(parts[2].get(), right, band.Y);
}

Gdiplus::RectF ToRectF(const Gdiplus::Rect& r)
{
    return Gdiplus::RectF{Gdiplus::REAL(r.X), Gdiplus::REAL(r.Y), Gdiplus::REAL(r.Width), Gdiplus::REAL(r.Height)};
}

} // namespace

// Can run again for a changed style: the collection object is kept and refilled, and the images
// are replaced. A failure is reported, and the rest is still built.
void CDSGMediaPlayer::BuildButtonsAndImages()
{
    if (!m_buttons)
        m_buttons = std::make_unique<ButtonCollection>(&CDSGMediaPlayer::OnCollectionEvent, this);
    if (FAILED(MediaPlayerLayout::AddStyleButtons(m_style, *m_buttons)))
        ReportError(theTrace, kSource, 2980, E_UNEXPECTED);
    UINT seek[3] = {m_style.seekLeftImage, m_style.seekMiddleImage, m_style.seekRightImage};
    UINT row[3] = {m_style.rowLeftImage, m_style.rowMiddleImage, m_style.rowRightImage};
    for (std::size_t i = 0; i < 3; ++i) {
        m_seekImages[i] = LoadImage(seek[i]);
        m_rowImages[i] = LoadImage(row[i]);
        // Cleared before the strip is cut, so that no thumb of an earlier style stays when the new
        // strip fails to load.
        m_thumbImages[i].reset();
    }
    std::unique_ptr<Gdiplus::Bitmap> strip = LoadImage(m_style.thumbImage);
    // The strip holds three equal frames: 33 pixels give 11 each, taken from x 0, 11 and 22. A
    // missing strip, or one under 3 pixels wide, leaves the thumb without images.
    int width = WidthOf(strip) / 3;
    for (int i = 0; strip && width > 0 && i < 3; ++i) {
        auto part = std::make_unique<Gdiplus::Bitmap>(width, HeightOf(strip));
        Gdiplus::Graphics g(part.get());
        g.DrawImage(strip.get(), Gdiplus::Rect{0, 0, width, HeightOf(strip)}, i * width, 0, width, HeightOf(strip));
        m_thumbImages[std::size_t(i)] = std::move(part);
    }
    UpdateButtons();
}

// Computes the rectangles from the client area and the loaded images, then brings the renderer and
// the child video window in line with them. Without a window or buttons it leaves the old layout
// standing.
void CDSGMediaPlayer::Layout()
{
    Gdiplus::Rect client;
    if (!m_hWnd || !m_buttons || !GetClientGdiPlusRect(m_hWnd, client))
        return;
    // The left cap gives the height for its whole bar or row, and the first thumb frame stands for
    // all three, which are cut to one size.
    MediaPlayerImageSizes sizes;
    sizes.seekHeight = HeightOf(m_seekImages[0]);
    sizes.seekLeftWidth = WidthOf(m_seekImages[0]);
    sizes.seekRightWidth = WidthOf(m_seekImages[2]);
    sizes.thumbWidth = WidthOf(m_thumbImages[0]);
    sizes.thumbHeight = HeightOf(m_thumbImages[0]);
    sizes.rowHeight = HeightOf(m_rowImages[0]);
    IDSGPlayer* player = ActivePlayer();
    SIZE video{0, 0};
    if (player && !player->VideoSize(&video))
        video = SIZE{0, 0};
    // PlaceThumb is handed only times, so the layout must have been computed for this client area
    // first.
    m_layout.Compute(client, m_style, sizes, video, *m_buttons);
    m_layout.PlaceThumb(m_position, m_duration);
    const Gdiplus::Rect& picture = m_layout.picture;
    // A height of 0 or more means there is no video area, and the window shrinks or grows to its
    // remaining parts.
    if (m_layout.windowHeight >= 0) {
        if (player && player->VideoRenderer())
            player->VideoRenderer()->SetVideoWindow(m_videoWindow.m_hWnd, 0, 0, 0, 0, 0);
        // Forgetting the applied picture makes the next layout with a video area see a change and
        // hand the renderer its size again.
        m_appliedPicture = Gdiplus::Rect{0, 0, 0, 0};
        m_videoWindow.ShowWindow(SW_HIDE);
        // The test keeps a window that already has this height from being resized again.
        if (m_layout.windowHeight != client.Height)
            SetWindowPos(nullptr, 0, 0, client.Width, m_layout.windowHeight, SWP_NOMOVE | SWP_NOZORDER);
        return;
    }
    bool changed = picture.X != m_appliedPicture.X || picture.Y != m_appliedPicture.Y ||
                   picture.Width != m_appliedPicture.Width || picture.Height != m_appliedPicture.Height;
    // The picture counts as applied only once a renderer has received it; a change made without
    // one stays pending until a later layout. The renderer gets only the size, as the video window
    // itself is moved to the picture's x and y.
    if (changed && player && player->VideoRenderer()) {
        player->VideoRenderer()->SetVideoWindow(m_videoWindow.m_hWnd, 0, 0, 0, picture.Width, picture.Height);
        m_appliedPicture = picture;
    }
    if (m_videoWindow.m_hWnd) {
        m_videoWindow.MoveWindow(picture.X, picture.Y, picture.Width, picture.Height, TRUE);
        m_videoWindow.ShowWindow(SW_SHOW);
    }
}

// The layout comes before the repaint request, so that Draw works with the new rectangles. With
// updateNow the window is painted before the call returns, otherwise when its paint message is
// handled.
void CDSGMediaPlayer::Redraw(bool updateNow)
{
    if (!m_hWnd)
        return;
    Layout();
    ResetCache();
    Invalidate(FALSE);
    if (updateNow)
        UpdateWindow();
}

void CDSGMediaPlayer::CreateFonts()
{
    // Both fonts are made together on the first paint, so m_font alone tells whether they exist.
    if (m_font)
        return;
    Gdiplus::Font* regular = nullptr;
    Gdiplus::Font* bold = nullptr;
    CVRXFontTool::InitDefaultFont(m_fontHolder);
    CVRXFontTool::CreateGdiPlusPointFont(m_fontHolder, &regular, 9, 0, 0);
    CVRXFontTool::CreateGdiPlusPointFont(m_fontHolder, &bold, 9, 700, 0);
    m_font.reset(regular);
    m_boldFont.reset(bold);
}

// The buttons come last, because the full screen button can lie in the status line, whose
// background would otherwise cover it.
void CDSGMediaPlayer::Draw(Gdiplus::Graphics& g, const Gdiplus::Rect&)
{
    CreateFonts();
    DrawTitle(g);
    DrawVideoArea(g);
    DrawStatus(g);
    DrawSeekBar(g);
    DrawButtonRow(g);
}

// Centred on one line; a long path loses its middle.
void CDSGMediaPlayer::DrawTitle(Gdiplus::Graphics& g)
{
    const Gdiplus::Rect& r = m_layout.title;
    if (r.Height <= 0)
        return;
    Gdiplus::SolidBrush back{Gdiplus::Color(m_style.titleBack)};
    g.FillRectangle(&back, r);
    auto measure = [&](const std::string& text) {
        Gdiplus::RectF box;
        g.MeasureString(text, m_boldFont.get(), Gdiplus::PointF{0, 0}, nullptr, &box);
        // Rounded to the nearest pixel, so 100.6 counts as 101.
        return int(box.Width + 0.5f);
    };
    // The path may take the title's width less 8 pixels, which leaves room at both sides: 312 of
    // 320.
    std::string text = CompactPath(m_title, r.Width - 8, measure);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush ink{Gdiplus::Color(m_style.titleText)};
    g.DrawString(text, m_boldFont.get(), ToRectF(r), &format, &ink);
}

void CDSGMediaPlayer::DrawVideoArea(Gdiplus::Graphics& g)
{
    const Gdiplus::Rect& v = m_layout.video;
    const Gdiplus::Rect& p = m_layout.picture;
    if (v.Height <= 0)
        return;
    Gdiplus::SolidBrush back{Gdiplus::Color(m_style.videoBack)};
    g.FillRectangle(&back, v);
    Gdiplus::Pen frame{Gdiplus::Color(m_style.videoFrame)};
    // The last pixel inside the area: from y 18 with a height of 240, bottom is 257.
    int right = v.X + v.Width - 1, bottom = v.Y + v.Height - 1;
    g.DrawLine(&frame, v.X, v.Y, right, v.Y);
    g.DrawLine(&frame, v.X, bottom, right, bottom);
    if (p.Width <= 0 || p.Height <= 0)
        return;
    // These lines run one pixel outside the picture, where the video window does not cover them,
    // and across the whole area.
    g.DrawLine(&frame, v.X, p.Y - 1, right, p.Y - 1);
    g.DrawLine(&frame, v.X, p.Y + p.Height, right, p.Y + p.Height);
    g.DrawLine(&frame, p.X - 1, v.Y, p.X - 1, bottom);
    g.DrawLine(&frame, p.X + p.Width, v.Y, p.X + p.Width, bottom);
}

void CDSGMediaPlayer::DrawStatus(Gdiplus::Graphics& g)
{
    const Gdiplus::Rect& r = m_layout.status;
    if (r.Height <= 0)
        return;
    Gdiplus::SolidBrush back{Gdiplus::Color(m_style.statusBack)};
    g.FillRectangle(&back, r);
    // Indexed by m_playState, which must stay within 0 to 3: no file, playing, paused, stopped.
    // The numbers must match the text ids registered for the control.
    static constexpr UINT kStateTexts[4] = {25318, 25315, 25316, 25317};
    int left = r.X + 2;
    const CollectionButton* fullScreen = m_buttons->GetButton(m_style.PlaceOf(MPB_FULLSCREEN));
    // Outside the button row the full screen button takes the left of the status line, and the
    // state text starts 2 pixels after it.
    if (fullScreen && fullScreen->visible && !m_style.Flag(MPF_FULLSCREEN_IN_ROW))
        left = fullScreen->rect.X + fullScreen->rect.Width + 2;
    Gdiplus::SolidBrush ink{Gdiplus::Color(m_style.statusText)};
    Gdiplus::StringFormat format;
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::RectF text{Gdiplus::REAL(left), Gdiplus::REAL(r.Y), Gdiplus::REAL(r.X + r.Width - left - 4),
                        Gdiplus::REAL(r.Height)};
    g.DrawString(LoadStringResource(kStateTexts[m_playState]), m_font.get(), text, &format, &ink);
    std::string position, duration;
    CVRXTime::FormatDurationString(position, m_position, kTimeFlags);
    CVRXTime::FormatDurationString(duration, m_duration, kTimeFlags);
    // State and times share one box, the state at its left and the times at its right end; the
    // vertical centring set above stays in force.
    format.SetAlignment(Gdiplus::StringAlignmentFar);
    g.DrawString(position + " / " + duration, m_font.get(), text, &format, &ink);
}

// The ends of the pieces on the joined time line, as running sums of their lengths. The last end
// is left out, being the end of the whole: pieces of 10, 15 and 5 seconds give 10 and 25. An empty
// list gives none.
std::vector<LONGLONG> CDSGMediaPlayer::SegmentBoundaries() const
{
    std::vector<LONGLONG> ends;
    LONGLONG sum = 0;
    for (std::size_t i = 0; i + 1 < m_items.size(); ++i) {
        sum += m_items[i].stop - m_items[i].start;
        ends.push_back(sum);
    }
    return ends;
}

void CDSGMediaPlayer::DrawSeekBar(Gdiplus::Graphics& g)
{
    const Gdiplus::Rect& bar = m_layout.seekBar;
    if (bar.Height <= 0)
        return;
    DrawThreeParts(g, bar, m_seekImages);
    const Gdiplus::Rect& thumb = m_layout.thumb;
    if (m_style.Flag(MPF_SEGMENT_BOUNDS) && m_items.size() >= 2) {
        Gdiplus::Pen pen{Gdiplus::Color(m_style.segmentPen)};
        for (LONGLONG end : SegmentBoundaries()) {
            // Using the thumb's own mapping puts each mark exactly where the thumb's centre stands
            // when playback reaches that boundary.
            int x = m_layout.ThumbCentre(end, m_duration);
            g.DrawLine(&pen, x, thumb.Y, x, thumb.Y + thumb.Height - 1);
        }
    }
    // Frames are normal, hover and pressed; a state outside 0 to 2 takes the nearest one.
    const auto& image = m_thumbImages[std::size_t(std::clamp(m_thumbState, 0, 2))];
    if (!image)
        return;
    Gdiplus::ImageAttributes key;
    key.SetColorKey(Gdiplus::Color(kColorKey), Gdiplus::Color(kColorKey));
    g.DrawImage(image.get(), thumb, 0, 0, WidthOf(image), HeightOf(image), &key);
}

void CDSGMediaPlayer::DrawButtonRow(Gdiplus::Graphics& g)
{
    if (m_layout.buttonRow.Height > 0)
        DrawThreeParts(g, m_layout.buttonRow, m_rowImages);
    // Painted even without a button row, since the full screen button may be in the status line.
    m_buttons->Paint(g);
}
