// The visualisation window under the task pane: the twenty visualisation
// types of the radio's newest samples, picked from its context menu and
// kept as "LastVisualization", and full screen. Its timer feeds the
// controls while a source plays; once there is none and the picture has
// come to rest it stops, until Wake finds a source again.
#pragma once

#include "app/NCTAudioVisu.h"
#include "app/WndVisu.h"
#include "platform/ui/Brush.h"

struct WAVEFORMATEX;

class CWndVisuImpl : public CWndVisu, public NCTAudioVisu {
public:
    static constexpr UINT kTimerId = 42;
    static constexpr UINT ID_VISU_CLOSE = 32769;
    static constexpr UINT ID_VISU_FULLSCREEN = 32770;
    static constexpr UINT ID_VISU_TYPE0 = 32771;

    CWndVisuImpl();
    ~CWndVisuImpl() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id, SourceCallback source) override;
    int GetVisualizationType() const override { return GetType(); }
    void LoadVisualization() override { NCTAudioVisu::LoadVisualization(0); }
    bool IsFullScreen() const override { return m_bFullScreen; }
    // Stops the timer for good, then waits 10 ms for a tick under way.
    void Close() override;
    void Wake() override;
    bool IsClosing() const { return m_bClosing; }
    // Whether timer 42 runs.
    bool IsTicking() const { return m_bTicking; }

    // One tick of timer 42.
    void OnTick();
    // The commands of the context menu, in the order it shows them.
    static std::vector<UINT> MenuCommands();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The source's newest samples (its GetWaveData).
    virtual HRESULT ReadWaveData(CDSLibHttpRadio2* source, short* destination, int count, int* delivered,
                                 WAVEFORMATEX* format);

private:
    void FeedFromSource(CDSLibHttpRadio2* source);
    void FeedTestSignal();
    void OnSize(int width, int height);
    void OnContextMenu(POINT at);
    void OnCommand(UINT command);
    void ToggleFullScreen();
    void ChooseType(int type);
    void CloseOrShow();
    void RelayoutPane();
    // Starts timer 42 with the interval of the type shown now; a timer that
    // rested resumes at the interval it was started with.
    void StartTimer();
    void ResumeTimer();
    void StopTimer();

    bool m_bFullScreen = false;
    bool m_bClosing = false;
    bool m_bTicking = false;
    UINT m_nInterval = 0;
    CWnd* m_pParent = nullptr;
    RECT m_rcWindow{};
    HBRUSH m_hBackground = nullptr;
    SourceCallback m_source;
};

// Makes the task pane build its visualisation window with this class.
void InstallVisualisationWindow();
