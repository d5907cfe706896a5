// The media player control's texts and images: the button strips (three
// frames side by side: normal, hover, pressed; magenta transparent), the
// thumb strip, the caps and middles of the seek bar and the button row.
// All drawn by the program; registered once.
#pragma once

#include "platform/ui/Resources.h"
#include "platform/win/WinTypes.h"

#include <array>

constexpr UINT IDS_MEDIAPLAYER_PLAYING = 25315;
constexpr UINT IDS_MEDIAPLAYER_PAUSED = 25316;
constexpr UINT IDS_MEDIAPLAYER_STOPPED = 25317;
constexpr UINT IDS_MEDIAPLAYER_NO_FILE = 25318;
constexpr UINT IDS_MEDIAPLAYER_PLAYLIST = 25325;
constexpr UINT IDS_MEDIAPLAYER_PROGRAM = 25327;
constexpr UINT IDS_MEDIAPLAYER_TITLE_CHAPTER = 25330;
constexpr UINT IDS_MEDIAPLAYER_TITLE = 25331;
constexpr UINT IDS_MEDIAPLAYER_LOADING = 25332;
constexpr UINT IDS_MEDIAPLAYER_TRACK = 25334;
constexpr UINT IDS_MEDIAPLAYER_AUDIO_CD = 25336;

constexpr UINT IDB_MEDIAPLAYER_THUMB = 25300;
constexpr UINT IDB_MEDIAPLAYER_ROW_LEFT = 25301;
constexpr UINT IDB_MEDIAPLAYER_ROW_MIDDLE = 25302;
constexpr UINT IDB_MEDIAPLAYER_ROW_RIGHT = 25303;
constexpr UINT IDB_MEDIAPLAYER_SEEK_LEFT = 25304;
constexpr UINT IDB_MEDIAPLAYER_SEEK_MIDDLE = 25305;
constexpr UINT IDB_MEDIAPLAYER_SEEK_RIGHT = 25306;
constexpr UINT IDB_MEDIAPLAYER_FULLSCREEN = 25307;
constexpr UINT IDB_MEDIAPLAYER_SOUND_ON = 25308;
constexpr UINT IDB_MEDIAPLAYER_MUTED = 25309;
constexpr UINT IDB_MEDIAPLAYER_PLAY = 25310;
constexpr UINT IDB_MEDIAPLAYER_STOP = 25311;
constexpr UINT IDB_MEDIAPLAYER_PAUSE = 25312;
constexpr UINT IDB_MEDIAPLAYER_PREVIOUS = 25313;
constexpr UINT IDB_MEDIAPLAYER_NEXT = 25314;
constexpr UINT IDB_MEDIAPLAYER_SNAPSHOT = 25339;

// The face of a button frame: its gradient and its frame colour.
struct MediaPlayerFace {
    COLORREF top, bottom, frame;
};
// Normal, hover and pressed.
using MediaPlayerFaces = std::array<MediaPlayerFace, 3>;

// The strip of a button id (0 to 6; any other id the snapshot) on a host's
// own faces, for a host that gives its buttons its own look.
ImagePixels MediaPlayerButtonStrip(int buttonId, const MediaPlayerFaces& faces);

void RegisterMediaPlayerResources();
