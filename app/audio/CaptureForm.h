// The recording form (task 1): records an input of a capture device into a
// WAV, MP3 or Ogg Vorbis file by hand, as a quick recording of a duration
// or on a schedule, through the recorder and the audio-file component.
// While it is the current task and nothing is recorded it monitors the
// input and shows it in the visualisation.
#pragma once

#include "app/NCTAudioVisu.h"
#include "app/RivoFormView.h"
#include "app/audio/NCTAudioRecord2Impl.h"
#include "app/audio/ScheduleData.h"
#include "platform/audiofile/AudioFilePtr.h"
#include "vrx/VRXLabel.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXEditFileOrFolder.h"

#include <array>
#include <string>

class CCaptureForm : public CRivoFormView, public NCTAudioRecord2Impl {
public:
    enum : UINT {
        IDD = 137,
        IDC_START = 1018, IDC_SOURCE = 1242, IDC_FORMAT = 1244, IDC_VISU_PLACE = 1264, IDC_VISU_DISPLAY = 1265,
        IDC_VISU_BARS = 1266, IDC_VISU_EX = 1267, IDC_SETTINGS_LABEL = 1268, IDC_VISU_TYPE = 1270,
        IDC_FORMAT_LABEL = 1272, IDC_SOURCE_LABEL = 1274, IDC_OUTPUT = 1275, IDC_OUTPUT_LABEL = 1276,
        IDC_SCHEDULE_LABEL = 1280, IDC_SCHEDULE_TEXT = 1281, IDC_SCHEDULE = 1282, IDC_UPPER_SPIN = 1284,
        IDC_LOWER_SPIN = 1285, IDC_NO_SOURCES = 1286,
    };
    enum Kind { kNone = 0, kByHand = 1, kQuick = 2, kScheduled = 3 };
    static constexpr UINT kTimerId = 75;
    static constexpr UINT kTickMs = 500;

    CCaptureForm();
    ~CCaptureForm() override;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    void OnRecordSamples() override;
    void OnDisplaySamples() override;

    // The schedule's timer.
    void Tick();
    bool IsRecording() const { return m_recording; }
    bool IsMonitoring() const { return m_capturing && m_monitorOnly; }
    int GetKind() const { return m_kind; }
    CScheduleData& Schedule() { return m_schedule; }
    const std::string& OutputPath() const { return m_outputPath; }
    NCTAudioVisu& Visualisation() { return m_visu; }

protected:
    // The local time of the schedule's decisions (tests set their own).
    virtual SYSTEMTIME Now() const;
    // Message boxes (tests answer them).
    virtual int Ask(UINT stringId, UINT type);
    // A box of a text made for the case (one that names a file).
    virtual int Tell(const std::string& text, UINT type);

private:
    void FillVisualisationTypes();
    void FillSources();
    void SelectSource(DWORD data);
    void Start(bool monitorOnly);
    bool CreateFile();
    void Stop();
    bool WriteWaitingSamples();
    void CloseCapture();
    void OnStartClicked();
    void OnScheduleClicked();
    void OnFormatChanged();
    void OnOutputChanged();
    void OnVisualisationChanged();
    void EnableRecordingControls(bool enable);
    void ShowSchedule();
    bool ConfirmReplace();
    // The file a recording would be written to: the edit's path with the
    // chosen format's extension.
    std::string PathToWrite() const;
    bool OnCommand(UINT id, UINT code);
    bool OnSpin(UINT id, int delta);

    NCTAudioVisu m_visu;
    CVRXEditFileOrFolder m_outputEdit;
    std::array<CVRXSkinButton, 2> m_buttons;
    std::array<CVRXLabel, 3> m_labels;
    CScheduleData m_schedule;
    CAudioFilePtr m_writer;
    bool m_recording = false;
    bool m_monitorOnly = false;
    bool m_capturing = false;
    bool m_feed = false;
    bool m_scheduledRun = false;
    bool m_noQuestion = false;
    bool m_sources = false;
    int m_kind = kNone;
    std::string m_outputPath;
    bool m_ready = false;
};

void RegisterCaptureForm();
