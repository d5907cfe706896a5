/*
 * Ties a slider to the speaker mixer in both directions: a scroll message reflected to the control
 * writes the thumb position to the mixer, and a mixer change message reads the volume back into
 * the thumb. Until Init has opened a mixer, both paths do nothing.
 */
#include "vrx/controls/VolumeCtrl.h"

#include "platform/ui/ControlColors.h"

bool CVolumeCtrl::Init()
{
    // The old mixer and id go first, so that a repeated Init which fails leaves nothing stale
    // behind.
    m_mixer.reset();
    m_controlId = 0;
    m_mixer = SpeakerMixer::Open(m_hWnd);
    if (!m_mixer) {
        EnableWindow(FALSE);
        return false;
    }
    m_controlId = m_mixer->ControlId();
    SendMessage(TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(m_mixer->Minimum()));
    SendMessage(TBM_SETRANGEMAX, FALSE, static_cast<LPARAM>(m_mixer->Maximum()));
    ShowVolume();
    return true;
}

void CVolumeCtrl::ShowVolume()
{
    DWORD value;
    if (m_mixer && m_mixer->GetVolume(value))
        SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(value));
}

BOOL CVolumeCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == MM_MIXM_CONTROL_CHANGE) {
        // Changes of another mixer handle or control id do not move the thumb, but are consumed
        // all the same.
        if (m_mixer && wParam == m_mixer->Handle() && static_cast<DWORD>(lParam) == m_controlId)
            ShowVolume();
        *result = 0;
        return TRUE;
    }
    if (message == OCM__BASE + WM_HSCROLL || message == OCM__BASE + WM_VSCROLL) {
        if (m_mixer)
            m_mixer->SetVolume(static_cast<DWORD>(SendMessage(TBM_GETPOS))); // a failed write is ignored
        *result = 0;
        return TRUE;
    }
    return CVRXFlatSlider::OnWndMsg(message, wParam, lParam, result);
}

void CVolumeCtrl::GetChannelColors(COLORREF& start, COLORREF& end) const
{
    start = 0xC8C8C8;
    end = 0x7F7F7F;
}
