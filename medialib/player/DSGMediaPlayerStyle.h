// The media player control's records: its look (a host builds the default
// style, changes what it wants and hands it to SetStyle), the pieces of a
// list to play, and the event through which the control tells its host of
// every change.
#pragma once

#include "platform/gdiplus/GdiPlusTypes.h"
#include "vrx/VRXTime.h"

#include <array>
#include <string>
#include <vector>

// Button ids of the layout.
enum MediaPlayerButton {
    MPB_SOUND_ON = 0, // click mutes
    MPB_MUTED = 1,    // click unmutes; shares the place of MPB_SOUND_ON
    MPB_PLAY = 2,
    MPB_STOP = 3,
    MPB_PAUSE = 4,
    MPB_PREVIOUS = 5, // previous frame, or the start marker
    MPB_NEXT = 6,     // next frame, or the end marker
    MPB_FULLSCREEN = 7,
    MPB_SNAPSHOT = 8,
    MPB_NONE = 10,
    MPB_GAP = 11,
};

// Flags of the style, by index.
enum MediaPlayerFlag {
    MPF_TITLE = 0,
    MPF_VIDEO = 1,
    MPF_STATUS = 2,
    MPF_SEEKBAR = 3,
    MPF_SEGMENT_BOUNDS = 4,
    MPF_PREV_NEXT = 5,
    MPF_MARKER_MODE = 6,
    MPF_FULLSCREEN_IN_ROW = 7,
    MPF_SNAPSHOT = 8,
};

struct MediaPlayerStyle {
    Gdiplus::ARGB titleBack = 0xFF000000;
    Gdiplus::ARGB videoBack = 0xFF000000;
    Gdiplus::ARGB statusBack = 0xFF000000;
    Gdiplus::ARGB videoFrame = 0xFFD3D3D3;
    Gdiplus::ARGB titleText = 0xFFFFFFFF;
    Gdiplus::ARGB statusText = 0xFFFFFFFF;
    Gdiplus::ARGB segmentPen = 0xFF6495ED;

    UINT seekLeftImage = 25304, seekMiddleImage = 25305, seekRightImage = 25306;
    UINT thumbImage = 25300;
    UINT rowLeftImage = 25301, rowMiddleImage = 25302, rowRightImage = 25303;
    // For button ids 0 to 6.
    std::array<UINT, 7> buttonImages{25308, 25309, 25310, 25311, 25312, 25313, 25314};
    UINT fullScreenImage = 25307;
    UINT snapshotImage = 25339;

    std::array<BYTE, 9> flags{1, 1, 1, 1, 1, 1, 0, 0, 0};
    // The file the snapshot button writes (its extension chooses the format).
    std::string snapshotPath;
    int buttonSpacing = 10;
    int statusHeight = 18;
    // Button ids from left to right; MPB_GAP is a gap.
    std::vector<int> buttonLayout{11, 2, 3, 4, 11, 5, 6, 11, 0, 1, 11, 11, 11, 8, 11, 7};

    bool Flag(MediaPlayerFlag flag) const { return flags[flag] != 0; }
    UINT ImageOf(int id) const
    {
        return id >= 0 && id <= 6 ? buttonImages[std::size_t(id)] : id == MPB_FULLSCREEN ? fullScreenImage
                                                                                          : snapshotImage;
    }
    // The button id at a place of the collection (MPB_NONE outside).
    int IdAt(int place) const
    {
        for (int id : buttonLayout)
            if (id != MPB_GAP && place-- == 0)
                return id;
        return MPB_NONE;
    }
    // The place of the first button of the id, -1 when the layout has none.
    int PlaceOf(int id) const
    {
        int place = 0;
        for (int entry : buttonLayout) {
            if (entry == id)
                return place;
            place += entry != MPB_GAP;
        }
        return -1;
    }
};

// One piece of a list to play: not set start = from 0, not set stop = to
// the end of the file.
struct MediaPlayerItem {
    std::string path;
    CVRXTime start = CVRXTime::kUnknown;
    CVRXTime stop = CVRXTime::kUnknown;
    int flag = 0;
};

struct MediaPlayerEvent {
    enum Code {
        PlayState = 0,
        Position = 1,
        Started = 2, // playback started, or another segment became current
        StartMarker = 3,
        EndMarker = 4,
        BothMarkers = 5,
    };
    int code = PlayState;
    int reserved = -1;
    // The new play state for PlayState, else the current segment (0 for disc items).
    int value = 0;
    LONGLONG filePosition = 0;
    LONGLONG segmentPosition = 0;
};

// The record is valid only during the call; the result is ignored.
using MediaPlayerCallback = int (*)(void* ownerData, MediaPlayerEvent* event);
