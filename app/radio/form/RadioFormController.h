// The radio form's rules, apart from its window: playing and recording the
// selected station, the play history, the recording schedule's tick, the
// timed recordings of timer 75, every stream event of the stations' radio
// objects and the reconnections they start. The window side (labels, the
// record-this-title button, the shell's radio state, close question and
// tray, timers and the question box) is reached through IRadioFormView, so
// the rules run headless against fake players.
#pragma once

#include "app/audio/ScheduleData.h"
#include "app/radio/StationPlayerOwner.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CStationListCtrl;
class StationPlayer;
class StationRecord;
struct StreamInfoRecord;

class IRadioFormView {
public:
    virtual ~IRadioFormView() = default;
    // Labels 1161, 1163 and 1256.
    virtual void ShowStation(const std::string& text) = 0;
    virtual void ShowTitle(const std::string& text) = 0;
    virtual void ShowInfo(const std::string& text) = 0;
    // Button 1212: enabled, and blinking "Parar grabación" while recording.
    virtual void EnableTitleButton(bool enable) = 0;
    virtual void ShowTitleRecording(bool on) = 0;
    // The shell's radio state (0 idle, 1 playing, 2 recording a title).
    virtual int GetRadioState() const = 0;
    virtual void SetRadioState(int state) = 0;
    // The main frame's close question (empty: none).
    virtual void SetCloseQuestion(const std::string& text) = 0;
    virtual void SetTrayRecording(bool recording) = 0;
    // The tray tip and the main window's title.
    virtual void ShowTrayTip(const std::string& tip, const std::string& windowTitle) = 0;
    virtual void SetTimer(UINT id, UINT milliseconds) = 0;
    virtual void KillTimer(UINT id) = 0;
    // Question 2255; true for Yes.
    virtual bool AskCancelRecording() = 0;
    // An error box of the text, once the event that asked for it is done.
    virtual void Tell(const std::string& text) = 0;
    virtual void LetMessagesThrough() = 0;
};

class CRadioFormController {
public:
    static constexpr UINT kTimerRecordings = 75;
    static constexpr UINT kTimerScan = 78;
    // Reconnection timers: this base plus the player's id.
    static constexpr UINT kTimerReconnect = 1000;
    static constexpr UINT kReconnectDelayMs = 5000;
    // A connection that lasted this long carried real audio: its loss gives
    // the reconnection budget back. One a server drops sooner spends it.
    static constexpr std::chrono::seconds kSteadyConnection{30};

    CRadioFormController(IRadioFormView& view, IStationPlayerOwner& owner, CStationListCtrl& list);
    ~CRadioFormController();

    void Play();
    void Record();
    // With all, every untimed recording (Shift); else the selected
    // stations' after question 2255.
    void StopRecordings(bool all);
    void StopUntimedRecordings();
    void Stop();
    void DeleteSelected();
    void Previous();
    void Next();
    void ToggleRecording();
    void SetRecordingState(bool on);
    void OnTimer(UINT id);
    void ScheduleTick();
    // Scan mode on: timer 78 runs every interval and the selected station
    // plays; each tick plays the next row. Off: the timer stops.
    void ToggleScan(UINT intervalMs);
    // Handles one stream event; the record is the handler's to delete.
    void OnStreamEvent(StreamInfoRecord* record, StationPlayer* player);
    // A player's recording started (the owner's AddRunningRecording).
    void AddRunning(StationPlayer* player);

    // Whether each command of the form is enabled now.
    bool IsEnabled(UINT command) const;
    // The current station's display from its player.
    void ShowDisplay(StationPlayer* player, const std::string& name, const std::string& title,
                     const std::string& info);

    StationPlayer* GetCurrentPlayer() const;
    CStationList& Stations();
    const std::vector<StationPlayer*>& Running() const { return m_running; }
    const std::vector<StationPlayer*>& Finished() const { return m_finished; }
    const std::vector<StationRecord*>& History() const { return m_history; }
    const std::string& CurrentTitle() const { return m_currentTitle; }
    bool IsTitleArmed() const { return m_titleArmed; }
    bool IsTitlePossible() const { return m_titlePossible; }
    // The id events and reconnections name the player by (0: none).
    int PlayerId(const StationPlayer* player) const;

    CScheduleData schedule{CScheduleData::Radio};
    StationRecord* scheduledStation = nullptr;
    std::string musicFolder;
    bool scanMode = false;
    // The clock of the schedule (tests set their own).
    std::function<LONGLONG()> now = [] { return CScheduleData::Seconds(CScheduleData::Now()); };

private:
    StationPlayer* Track(StationPlayer* player);
    void Forget(StationPlayer* player);
    bool IsKnown(const StationPlayer* player) const;
    void StartRecording(StationPlayer* player, int seconds);
    void Finish(StationPlayer* player);
    void ClearCloseQuestionWhenIdle();
    // Deletes the station's player and forgets the station; false (traced)
    // while its player still has a radio object.
    bool DeleteStation(StationRecord& station);
    void PlayHistoryEntry(StationRecord* station, bool stopWhenHidden);
    void Reconnect(StationPlayer* player, bool resume);
    void ScanTick();
    void EndScan();
    // The stream events by group; each says whether the event was its own.
    bool OnConnectionEvent(const StreamInfoRecord& record, StationPlayer* player);
    bool OnTitleStreamEvent(const StreamInfoRecord& record, StationPlayer* player);
    bool OnRecordingEvent(const StreamInfoRecord& record, StationPlayer* player);
    // A failure shows its status text.
    void OnFailureEvent(LONG code, StationPlayer* player);
    void OnCannotWrite(const StreamInfoRecord& record, StationPlayer* player);
    void AfterEvent(StationPlayer* player);
    void OnTitleEvent(const StreamInfoRecord& record, StationPlayer* player, bool joinHistory);
    void OnConnected(const StreamInfoRecord& record, StationPlayer* player);
    static LONG ReconnectCount();
    void OnLost(LONG code, StationPlayer* player);
    void OnStopped(StationPlayer* player);
    void OnRecordingStopped(const StreamInfoRecord& record, StationPlayer* player);
    void TakeStreamFields(const StreamInfoRecord& record, StationPlayer* player);
    void SetStatus(StationPlayer* player, UINT stringId);

    IRadioFormView& m_view;
    IStationPlayerOwner& m_owner;
    CStationListCtrl& m_list;
    std::vector<StationPlayer*> m_running;
    std::vector<StationPlayer*> m_finished;
    std::vector<StationRecord*> m_history;
    std::map<const StationPlayer*, int> m_ids;
    int m_nextId = 1;
    // Reconnections waiting on their timers: player id -> resume recording.
    std::map<int, bool> m_reconnects;
    int m_scanStep = 0;
    bool m_titleArmed = false;
    bool m_titlePossible = false;
    std::string m_currentTitle;
    std::string m_infoLine;
};

// The track texts that are not empty joined with " - ", or "Desconocido"
// when all are empty.
std::string JoinTrackTexts(const StreamInfoRecord& record);
// The tray tip for the radio state and title (at most 127 characters).
std::string RadioTrayTip(int radioState, const std::string& title);
