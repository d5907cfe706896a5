// What a station player needs of the radio form that owns it: the window
// that receives the stream events, the save folder and path pattern, the
// track filter, the station list, the running recordings and the user's
// error boxes.
#pragma once

#include "platform/ui/Messages.h"

#include <string>

class CStationList;
class RadioFilterList;
class StationPlayer;

// Posted to the owner window for every stream event: wParam an owned copy
// of the StreamInfoRecord (the receiver deletes it), lParam the player.
constexpr UINT WM_RADIO_STREAM_INFO = WM_USER + 8;

class IStationPlayerOwner {
public:
    virtual ~IStationPlayerOwner() = default;
    virtual HWND GetStreamEventWindow() const = 0;
    // The folder recordings go to.
    virtual std::string GetMusicFolder() const = 0;
    // The radio settings' path pattern ("%S" for the station's name part).
    virtual std::string GetPathPattern() = 0;
    virtual const RadioFilterList& GetTrackFilter() const = 0;
    virtual CStationList& GetStationList() = 0;
    virtual void AddRunningRecording(StationPlayer* player) = 0;
    // Shows the string-table message with the error icon.
    virtual void ShowErrorMessage(UINT stringId) = 0;
};
