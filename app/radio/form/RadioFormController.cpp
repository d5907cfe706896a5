/*
 * Decides what the radio form does with stations: playing, recording, scanning, scheduled
 * recording, reconnecting and stepping through the history. Commands from the form and ticks
 * through OnTimer act on StationPlayer objects, whose stream events come back through
 * OnStreamEvent, which picks a handler and then refreshes the row and the display. A player has to
 * pass through Track before its events count, and through Forget before it is deleted, so that no
 * id, list or reconnect timer still refers to it. The current player is kept by the station list,
 * while this class keeps the running and finished recordings, the history and the pending
 * reconnects.
 */
#include "app/radio/form/RadioFormController.h"

#include "app/radio/StationList.h"
#include "app/radio/StationListCtrl.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/StationRecord.h"
#include "app/radio/StationText.h"
#include "app/radio/form/RadioFormResources.h"
#include "platform/filters/IHttpRadioSource.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "platform/win/VolumeInfo.h"
#include "platform/win/Utf8Text.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr UINT kUnknown = 2001;
constexpr UINT kCloseQuestion = 2344;
constexpr UINT kPlayingTip = 2322;
constexpr UINT kRecordingTip = 2323;
constexpr UINT kInitialising = 2281;
constexpr UINT kConnectedText = 2337;
constexpr UINT kDisconnectedText = 2338;
constexpr UINT kUnavailable = 2242;
constexpr UINT kStoppedText = 2284;
constexpr UINT kSaving = 2287;
constexpr UINT kSkipping = 2328;
constexpr UINT kBroken = 2326;
constexpr UINT kTimeout = 2336;
constexpr UINT kBandwidthText = 2331;
constexpr UINT kServerFullText = 2340;
constexpr UINT kFormatText = 2405;
constexpr UINT kInfoLine = 2333;
constexpr LONG kBandwidth = 1285;
// A Windows tray tip holds 128 characters including its terminating zero.
constexpr std::size_t kTrayTipChars = 127;
constexpr const char* kPattern = "%1\\%2";
constexpr DWORD kTraceEvents = 0x20;
constexpr DWORD kTraceMeta = 0x10;
constexpr DWORD kTraceScan = 0x40;

std::string Text(UINT id)
{
    return LoadStringResource(id);
}

std::string ApplicationTitle()
{
    // 0xE000 is MFC's AFX_IDS_APP_TITLE, the string resource with the application's title.
    return LoadStringResource(0xE000);
}

void Erase(std::vector<StationPlayer*>& list, const StationPlayer* player)
{
    list.erase(std::remove(list.begin(), list.end(), player), list.end());
}

bool Contains(const std::vector<StationPlayer*>& list, const StationPlayer* player)
{
    return std::find(list.begin(), list.end(), player) != list.end();
}

// The pattern without its "!d!" type marks: the numbers are inserted as
// decimal text already.
std::string WithoutTypeMarks(std::string pattern)
{
    // Each pass removes one mark and searches again from the start, so "%1!d! / %2!d!" becomes "%1
    // / %2". The loop ends because every pass shortens the text.
    for (std::size_t at; (at = pattern.find("!d!")) != std::string::npos;)
        pattern.erase(at, 3);
    return pattern;
}

// Gives a stored station field the value; true when that changed it.
bool Store(std::string& field, const std::string& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

namespace {

// "Guardando: %1" or "Saltando: %1" with the track texts; with none, the
// saving text with the record's file name.
std::string SavingText(const StreamInfoRecord& record, UINT stringId)
{
    // JoinTrackTexts answers with the "unknown" text when the record names no track, so comparing
    // with that same text is how a missing title is recognised. The file name is measured with
    // strnlen, as a full array may have no terminating zero.
    const std::string tracks = JoinTrackTexts(record);
    if (tracks == Text(kUnknown))
        return FormatInsert(Text(kSaving), {std::string(record.fileName, ::strnlen(record.fileName, sizeof record.fileName))});
    return FormatInsert(Text(stringId), {tracks});
}

} // namespace

// The stream's texts without control characters; a text of blanks alone
// counts as none.
std::string JoinTrackTexts(const StreamInfoRecord& record)
{
    // Blank parts take no separator with them: "Artist", " " and "Song" give "Artist - Song". With
    // no usable part the result is the kUnknown text, which other methods compare against, so it
    // must stay exactly that string.
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        const std::string part = CleanStationText(
            std::string(record.track[i].text, ::strnlen(record.track[i].text, sizeof record.track[i].text)));
        if (part.find_first_not_of(" ") != std::string::npos)
            joined += (joined.empty() ? "" : " - ") + part;
    }
    return joined.empty() ? Text(kUnknown) : joined;
}

// Only state 2 selects the recording text; every other state gives the playing text. Without a
// title the application's own title stands alone.
std::string RadioTrayTip(int radioState, const std::string& title)
{
    if (title.empty())
        return CutUtf8(ApplicationTitle(), kTrayTipChars);
    return CutUtf8(Text(radioState == 2 ? kRecordingTip : kPlayingTip) + " " + title, kTrayTipChars);
}

// Only references are kept, so the view, the owner and the list must outlive the controller; its
// destructor still calls the view.
CRadioFormController::CRadioFormController(IRadioFormView& view, IStationPlayerOwner& owner, CStationListCtrl& list)
    : m_view(view), m_owner(owner), m_list(list)
{
}

// Pending reconnect timers would otherwise go on firing for a controller that is gone.
CRadioFormController::~CRadioFormController()
{
    for (const auto& [id, resume] : m_reconnects)
        m_view.KillTimer(kTimerReconnect + static_cast<UINT>(id));
}

CStationList& CRadioFormController::Stations()
{
    return m_list.GetStationList();
}

StationPlayer* CRadioFormController::GetCurrentPlayer() const
{
    return m_list.GetStationList().GetCurrentPlayer();
}

// Gives a player its id the first time it is seen and leaves it alone after that. Reconnect timers
// carry the id, not the pointer, so a late tick can be matched to a player that still exists. Null
// passes through unchanged, which lets callers wrap a lookup directly.
StationPlayer* CRadioFormController::Track(StationPlayer* player)
{
    if (player && !m_ids.count(player))
        m_ids[player] = m_nextId++;
    return player;
}

// Only looks the address up and never reads through it, so it may be asked about a player that has
// already been deleted.
bool CRadioFormController::IsKnown(const StationPlayer* player) const
{
    return player && m_ids.count(player);
}

// Returns 0 for a player that was never tracked or has been forgotten.
int CRadioFormController::PlayerId(const StationPlayer* player) const
{
    auto it = m_ids.find(player);
    return it == m_ids.end() ? 0 : it->second;
}

// Must run before a player is deleted. The id is read first, since the reconnect entry and its
// timer are found by it and it is lost once m_ids is erased.
void CRadioFormController::Forget(StationPlayer* player)
{
    const int id = PlayerId(player);
    if (m_reconnects.erase(id))
        m_view.KillTimer(kTimerReconnect + static_cast<UINT>(id));
    m_ids.erase(player);
    Erase(m_running, player);
    Erase(m_finished, player);
}

// A player is in m_running or m_finished, not both, so starting again takes it out of the finished
// ones. A repeated call adds no second entry.
void CRadioFormController::AddRunning(StationPlayer* player)
{
    Track(player);
    Erase(m_finished, player);
    if (!Contains(m_running, player))
        m_running.push_back(player);
}

void CRadioFormController::Play()
{
    StationPlayer* player = Track(m_list.GetPlayer(-1, true));
    StationPlayer* current = GetCurrentPlayer();
    if (!player || player == current)
        return;
    // Starting another station drops the history after the current one, as a browser does. With A,
    // B, C in the history and A current, C and B are popped and A stays. Popping from the back
    // keeps the iterator to the current entry valid. If the current station is not in the history,
    // nothing is dropped.
    if (current) {
        auto at = std::find(m_history.begin(), m_history.end(), current->GetStation());
        if (at != m_history.end())
            while (m_history.size() >= 2 && m_history.end() - 1 != at)
                m_history.pop_back();
    }
    // The new stream has no known title yet, so recording a title stays off until OnTitleEvent
    // finds one that can be recorded.
    m_view.EnableTitleButton(false);
    m_titlePossible = false;
    m_view.SetRadioState(0);
    player->Play(&m_owner);
}

void CRadioFormController::StartRecording(StationPlayer* player, int seconds)
{
    player->StartRecording(&m_owner, musicFolder, kPattern, seconds);
}

void CRadioFormController::Record()
{
    StationPlayer* player = Track(m_list.GetPlayer(-1, true));
    if (!player)
        return;
    // Only quick mode hands over a duration in seconds; any other mode passes 0.
    const int quick = schedule.m_mode == CScheduleData::Quick ? static_cast<int>(schedule.m_duration) : 0;
    StartRecording(player, quick);
}

void CRadioFormController::StopRecordings(bool all)
{
    // The "all" form asks no question and spares recordings that run for a set time; the other
    // form works on the selected rows only.
    if (all) {
        StopUntimedRecordings();
        return;
    }
    if (m_running.empty())
        return;
    // The tick is halted while the question is open, since OnTimer would otherwise stop recordings
    // and change m_running meanwhile. The timer is started again below, also when the user
    // declines.
    m_view.KillTimer(kTimerRecordings);
    m_view.LetMessagesThrough();
    bool asked = false;
    for (StationRecord* station : m_list.GetSelectedStations()) {
        StationPlayer* player = station->player;
        if (!player || !player->IsRecording())
            continue;
        // The user is asked once, at the first selected station that is recording. A refusal ends
        // the loop with nothing stopped; a consent covers the remaining selected stations.
        if (!asked && !m_view.AskCancelRecording())
            break;
        asked = true;
        player->StopRecording();
    }
    m_view.SetTimer(kTimerRecordings, 1000);
}

// Moves a player from the running to the finished recordings. A second call for the same player,
// such as a stop by the timer followed by the stream's own stop event, adds no duplicate.
void CRadioFormController::Finish(StationPlayer* player)
{
    Erase(m_running, player);
    if (!Contains(m_finished, player))
        m_finished.push_back(player);
    m_list.RefreshRow(player, false);
    // The state column shows the recording's end, not its last file.
    m_list.RefreshStatus(player);
}

// The question shown on closing belongs to running recordings, so its text is emptied when the
// last one has left m_running. Callers therefore run this after Finish or Forget.
void CRadioFormController::ClearCloseQuestionWhenIdle()
{
    if (m_running.empty())
        m_view.SetCloseQuestion("");
}

void CRadioFormController::StopUntimedRecordings()
{
    m_view.KillTimer(kTimerRecordings);
    // The loop walks a copy, because Finish removes players from m_running.
    const std::vector<StationPlayer*> running = m_running;
    // A remaining time of -1 marks a recording without an end; those with time left run on and are
    // stopped by OnTimer.
    for (StationPlayer* player : running)
        if (player->GetRemainingSeconds() == -1) {
            player->StopRecording();
            Finish(player);
        }
    ClearCloseQuestionWhenIdle();
    m_view.SetTimer(kTimerRecordings, 1000);
}

void CRadioFormController::Stop()
{
    // The scan has to end first, or its next tick would select another row and play it.
    if (scanMode)
        EndScan();
    if (StationPlayer* player = GetCurrentPlayer())
        player->StopPlaying();
    m_view.ShowStation(" ");
    m_view.ShowTitle("");
    m_view.ShowInfo(" ");
    Stations().SetCurrentPlayer(nullptr);
    m_view.EnableTitleButton(false);
    SetRecordingState(false);
}

// The walk takes each selected row once: after a deletion the search goes
// on from the row before, after a refused station from the station itself.
void CRadioFormController::DeleteSelected()
{
    const int steps = m_list.GetSelectedCount();
    int from = -1;
    for (int step = 0; step < steps; ++step) {
        // If rows 2 and 3 are selected and row 2 is deleted, the old row 3 moves up to 2; from
        // becomes 1, so the next search starts at 2 and finds it.
        int row = from + 1;
        while (row < m_list.GetItemCount() && !m_list.IsRowSelected(row))
            ++row;
        StationRecord* station = m_list.GetStation(row);
        if (!station)
            return;
        if (!DeleteStation(*station))
            from = row;
        else if (m_list.DeleteRow(row) == 1)
            return;
        else
            from = row - 1;
    }
}

// Releases everything that refers to the station, but not the station itself; DeleteSelected then
// removes its row. A player that still has its radio object refuses the deletion, and false tells
// the walk to step over the row.
bool CRadioFormController::DeleteStation(StationRecord& station)
{
    if (StationPlayer* player = station.player) {
        if (player->GetRadio()) {
            theTrace.Trace(kTraceEvents, " Station('%s') couldn't deleted because it has references to other objects!\n",
                           station.url.c_str());
            return false;
        }
        if (player == GetCurrentPlayer())
            Stations().SetCurrentPlayer(nullptr);
        // Clearing the current player and forgetting it come before the delete, as both the list
        // and the controller hold plain pointers to it.
        Forget(player);
        delete player;
    }
    // The history and the schedule point straight at the station record, so both must let go
    // before the row is removed.
    m_history.erase(std::remove(m_history.begin(), m_history.end(), &station), m_history.end());
    if (scheduledStation == &station)
        scheduledStation = nullptr;
    return true;
}

// Next passes true, so a station the list cannot select is not played; Previous passes false and
// plays it even then. The player is made on demand, and Track gives it an id before its first
// event arrives.
void CRadioFormController::PlayHistoryEntry(StationRecord* station, bool stopWhenHidden)
{
    if (FAILED(m_list.SelectStation(station)) && stopWhenHidden)
        return;
    if (!station->player)
        station->player = new StationPlayer(station);
    Track(station->player)->Play(&m_owner);
}

void CRadioFormController::Previous()
{
    StationPlayer* current = GetCurrentPlayer();
    if (m_history.size() < 2 || !current || m_history.front() == current->GetStation())
        return;
    // A station enters the history once, so the first match is its only position. The test against
    // the front above guarantees that an entry stands before it.
    auto at = std::find(m_history.begin(), m_history.end(), current->GetStation());
    if (at == m_history.end())
        return;
    PlayHistoryEntry(*(at - 1), false);
}

void CRadioFormController::Next()
{
    StationPlayer* current = GetCurrentPlayer();
    if (m_history.size() < 2 || !current || m_history.back() == current->GetStation())
        return;
    auto at = std::find(m_history.begin(), m_history.end(), current->GetStation());
    if (at == m_history.end())
        return;
    // The test against the back above guarantees that an entry follows.
    PlayHistoryEntry(*(at + 1), true);
}

void CRadioFormController::ToggleRecording()
{
    StationPlayer* player = GetCurrentPlayer();
    // Arming needs a live connection and a title that OnTitleEvent found recordable.
    if (!player || !player->GetRadio() || !player->m_connected || !m_titlePossible)
        return;
    const bool arm = !m_titleArmed;
    SetRecordingState(arm);
    player->GetRadio()->StartRecording(arm ? 1 : 0);
}

// Keeps the armed flag, the button, the tray and the radio state in step: 2 when armed, 1 when
// not. Switching off does not disable the button; callers that want it disabled, or want state 0,
// set that after this call.
void CRadioFormController::SetRecordingState(bool on)
{
    m_titleArmed = on;
    m_view.ShowTitleRecording(on);
    if (on)
        m_view.EnableTitleButton(true);
    m_view.SetTrayRecording(on);
    m_view.SetRadioState(on ? 2 : 1);
}

void CRadioFormController::OnTimer(UINT id)
{
    if (id == kTimerRecordings) {
        // A copy again, as Finish changes m_running during the loop. Players whose set time has
        // run down to 0 are stopped here, once a second.
        const std::vector<StationPlayer*> running = m_running;
        for (StationPlayer* player : running)
            if (player->GetRemainingSeconds() == 0) {
                player->StopRecording();
                Finish(player);
            }
        ClearCloseQuestionWhenIdle();
        // The schedule has no timer of its own and is checked on this same tick.
        ScheduleTick();
        return;
    }
    if (id == kTimerScan && scanMode) {
        ScanTick();
        return;
    }
    if (id > kTimerReconnect) {
        // Windows timers repeat until they are killed, while a reconnect is to be tried once for
        // each loss.
        m_view.KillTimer(id);
        // The player's id is the distance from kTimerReconnect: id 3 uses timer kTimerReconnect +
        // 3. Without a pending entry the tick is ignored.
        const int playerId = static_cast<int>(id - kTimerReconnect);
        auto it = m_reconnects.find(playerId);
        if (it == m_reconnects.end())
            return;
        const bool resume = it->second;
        // The entry goes before the attempt, so that a new loss can register a fresh one.
        m_reconnects.erase(it);
        for (const auto& [player, known] : m_ids)
            if (known == playerId) {
                Reconnect(const_cast<StationPlayer*>(player), resume);
                return;
            }
    }
}

// With resume set, the player was only recording when the stream was lost; otherwise it was
// playing and is simply played again.
void CRadioFormController::Reconnect(StationPlayer* player, bool resume)
{
    if (!resume) {
        player->Play(&m_owner);
        return;
    }
    // A station that records without playing has lost its stream: it is
    // built again before the recording resumes.
    if (!player->GetRadio())
        player->StartPlaying(&m_owner);
    player->ResumeRecording();
}

void CRadioFormController::ToggleScan(UINT intervalMs)
{
    if (scanMode) {
        EndScan();
        return;
    }
    scanMode = true;
    // Starting from 0 makes the first tick save the list. The selected station is played at once,
    // without waiting for that tick.
    m_scanStep = 0;
    m_view.SetTimer(kTimerScan, intervalMs);
    Play();
}

void CRadioFormController::EndScan()
{
    m_view.KillTimer(kTimerScan);
    scanMode = false;
}

// Every tenth step (the first included) saves the list; past the last row
// the list is saved and the scan ends.
void CRadioFormController::ScanTick()
{
    // Counts from 0, so the saves fall on steps 0, 10, 20 and so on.
    if (m_scanStep++ % 10 == 0)
        Stations().Save();
    const int next = m_list.GetSelectedRow() + 1;
    if (next >= m_list.GetItemCount()) {
        Stations().Save();
        EndScan();
        return;
    }
    m_list.SelectRow(next, TRUE);
    Play();
}

void CRadioFormController::ScheduleTick()
{
    if (schedule.m_mode != CScheduleData::Scheduled || !scheduledStation)
        return;
    const LONGLONG t = now(), start = CScheduleData::Seconds(schedule.m_start),
                   end = CScheduleData::Seconds(schedule.m_end);
    StationPlayer* player = scheduledStation->player;
    // The window includes its start and excludes its end: from 100 to 160, second 159 can still
    // start a recording and second 160 stops it. A station found not recording inside the window
    // is started again at a later tick.
    if ((!player || !player->IsRecording()) && t >= start && t < end) {
        if (!player)
            player = scheduledStation->player = new StationPlayer(scheduledStation);
        // The full length of the window is passed even when the start comes late; the branch below
        // still stops the recording once the end is reached.
        StartRecording(Track(player), static_cast<int>(end - start));
    } else if (player && player->IsRecording() && t >= end) {
        player->StopRecording();
    }
}

bool CRadioFormController::IsEnabled(UINT command) const
{
    const int selected = m_list.GetSelectedCount();
    StationPlayer* current = GetCurrentPlayer();
    // Only tells that there is a history to move in. Whether the current station stands in it is
    // left to Previous and Next, which do nothing if it does not.
    const bool inHistory = current && m_history.size() >= 2;
    switch (command) {
    case 32803:
    case 32805:
    case 32810:
        return selected == 1;
    case 32809:
    case 32828:
    case 32831:
    case 32833:
        return selected > 0;
    case 32804:
        return current != nullptr;
    case 32806:
        return !m_running.empty();
    case 32824:
        return inHistory && m_history.front() != current->GetStation();
    case 32825:
        return inHistory && m_history.back() != current->GetStation();
    default:
        // Commands 100 to 199 work on selected rows; ids that are not listed stay enabled.
        return command >= 100 && command < 200 ? selected > 0 : true;
    }
}

void CRadioFormController::ShowDisplay(StationPlayer* player, const std::string& name, const std::string& title,
                                       const std::string& info)
{
    // Background recordings send events too, and must not overwrite the texts of the station being
    // heard.
    if (player != GetCurrentPlayer())
        return;
    // An empty name leaves the one on display.
    if (!name.empty())
        m_view.ShowStation(name);
    m_view.ShowTitle(title.find("unknown - unknown") != std::string::npos ? Text(kUnknown) : title);
    m_view.ShowInfo(info);
    // The tip depends on the radio state, so handlers must have set it before the display is
    // refreshed.
    const std::string tip = RadioTrayTip(m_view.GetRadioState(), title);
    m_view.ShowTrayTip(tip, title.empty() ? ApplicationTitle() : ApplicationTitle() + " - " + title);
}

void CRadioFormController::SetStatus(StationPlayer* player, UINT stringId)
{
    player->SetStatusText(Text(stringId));
}

// Copies only what the record carries: an empty text or a bitrate of 0 leaves the stored value.
// The player always takes a given value, while the station is marked as changed only when its own
// field differed. "audio/mpeg" is stored as "mp3"; other types are kept as sent.
void CRadioFormController::TakeStreamFields(const StreamInfoRecord& record, StationPlayer* player)
{
    StationRecord* station = player->GetStation();
    bool changed = false;
    if (record.genre[0]) {
        player->m_genre = CleanStationText(record.genre);
        changed |= Store(station->genre, player->m_genre);
    }
    if (record.contentType[0]) {
        const std::string type = CleanStationText(record.contentType);
        player->m_type = type == "audio/mpeg" ? "mp3" : type;
        changed |= Store(station->type, player->m_type);
    }
    if (record.bitrate) {
        player->m_bitrate = std::to_string(record.bitrate);
        changed |= Store(station->bitrate, player->m_bitrate);
    }
    // Only a real change is saved: meta-data events come with every title.
    if (changed)
        Stations().SetModified();
    m_list.RefreshRow(player, scanMode);
}

void CRadioFormController::OnTitleEvent(const StreamInfoRecord& record, StationPlayer* player, bool joinHistory)
{
    // The title is kept even when it cannot be recorded, since AfterEvent displays it.
    m_currentTitle = JoinTrackTexts(record);
    if (!record.recordable)
        return;
    // NewTitle events enter the station in the history and plain meta-data does not. Stations
    // already there are skipped, which Previous and Next rely on to find a single position.
    if (joinHistory && std::find(m_history.begin(), m_history.end(), player->GetStation()) == m_history.end())
        m_history.push_back(player->GetStation());
    // A title can be recorded on its own only if it is known, the station is playing and no full
    // recording is running on it.
    const bool possible = m_currentTitle != Text(kUnknown) && player->IsPlaying() && !player->IsRecording();
    if (possible && player->GetRadio())
        player->GetRadio()->SetSaveTempCopies(true);
    if (player == GetCurrentPlayer()) {
        m_view.EnableTitleButton(possible);
        m_titlePossible = possible;
        // While a title recording is armed, state 2 must survive the arrival of the next title.
        if (joinHistory && !m_titleArmed)
            m_view.SetRadioState(possible ? 1 : 0);
    }
}

void CRadioFormController::OnConnected(const StreamInfoRecord& record, StationPlayer* player)
{
    player->m_connected = true;
    player->m_connectTime = std::chrono::system_clock::now();
    // A negative budget marks a fresh start and is filled from the settings, 10 by default. After
    // an automatic reconnect the remainder counts on, so a stream that keeps dropping runs out of
    // tries.
    if (player->m_reconnectBudget < 0)
        player->m_reconnectBudget = ReconnectCount();
    StationRecord* station = player->GetStation();
    const std::string name = CleanStationText(record.name);
    // The stream's own name fills an empty title only; a name already in the list is never
    // replaced.
    if (station->title.empty() && !name.empty()) {
        station->title = name;
        player->UpdateStationName(name);
        Stations().SetModified();
    }
    TakeStreamFields(record, player);
    SetStatus(player, kConnectedText);
    m_infoLine = FormatInsert(WithoutTypeMarks(Text(kInfoLine)), {std::to_string(record.bitrate), std::to_string(record.channels),
                                               std::to_string(record.sampleRate)});
}

LONG CRadioFormController::ReconnectCount()
{
    return static_cast<LONG>(GetProfileInt("Settings", "ReconnectCount", 10));
}

void CRadioFormController::OnLost(LONG code, StationPlayer* player)
{
    // A connection that lasted at least kSteadyConnection earns the full budget again. With a
    // budget of 10 and only short connections, ten losses are retried and the eleventh is given
    // up.
    if (player->m_connected && std::chrono::system_clock::now() - player->m_connectTime >= kSteadyConnection)
        player->m_reconnectBudget = ReconnectCount();
    const bool reconnect = (player->IsPlaying() || player->IsRecording()) && player->m_reconnectBudget > 0;
    if (reconnect) {
        --player->m_reconnectBudget;
        // Noted for the timer: true means that only a recording was running, so Reconnect resumes
        // that instead of playing.
        const bool resume = !player->IsPlaying();
        player->ReleaseRadio();
        const int id = PlayerId(player);
        m_reconnects[id] = resume;
        m_view.SetTimer(kTimerReconnect + static_cast<UINT>(id), kReconnectDelayMs);
    } else {
        // Given up: the next connection is the user's and starts afresh.
        player->m_reconnectBudget = -1;
    }
    player->m_connected = false;
    // "Unavailable" appears only when the host cannot be reached and no further try follows. While
    // tries remain the station counts as disconnected.
    SetStatus(player, code == radioevent::HostUnreachable && !reconnect ? kUnavailable : kDisconnectedText);
}

// Ends the player's life: it is deleted here, so OnStreamEvent must return straight after this
// call without touching it.
void CRadioFormController::OnStopped(StationPlayer* player)
{
    if (player->IsPlaying() || player == GetCurrentPlayer()) {
        SetRecordingState(false);
        m_titlePossible = false;
        // SetRecordingState(false) leaves the radio state at 1, so 0 has to be set after it.
        m_view.SetRadioState(0);
        if (player == GetCurrentPlayer()) {
            // A player stopped while still initialising never reached its stream, so the info line
            // says that the station is unavailable.
            if (player->GetStatusText() == Text(kInitialising))
                m_view.ShowInfo(Text(kUnavailable));
            Stations().SetCurrentPlayer(nullptr);
        }
    }
    if (player->IsRecording()) {
        SetStatus(player, kStoppedText);
        m_list.RefreshStatus(player);
    }
    // Forget also takes the player out of m_running, so the close question can only be judged
    // after it.
    Forget(player);
    ClearCloseQuestionWhenIdle();
    player->ReleaseRadio();
    delete player;
}

void CRadioFormController::OnRecordingStopped(const StreamInfoRecord& record, StationPlayer* player)
{
    SetStatus(player, kStoppedText);
    Finish(player);
    ClearCloseQuestionWhenIdle();
    // Temporary copies and the title button remain only while the station plays on with a known
    // title.
    const bool keep = m_currentTitle != Text(kUnknown) && player->IsPlaying();
    if (player->GetRadio())
        player->GetRadio()->SetSaveTempCopies(keep);
    if (player == GetCurrentPlayer()) {
        if (keep)
            SetRecordingState(record.recordingState != 0);
        m_view.EnableTitleButton(keep);
        m_view.SetRadioState(m_view.GetRadioState() == 2 ? 1 : 0);
    }
}

void CRadioFormController::OnStreamEvent(StreamInfoRecord* raw, StationPlayer* player)
{
    // The record belongs to this method from here on and is freed on every way out. An event may
    // arrive after its player was deleted, so the player is looked up before anything reads from
    // it.
    std::unique_ptr<StreamInfoRecord> record(raw);
    if (!record || !IsKnown(player))
        return;
    const LONG code = record->event;
    theTrace.Trace(kTraceEvents, " CallbackCode = '%d', StationInfo = '%p', ContentInfo = '%p'\n", code - 1224,
                   static_cast<void*>(player), static_cast<void*>(record.get()));
    if (code == radioevent::Stopped) {
        OnStopped(player);
        return;
    }
    // The handlers are tried in turn and the first that returns true ends the search; a code none
    // of them takes goes to OnFailureEvent.
    if (!OnConnectionEvent(*record, player) && !OnTitleStreamEvent(*record, player) &&
        !OnRecordingEvent(*record, player))
        OnFailureEvent(code, player);
    // The display is refreshed before a failed stream is released below.
    AfterEvent(player);
    // A failed recording leaves a station that plays playing.
    const bool streamFailed = code != radioevent::CannotWrite || !player->IsPlaying();
    if (code >= radioevent::FirstError && code <= radioevent::LastError && streamFailed) {
        theTrace.Trace(kTraceEvents, " StationInfo = '%p'; Runnng Station = '%p'\n", static_cast<void*>(player),
                       static_cast<void*>(GetCurrentPlayer()));
        player->ReleaseRadio();
    }
}

bool CRadioFormController::OnConnectionEvent(const StreamInfoRecord& record, StationPlayer* player)
{
    switch (record.event) {
    case radioevent::Connecting:
        SetStatus(player, kInitialising);
        return true;
    case radioevent::Connected:
        OnConnected(record, player);
        return true;
    case radioevent::Disconnected:
    case radioevent::HostUnreachable:
        OnLost(record.event, player);
        return true;
    case radioevent::ConnectionBroken:
        // The title button and radio state belong to the station being heard, so a station that
        // only records leaves them alone.
        if (player->IsPlaying()) {
            m_view.EnableTitleButton(false);
            m_titlePossible = false;
            m_view.SetRadioState(0);
        }
        SetStatus(player, kBroken);
        return true;
    case radioevent::ClosedByServer:
        // A close by the server matters only to a station in use; otherwise its earlier status
        // stays.
        if (player->IsPlaying() || player->IsRecording())
            SetStatus(player, kDisconnectedText);
        return true;
    default:
        return false;
    }
}

bool CRadioFormController::OnTitleStreamEvent(const StreamInfoRecord& record, StationPlayer* player)
{
    switch (record.event) {
    case radioevent::MetaData:
        theTrace.Trace(kTraceMeta, " MetaInfo from '%s' : '%s'\n", player->m_url.c_str(),
                       std::string(record.meta.text, ::strnlen(record.meta.text, sizeof record.meta.text)).c_str());
        TakeStreamFields(record, player);
        OnTitleEvent(record, player, false);
        return true;
    case radioevent::NewTitle:
        OnTitleEvent(record, player, true);
        return true;
    case radioevent::ClearTitle:
        // As a title without texts: the display shows "Desconocido", not
        // an empty line.
        m_currentTitle = Text(kUnknown);
        return true;
    default:
        return false;
    }
}

bool CRadioFormController::OnRecordingEvent(const StreamInfoRecord& record, StationPlayer* player)
{
    switch (record.event) {
    case radioevent::RecordingInfo:
        // The status names the track only when the record says something is being saved; the close
        // question is set either way, as a recording is under way.
        if (record.saving)
            player->SetStatusText(SavingText(record, kSaving));
        if (player == GetCurrentPlayer())
            m_view.EnableTitleButton(!player->IsRecording());
        m_view.SetCloseQuestion(Text(kCloseQuestion));
        return true;
    case radioevent::RecordingStopped:
        OnRecordingStopped(record, player);
        return true;
    case radioevent::Saving:
    case radioevent::Skipping:
        if (player->IsRecording())
            player->SetStatusText(SavingText(record, record.event == radioevent::Skipping ? kSkipping : kSaving));
        return true;
    case radioevent::TitleSaved:
        // A single title recording disarms itself once its title is saved.
        if (record.recordValue1 && record.recordValue2 && m_titleArmed)
            SetRecordingState(false);
        return true;
    case radioevent::CannotWrite:
        OnCannotWrite(record, player);
        return true;
    default:
        return false;
    }
}

// A file the disk refused ends the recording, not the stream: the user is
// told which file, and whether the disk is full; what was written stays.
void CRadioFormController::OnCannotWrite(const StreamInfoRecord& record, StationPlayer* player)
{
    if (player->IsPlaying())
        SetRecordingState(false);
    // The name is cut at the array's size, as it may fill the array without a terminating zero.
    const std::string file(record.fileName, ::strnlen(record.fileName, sizeof record.fileName));
    m_view.Tell(FormatInsert(Text(NoRoomBeside(file) ? IDS_RECORDING_DISK_FULL : IDS_RECORDING_CANNOT_WRITE), {file}));
}

void CRadioFormController::OnFailureEvent(LONG code, StationPlayer* player)
{
    // The status each failure shows.
    static const std::pair<LONG, UINT> kFailureTexts[] = {
        {radioevent::ConnectTimeout, kTimeout},    {radioevent::NotFound, kUnavailable},
        {radioevent::HttpError, kUnavailable},     {kBandwidth, kBandwidthText},
        {radioevent::ServerFull, kServerFullText}, {radioevent::UnsupportedFormat, kFormatText},
    };
    if (code == radioevent::ServerFull && scanMode)
        theTrace.Trace(kTraceScan, ";%s; WM_DSLIB_ERROR_ICY_HEADER_SERVER_FULL\n", player->m_url.c_str());
    // A code missing from the table leaves the status as it was. Two different failures may share
    // one text, as NotFound and HttpError do.
    for (const auto& [failure, text] : kFailureTexts)
        if (failure == code)
            SetStatus(player, text);
}

void CRadioFormController::AfterEvent(StationPlayer* player)
{
    // The row of a recording station is refreshed even when it is not the current one, as its
    // status changes with each track.
    if (player->IsRecording()) {
        m_list.RefreshRow(player, false);
        m_list.RefreshStatus(player);
    }
    if (player != GetCurrentPlayer())
        return;
    // Without a connection the info line carries the status text and the title is empty, which
    // makes the tray tip fall back to the application's title.
    if (player->m_connected)
        ShowDisplay(player, player->m_title, m_currentTitle, m_infoLine);
    else
        ShowDisplay(player, player->m_title, "", player->GetStatusText());
}
