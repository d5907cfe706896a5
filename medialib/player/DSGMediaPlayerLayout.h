// Where the media player control puts its parts: title line, video area
// and picture, status line, seek bar with its thumb, and the button row
// with its buttons; and the seek bar's maths between positions and x.
#pragma once

#include "medialib/player/DSGMediaPlayerStyle.h"
#include "medialib/player/VRXButtonCollection.h"

// The sizes of the images the layout depends on.
struct MediaPlayerImageSizes {
    int seekHeight = 0;
    int seekLeftWidth = 0;
    int seekRightWidth = 0;
    int thumbWidth = 0;
    int thumbHeight = 0;
    int rowHeight = 0;
};

class MediaPlayerLayout {
public:
    static constexpr int kTitleHeight = 18;
    static constexpr double kFallbackFrameRate = 25.0;

    // Empties the collection and adds a button for every id of the
    // style's layout (the muted button as the second of a pair); the first
    // failure ends it.
    static HRESULT AddStyleButtons(const MediaPlayerStyle& style, ButtonCollection& buttons);

    // Lays the parts out in the client area. videoSize: the video's display
    // proportions (0 when unknown: 4 : 3). The buttons get their places
    // and visibility.
    void Compute(const Gdiplus::Rect& client, const MediaPlayerStyle& style, const MediaPlayerImageSizes& images,
                 SIZE videoSize, ButtonCollection& buttons);
    // The thumb for the position in the duration (at the left end without one).
    void PlaceThumb(LONGLONG position, LONGLONG duration);
    // The x of the thumb's centre for the position.
    int ThumbCentre(LONGLONG position, LONGLONG duration) const;
    // The position under x on the seek bar, rounded down to a whole frame
    // (a frame rate of 0 counts as 25 fps). Scale 10 with an anchor moves
    // ten times more slowly around the anchor.
    LONGLONG PositionFromX(int x, int scale, int anchor, LONGLONG duration, double frameRate) const;
    // One frame in 100-ns units (25 fps for a rate of 0).
    static LONGLONG FrameDuration(double frameRate);

    Gdiplus::Rect client, title, video, picture, status, seekBar, thumb, buttonRow;
    // Without a video area: the height the window takes, else -1.
    int windowHeight = -1;
    MediaPlayerImageSizes images;

private:
    void PlaceButtons(const MediaPlayerStyle& style, ButtonCollection& buttons) const;
    void PlaceFullScreenButton(const MediaPlayerStyle& style, ButtonCollection& buttons) const;
};
