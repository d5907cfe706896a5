// The CD and DVD audio ripper (task 12): a source (a drive, an image drive
// or a DVD folder) loaded into a tree of titles and chapters, one property
// group per title with its naming pattern, split mode, audio stream and
// tags; the ticked items of at least 15 seconds become the conversion
// engine's tasks; the preview plays the title or chapter last clicked,
// opened only when its Play is pressed. The engine's callbacks run on its
// worker and reach the form through the UI dispatcher: progress is posted,
// the start and the questions are sent and wait, and a stop releases a
// waiting question before it joins the worker.
#pragma once

#include "app/RivoFormView.h"
#include "app/rip/BCGPropListCustom.h"
#include "app/rip/ConvertInfoListOld.h"
#include "app/rip/RipFormat.h"
#include "medialib/DSLibDvdAudioEncoder.h"
#include "medialib/player/DSGMediaPlayer.h"
#include "platform/win/Subscription.h"
#include "platform/win/UnfinishedFiles.h"
#include "vrx/DeviceChangeObserver.h"
#include "vrx/VRXLabel.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/VRXTaskManager.h"
#include "vrx/controls/VRXEditFileOrFolder.h"
#include "vrx/controls/VRXPhyDriveCombo.h"
#include "vrx/controls/VRXSliderCtrl.h"
#include "vrx/controls/VRXTextProgressCtrl.h"
#include "vrx/discdevice/AbortContext.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CCheckBoxGroupCustom;

// The end box of a run whose log the disk did not take.
constexpr UINT kLogLostText = 2490;
// The line the end box of a run without errors adds when it had no log.
constexpr UINT kLogUnwrittenText = 2495;
// The destination's refusals, the errors of a run and their log.
constexpr UINT IDS_RIP_CHOOSE_DESTINATION = 129, IDS_RIP_DESTINATION_UNWRITABLE = 130, IDS_RIP_FILE_DESCRIPTION = 141,
               IDS_RIP_FILE_FAILED = 147, IDS_RIP_ERRORS_SHOW_LOG = 148, IDS_RIP_FILE_FAILED_CONTINUE = 150;
// The run's labels and the titles' property rows.
constexpr UINT IDS_RIP_DONE = 2419, IDS_RIP_MEGABYTES = 2420, IDS_RIP_FILE_PROGRESS = 2421;
constexpr UINT IDS_RIP_SPLIT_BY_PROGRAMME = 2437, IDS_RIP_SPLIT_BY_CHAPTER = 2439, IDS_RIP_STREAM = 2440,
               IDS_RIP_CHAPTERS = 2443, IDS_RIP_SPLIT = 2444, IDS_RIP_TITLE = 2445, IDS_RIP_FILE_NAME = 2454,
               IDS_RIP_LANGUAGE = 32846;

class CConvertDvdForm2 : public CRivoFormView, public DeviceChangeObserver {
public:
    enum : UINT {
        IDD = 310,
        IDC_SELECTION_LABEL = 1385, IDC_SOURCE_SECTION = 1405, IDC_OUTPUT_SECTION = 1401,
        IDC_DESTINATION_SECTION = 1404, IDC_PREVIEW_SECTION = 1406, IDC_SOURCE_LABEL = 1400, IDC_SOURCE = 1399,
        IDC_DRIVES = 1109, IDC_TREE = 1396, IDC_FORMAT_LABEL = 1389, IDC_FORMAT = 1244, IDC_QUALITY_LABEL = 1394,
        IDC_QUALITY = 1393, IDC_QUALITY_TEXT = 1395, IDC_DESTINATION_LABEL = 1398, IDC_DESTINATION = 1397,
        IDC_PREVIEW = 1417, IDC_ELAPSED_LABEL = 1379, IDC_ELAPSED = 1376, IDC_ESTIMATED_LABEL = 1378,
        IDC_ESTIMATED = 1377, IDC_SIZE_LABEL = 1380, IDC_SIZE = 1381, IDC_FILE_LABEL = 1382, IDC_FILE = 1383,
        IDC_PROGRESS = 1375, IDC_START = 1370, IDC_NO_DRIVE = 1419,
    };
    // The preview's own transport buttons.
    enum : UINT {
        IDB_PREVIEW_STOP = 305, IDB_PREVIEW_PAUSE = 306, IDB_PREVIEW_PLAY = 307, IDB_PREVIEW_PREVIOUS = 308,
        IDB_PREVIEW_NEXT = 309,
    };
    static constexpr UINT_PTR kClockTimer = 43;
    static constexpr UINT_PTR kPreviewTimer = 42;
    // Shortest item that is ripped (100-ns units).
    static constexpr int64_t kShortestItem = 150000000;
    // What a start says of the ticked items it leaves out.
    enum : UINT {
        IDS_RIP_NOTHING_TICKED = 2470, IDS_RIP_NOTHING_TO_RIP = 2471, IDS_RIP_SOME_LEFT_OUT = 2472,
        IDS_RIP_TOO_SHORT = 2473, IDS_RIP_NO_AUDIO = 2474, IDS_RIP_NO_DRIVE = 2475,
    };
    // What the log says of a file a stopped run left out, cut short or never
    // begun: stopped by the user (or by the answer to an error), or by the
    // window's end.
    enum : UINT {
        IDS_RIP_STOPPED = 2496, IDS_RIP_CLOSED = 2497, IDS_RIP_STOPPED_UNBEGUN = 2516, IDS_RIP_CLOSED_UNBEGUN = 2517,
    };

    CConvertDvdForm2();
    ~CConvertDvdForm2() override;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnUpdateCommand(CCmdUI& cmdUI) override;
    void OnDeviceChange(WPARAM event, LPARAM data) override;
    // The preview's full screen is left with Escape.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Loads the source text of edit 1399.
    void LoadSource();
    // Starts a run, or stops the running one.
    void StartOrStop();
    // Stops the running run: the file it was writing goes, and the log says
    // so (closing: because the window goes).
    void Stop(bool closing = false);

    bool IsRunning() const { return m_running; }
    CBCGPropListCustom* Tree() const { return m_tree.get(); }
    const CConvertInfoListOld& Sources() const { return m_sources; }
    const RipOutputSettings& Settings() const { return m_settings; }
    const RipMp3Encoders& Encoders() const { return m_encoders; }
    CVRXPhyDriveCombo& Drives() { return m_drives; }
    CDSGMediaPlayer& Preview() { return m_preview; }
    // The preview's choice: title, chapter and stream id (-1: none).
    int PreviewTitle() const { return m_previewTitle; }
    int PreviewChapter() const { return m_previewChapter; }
    int PreviewStreamId() const { return m_previewStreamId; }
    int TitleInPreview() const { return m_titleInPreview; }
    // The tasks the last start handed to the engine.
    std::vector<DvdAudioTask> LastTasks() const;
    // Shows the source's titles (the first description of a load).
    void BuildTree(const CConvertInfoOld& source);

protected:
    virtual int Ask(const std::string& text, UINT type);
    // Starts the engine on the tasks it was given.
    virtual HRESULT StartEngine();

private:
    struct TitleValues;
    // The tag and chapter texts a title group was given, so that names
    // arriving later fill only what the user has not changed.
    struct ShownTexts {
        std::string tags[5];
        std::vector<std::string> chapters;
    };

    // Stops the engine's run, abandoned first.
    void StopEngine();
    void ReleaseRunNames();
    // Logs the files that the run's end left out, as the engine names them
    // (closing: the window's end stopped the run).
    void LogLeftOut(bool closing);
    // While the run goes, a termination signal stops it.
    void OfferStopToTheEnd(bool running);
    void SetUpControls();
    void SetPlainLabel(UINT id, const std::string& text);
    void ShowDriveNotice();
    void SetUpTree();
    void SetUpPreview();
    void FillFormats();
    int SelectedFormat() const;
    void ApplyFormat();
    void CommitQuality(bool store);
    void ApplyWidthRules();
    void ReadActivationSettings();
    bool OnCommand(UINT id, UINT code);
    void OnDestinationChanged();
    void OnDriveChosen();
    CCheckBoxGroupCustom* MakeTitleGroup(const CConvertInfoOld& source, std::size_t title, const ShownTexts& texts);
    ShownTexts TextsOf(const CConvertInfoOld& source, std::size_t title) const;
    // The most characters of a tag: the setting's limit, and never more
    // than the engine writes.
    int TagLimit() const;
    // The source's names, arrived after the tree was shown, into the items
    // that still hold what they were given; ticks stay.
    void FillNames(const CConvertInfoOld& source);
    void ClearTree();
    void ReadDiscLabel();
    void OnTreeMessage(WPARAM code, CBCGProp* item);
    void OnValueChanged(CBCGProp* item);
    void OnChapterClicked(CBCGProp* item);
    void OnTitleClicked(CBCGProp* item);
    void SelectAll(bool tick);
    void SetPreview(CBCGProp* group, int chapter);
    void OnPreviewTimer();
    void OnClockTimer();
    void StartRun();
    void AddTitleTasks(const TitleValues& values, CCheckBoxGroupCustom& group, DvdAudioTask& task, DvdAudioSegment& segment);
    void MakeFile(std::string name, const std::string& item, int64_t start, int64_t end, int chapter,
                  const TitleValues& values, DvdAudioTask& task, DvdAudioSegment& segment);
    void TellLeftOut(int taskCount);
    void SetRunning(bool running);
    void OpenLog();
    // Closes the run's log, put on the disk first when sync is set.
    void CloseLog(bool sync = false);
    void WriteLog(const std::string& line);
    std::string LogLostText() const;
    void OnRunStarted();
    void OnProgress(const DvdAudioProgress& progress);
    int OnError(const DvdAudioError& error);
    void OnRunEnded(int result);
    std::string KeptFolder() const;
    std::string LogPath() const;

    static int PreviewEvent(void* context, MediaPlayerEvent* event);
    static int StartCallback(int, void* context);
    static int EndCallback(int result, void* context);
    static int ProgressCallback(DvdAudioProgress progress, void* context);
    static int ErrorCallback(DvdAudioError error, void* context);

    CDSLibDvdAudioEncoder m_engine;
    CConvertInfoListOld m_sources;
    std::unique_ptr<CBCGPropListCustom> m_tree;
    CVRXEditFileOrFolder m_sourceEdit;
    CVRXEditFileOrFolder m_destinationEdit;
    CVRXPhyDriveCombo m_drives;
    CVRXPhyDriveDoc m_driveDoc;
    CVRXSliderCtrl m_quality;
    CVRXTextProgressCtrl m_progress;
    CVRXSkinButton m_start;
    CDSGMediaPlayer m_preview;
    std::array<CVRXLabel, 5> m_sections;
    std::array<CVRXLabel, 5> m_plainLabels;

    std::string m_sourceText;
    std::string m_destination;
    std::string m_runDestination;
    std::string m_segmentSourcePath;
    std::string m_discLabel;
    // The kind and path of the description the tree shows.
    GUID m_shownKind = {};
    std::string m_shownPath;
    std::vector<ShownTexts> m_shownTexts;
    bool m_hasSource = false;
    // Convertir was pressed while the disc's look-up ran.
    bool m_startWhenLookedUp = false;
    int m_tagLimit = 0;
    int m_patternIndex = 0;
    bool m_skipErrorMessages = false;
    bool m_hidePreview = false;
    RipMp3Encoders m_encoders;
    int m_formatSelection = 0;
    int m_qualityIndex = 3;
    RipOutputSettings m_settings;
    std::atomic<bool> m_running{false};
    int64_t m_runStart = 0;
    std::atomic<int> m_percentDone{0};
    int m_percentEstimated = 0;
    int64_t m_estimatedTotal = 0;
    int m_errorCount = 0;
    std::FILE* m_log = nullptr;
    // The lines of the run's log; when the log could not keep them (a full
    // disk), the end box shows them instead of offering the log.
    std::vector<std::string> m_logLines;
    bool m_logLost = false;
    std::vector<std::string> m_usedNames;
    std::vector<std::string> m_skippedLines;
    // The ticked items a start leaves out, each with its reason.
    std::vector<std::string> m_leftOut;
    std::vector<DvdAudioTask> m_lastTasks;
    // The folders the run made for its files: those left empty go at its end.
    CMadeFolders m_madeFolders;
    int m_previewTitle = -1;
    int m_previewChapter = -1;
    int m_previewStreamId = -1;
    int m_titleInPreview = -1;
    int m_initialFormatWidth = 0;
    int m_initialFormWidth = 0;
    bool m_ready = false;
    // The run's abandon flag: set by a stop (and at destruction) so that
    // a call still queued for the form, or a question still waiting, lets go.
    std::shared_ptr<VRX::RunControl> m_run;
    Dravix::AbortContext m_questions;
    // The drives' changes reach the form while this is held.
    Subscription m_deviceChanges;
};

void RegisterRipForm();
