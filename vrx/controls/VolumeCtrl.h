// A flat slider bound to the speakers volume: its range and position are
// the mixer's, moving it sets the volume, and a change made elsewhere
// moves it.
#pragma once

#include "platform/mixer/SpeakerMixer.h"
#include "vrx/controls/VRXSliderCtrl.h"

#include <memory>

class CVolumeCtrl : public CVRXFlatSlider {
public:
    // Once the window exists: opens the mixer and takes its range and the
    // current volume. False when there is no speakers volume (no sound
    // server or no sink); the slider is then disabled.
    bool Init();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void GetChannelColors(COLORREF& start, COLORREF& end) const override;

private:
    void ShowVolume();

    std::unique_ptr<SpeakerMixer> m_mixer;
    DWORD m_controlId = 0;
};
