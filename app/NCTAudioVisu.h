// Twenty visualisation types over the three visualisation controls: one
// control shown at a time in a mode or preset, the type remembered in the
// profile, sample frames and their format passed to the control shown.
#pragma once

#include "app/NCTHelper.h"

#include <string>

struct SAFEARRAY;

class NCTAudioVisu : public NCTAudioDisplay2Impl, public NCTAudioVisualization2Impl, public NCTAudioVisualizationEx2Impl {
public:
    enum ActiveControl { ActiveDisplay2 = 0, ActiveVisualization2 = 1, ActiveVisualizationEx2 = 2 };

    explicit NCTAudioVisu(std::string valueName);
    ~NCTAudioVisu() override = default;

    // Moves the named controls onto the placeholder (when it exists) and
    // creates the three controls in their places.
    HRESULT CreateControls(CWnd* parent, UINT placeholderId, UINT display2Id, UINT visualization2Id,
                           UINT visualizationEx2Id);
    // -1 hides every control; below -1 or above 19 is ignored.
    void SetVisualization(int type, bool save);
    void LoadVisualization(int defaultType);
    void RestorePreviousVisualization();
    UINT GetTimerInterval() const;
    LONG GetFrameSampleCount() const;
    HRESULT FeedSamples(SAFEARRAY** samples);
    // Whether the active control has come to rest (silence, nothing still
    // falling back); true without one.
    bool IsAtRest() const;
    HRESULT FeedBuffer(int count, const short* samples);
    // 1 when the format is the one set last, 0 when set; a zero or negative
    // value is refused with E_INVALIDARG and nothing changes.
    HRESULT SetFormat(int channels, int sampleRate, int samplesPerFrame);
    static UINT GetTypeNameId(int type);
    void AdjustUpperValue(int delta);
    void AdjustLowerValue(int delta);
    void MoveControls(int x, int y, int width, int height);
    void SetVisualization2Switches(bool flag);
    // 0xFF000000 as a later argument stands for the first.
    void SetColors1(COLORREF a, COLORREF b, COLORREF c);
    void SetColors2(COLORREF a, COLORREF b);
    void SetColors3(COLORREF a, COLORREF b);
    void SetColors4(COLORREF a, COLORREF b);

    int GetType() const { return m_nType; }
    int GetActiveControl() const { return m_nActive; }

    static constexpr int kTypeCount = 20;
    // The equaliser presets of types 11-19: sixteen values in sending order.
    static constexpr int kPresetValues = 16;
    static const LONG kPresets[9][kPresetValues];

protected:
    std::string m_strValueName;

private:
    void ShowOnly(HWND shown);
    void SendPreset(int type);
    void RelayoutVisualisationWindow();

    int m_nActive = ActiveVisualization2;
    int m_nType = 5;
    int m_nPrevType = 5;
    int m_nChannels = -1;
    int m_nSampleRate = 0;
    int m_nSamplesPerFrame = 0;
};
