/*
 * Divides the control's area into title, video, status, seek bar and button row, and converts
 * between seek bar pixels and media time. AddStyleButtons must fill the collection first, because
 * Compute asks it for the button count and sizes. Compute sets the bands before placing buttons,
 * which read them. PlaceThumb and PositionFromX then rely on the seek bar and image sizes Compute
 * stored, so they need a fresh Compute after a size change.
 */
#include "medialib/player/DSGMediaPlayerLayout.h"

#include "vrx/GdiPlusTools.h"

#include <algorithm>
#include <cmath>

namespace {

Gdiplus::Rect Band(const Gdiplus::Rect& client, int top, int height)
{
    return Gdiplus::Rect{client.X, top, client.Width, height};
}

} // namespace

HRESULT MediaPlayerLayout::AddStyleButtons(const MediaPlayerStyle& style, ButtonCollection& buttons)
{
    buttons.RemoveAll();
    for (int id : style.buttonLayout) {
        // Gaps get no button, so a button's place is its index among the non-gap ids; PlaceButtons
        // counts the same way.
        if (id == MPB_GAP)
            continue;
        HRESULT hr = buttons.AddButton(style.ImageOf(id), id == MPB_MUTED);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void MediaPlayerLayout::Compute(const Gdiplus::Rect& area, const MediaPlayerStyle& style,
                                const MediaPlayerImageSizes& sizes, SIZE videoSize, ButtonCollection& buttons)
{
    client = area;
    images = sizes;
    title = video = picture = status = seekBar = buttonRow = Gdiplus::Rect{0, 0, 0, 0};
    // Stays -1 with a video area, where the bands fill the given height; without one it becomes
    // the height the bands need.
    windowHeight = -1;
    int top = client.Y;
    if (style.Flag(MPF_TITLE)) {
        title = Band(client, top, kTitleHeight);
        top += kTitleHeight;
    }
    int rowHeight = buttons.GetCount() > 0 ? sizes.rowHeight : 0;
    int seekHeight = style.Flag(MPF_SEEKBAR) ? sizes.seekHeight : 0;
    int statusHeight = style.Flag(MPF_STATUS) ? style.statusHeight : 0;
    if (style.Flag(MPF_VIDEO)) {
        int bottom = client.Y + client.Height;
        // Stacked from the bottom up, so the video takes what is left. With height 300 from 0, top
        // 20, row 30, seek bar 15 and status 20, they start at 270, 255 and 235, and the video
        // gets 215.
        buttonRow = Band(client, bottom - rowHeight, rowHeight);
        seekBar = Band(client, buttonRow.Y - seekHeight, seekHeight);
        status = Band(client, seekBar.Y - statusHeight, statusHeight);
        video = Band(client, top, std::max(0, status.Y - top));
        // Leaves a one-pixel border around the picture; an unknown video size is fitted as 4:3.
        Gdiplus::Rect inner{video.X + 1, video.Y + 1, video.Width - 2, video.Height - 2};
        bool known = videoSize.cx > 0 && videoSize.cy > 0;
        picture = Gdiplus::Rect{0, 0, known ? int(videoSize.cx) : 4, known ? int(videoSize.cy) : 3};
        if (inner.Width > 0 && inner.Height > 0)
            AspectFitGdiPlusRect(inner, picture, 1, 0);
        else
            picture = Gdiplus::Rect{inner.X, inner.Y, 0, 0};
    } else {
        status = Band(client, top, statusHeight);
        seekBar = Band(client, status.Y + statusHeight, seekHeight);
        buttonRow = Band(client, seekBar.Y + seekHeight, rowHeight);
        windowHeight = buttonRow.Y + rowHeight - client.Y;
    }
    PlaceButtons(style, buttons);
    PlaceFullScreenButton(style, buttons);
    if (!style.Flag(MPF_PREV_NEXT))
        for (int id : {MPB_PREVIOUS, MPB_NEXT})
            buttons.SetHidden(style.PlaceOf(id), true);
    if (!style.Flag(MPF_SNAPSHOT) && style.PlaceOf(MPB_SNAPSHOT) >= 0)
        buttons.SetHidden(style.PlaceOf(MPB_SNAPSHOT), true);
    buttons.SharePairPlaces();
}

void MediaPlayerLayout::PlaceButtons(const MediaPlayerStyle& style, ButtonCollection& buttons) const
{
    Gdiplus::Rect first = buttons.GetButtonRect(0);
    int y = buttonRow.Y + (buttonRow.Height - first.Height) / 2;
    int spacing = style.buttonSpacing;
    bool fullScreenInRow = style.Flag(MPF_FULLSCREEN_IN_ROW);
    int x = 0, place = -1;
    for (int id : style.buttonLayout) {
        if (id == MPB_GAP) {
            x += spacing;
            continue;
        }
        ++place;
        Gdiplus::Rect r = buttons.GetButtonRect(place);
        r.Y = y;
        if ((id == MPB_PREVIOUS || id == MPB_NEXT) && !style.Flag(MPF_PREV_NEXT)) {
            // Each of the two hidden buttons takes back half a spacing, together one whole gap, so
            // no double gap stays where they would be.
            x -= spacing / 2;
            continue;
        }
        if (id == MPB_SNAPSHOT && !style.Flag(MPF_SNAPSHOT))
            continue;
        if (id == MPB_FULLSCREEN && !fullScreenInRow)
            continue;
        if (id == MPB_SNAPSHOT && !fullScreenInRow) {
            // The button sits right-aligned in one extra spacing: with x 100, spacing 20 and width
            // 16 it covers 104 to 120, and x moves on to 120.
            r.X = x + spacing - r.Width;
            x += spacing;
        } else if (id == MPB_FULLSCREEN) {
            // Placed from the right edge, so x stays as it is for the buttons after it.
            r.X = client.Width - spacing - r.Width;
        } else {
            r.X = x;
            // The sound button does not advance x, so a muted button following it directly lands
            // on the same spot.
            if (id != MPB_SOUND_ON)
                x += r.Width;
        }
        buttons.SetButtonRect(place, r);
    }
}

// Beside the status line when it is tall enough, else hidden.
void MediaPlayerLayout::PlaceFullScreenButton(const MediaPlayerStyle& style, ButtonCollection& buttons) const
{
    int place = style.PlaceOf(MPB_FULLSCREEN);
    if (place < 0 || style.Flag(MPF_FULLSCREEN_IN_ROW))
        return;
    Gdiplus::Rect r = buttons.GetButtonRect(place);
    bool fits = style.Flag(MPF_STATUS) && status.Height >= r.Height;
    // Set both ways, so the button returns once a later layout has room for it.
    buttons.SetHidden(place, !fits);
    if (!fits)
        return;
    r.X = status.X + 2;
    r.Y = status.Y + (status.Height - r.Height) / 2;
    buttons.SetButtonRect(place, r);
}

int MediaPlayerLayout::ThumbCentre(LONGLONG position, LONGLONG duration) const
{
    double fraction = duration > 0 ? std::clamp(double(position) / double(duration), 0.0, 1.0) : 0.0;
    // The end images are not part of the travel: with a bar at 0, width 210 and ends of 5, half
    // the duration gives 5 + 100 = 105.
    int span = seekBar.Width - images.seekLeftWidth - images.seekRightWidth;
    return seekBar.X + images.seekLeftWidth + int(std::lround(fraction * std::max(0, span)));
}

void MediaPlayerLayout::PlaceThumb(LONGLONG position, LONGLONG duration)
{
    int centre = ThumbCentre(position, duration);
    thumb = Gdiplus::Rect{centre - images.thumbWidth / 2, seekBar.Y, images.thumbWidth, images.thumbHeight};
}

LONGLONG MediaPlayerLayout::PositionFromX(int x, int scale, int anchor, LONGLONG duration, double frameRate) const
{
    int span = seekBar.Width - images.seekLeftWidth - images.seekRightWidth;
    // Also keeps the division by span below from meeting zero.
    if (span <= 0 || duration <= 0)
        return 0;
    // Fine movement counts a tenth of the way from the anchor: x 250 with anchor 200 reads as 205.
    // Without an anchor the plain x is used.
    double offset = scale == 10 && anchor >= 0 ? double(x - anchor) / 10.0 + anchor - images.seekLeftWidth - seekBar.X
                                               : double(x - seekBar.X - images.seekLeftWidth);
    double fraction = std::clamp(offset / span, 0.0, 1.0);
    CVRXTime position = LONGLONG(std::llround(fraction * double(duration)));
    // Rounds down to a whole frame, so the result can lie slightly before the pixel's exact time.
    position.RoundDown(FrameDuration(frameRate));
    return position;
}

LONGLONG MediaPlayerLayout::FrameDuration(double frameRate)
{
    CVRXTime frame;
    frame.SetSeconds(1.0 / (frameRate > 0 ? frameRate : kFallbackFrameRate));
    // At least 1, so that rounding never gets a zero step, however high the rate.
    return std::max<LONGLONG>(1, frame);
}
