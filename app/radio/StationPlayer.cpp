/*
 * Runs one station's HTTP radio object, which can play and record over the same connection. Play
 * and StartRecording create it on demand through StartPlaying, and ConfigureRadio sets it up
 * before any stream is started. m_playing and m_recording say which uses are active; stopping one
 * keeps the connection while the other needs it. Stream events enter at OnStreamInfo, update a
 * bitrate total shared by the players and go on to the owner's window as copies posted to the UI.
 * Station record and player point at each other, and the destructor undoes the record's side.
 */
#include "app/radio/StationPlayer.h"

#include "app/StationDirectory.h"
#include "app/radio/RadioFilterList.h"
#include "app/radio/StationList.h"
#include "app/radio/StationPlayerOwner.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"
#include "platform/win/Profile.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <cctype>

// The summed bitrates of the connected players and the limit for them. Each player's share is in
// its m_addedBitrate, so the sum may change only together with that share.
std::atomic<LONG> StationPlayer::s_bandwidthSum{0};
std::atomic<LONG> StationPlayer::s_bandwidthLimit{1000};

namespace {

constexpr DWORD kTraceRadio = 0x20;
// Takes the place of the Connected event in the copy sent to the window when the sum passes the
// limit.
constexpr LONG kBandwidthExceeded = 1285;
constexpr UINT kStringStopped = 2284;
constexpr UINT kStringStartFailed = 2296;
constexpr UINT kStringWrongFilter = 2406;
constexpr UINT kStringAppName = 2027;
constexpr UINT kStringProductName = 57344;

std::string Trim(const std::string& text, const char* characters)
{
    size_t begin = text.find_first_not_of(characters);
    // Without this check, a text made up of the trimmed characters alone would make substr throw,
    // since begin would be npos.
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

// At most count characters of UTF-8 text, cut at a character boundary.
std::string FirstCharacters(const std::string& text, LONG count)
{
    size_t end = 0;
    // Bytes of the form 10xxxxxx continue a character and are taken along with it: two characters
    // of "Año" are the three bytes of "Añ". A count of 0 or less gives an empty text.
    for (LONG n = 0; end < text.size() && n < count; ++n)
        do
            ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    return text.substr(0, end);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The radio directory's host, whose stream URLs may carry a ".mp3" that the
// stream does not want.
std::string DirectoryHost()
{
    std::string home = StationDirectoryHome();
    size_t begin = home.find("://");
    begin = begin == std::string::npos ? 0 : begin + 3;
    return home.substr(begin, home.find_first_of("/:", begin) - begin);
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

// The player works on its own copies of the station's values. Shortening the URL or filling in a
// title format in ConfigureRadio therefore leaves the record as it was.
StationPlayer::StationPlayer(StationRecord* station)
    : m_url(station->url), m_title(station->title), m_type(station->type), m_bitrate(station->bitrate),
      m_genre(station->genre), m_blackList(station->blackList), m_offset(station->offset),
      m_overlap(station->overlap), m_splitSize(station->splitSize), m_splitMode(station->splitMode),
      m_station(station), m_titleFormat(station->titleFormat)
{
}

StationPlayer::~StationPlayer()
{
    // Posted events that have not run yet hold a token of m_uiCalls. Cancelling comes first, so
    // that they do not hand the window a pointer to a player that is going.
    m_uiCalls.Cancel();
    if (m_station->player == this)
        m_station->player = nullptr;
    ReleaseRadio();
    m_station->statusText.clear();
}

void StationPlayer::ReleaseRadio()
{
    if (m_radio) {
        theTrace.Trace(kTraceRadio, "Delete HTTPRadio('%s'/'%s')\n", m_title.c_str(), m_url.c_str());
        // The callback is taken away before the connection is closed, so no Disconnected event can
        // be counted on to lower the sum; TakeOffBitrate below does it.
        m_radio->SetCallback(0, 0, nullptr, nullptr);
        m_radio->Disconnect();
        m_radio.reset();
        TakeOffBitrate();
    }
    m_station->statusText.clear();
}

void StationPlayer::TakeOffBitrate()
{
    // The exchange reads the share and sets it to 0 in one step, so a second call subtracts
    // nothing: after a Disconnected event, ReleaseRadio does not take the same 128 off again.
    s_bandwidthSum -= m_addedBitrate.exchange(0);
}

HRESULT StationPlayer::StartPlaying(IStationPlayerOwner* owner)
{
    theTrace.Trace(kTraceRadio, "StartPlaying('%s'/'%s')\n", m_title.c_str(), m_url.c_str());
    // An existing object is left as it is, with its settings. A caller that needs another folder
    // or filter has to set it afterwards, as StartRecording does.
    if (m_radio)
        return S_OK;
    CVRXTraceIndent indent;
    HRESULT hr = E_FAIL;
    m_radio = CreateStationRadio(&hr);
    if (!m_radio || FAILED(hr)) {
        theTrace.TraceText(kTraceRadio, "new CDSLibHttpRadio2 failed!!!\n");
        m_radio.reset();
        // A missing object counts as a failure even when hr reports success.
        return FAILED(hr) ? hr : E_FAIL;
    }
    // A failed setup releases the object, so that a later start makes a new one instead of using
    // one half configured.
    hr = ConfigureRadio(owner);
    if (FAILED(hr))
        ReleaseRadio();
    return hr;
}

HRESULT StationPlayer::ConfigureRadio(IStationPlayerOwner* owner)
{
    // The window is set before the callback is registered, because OnStreamEvent drops events
    // while there is no window.
    if (owner)
        m_window = owner->GetStreamEventWindow();
    HRESULT hr = m_radio->SetCallback(0, 0, this, &StationPlayer::OnStreamInfo);
    if (FAILED(hr)) {
        theTrace.TraceText(kTraceRadio, "SetCallback failed!!!\n");
        return hr;
    }
    if (m_radio->CheckFilterVersion(3) != 0) {
        if (owner)
            owner->ShowErrorMessage(kStringWrongFilter);
        return E_FAIL;
    }
    std::string host = DirectoryHost();
    // Both conditions must hold: the URL contains the directory's host and ends in ".mp3" in any
    // case. The length check comes first because the subtraction would wrap round for a shorter
    // URL.
    if (!host.empty() && m_url.find(host) != std::string::npos && m_url.size() >= 4 &&
        Upper(m_url.substr(m_url.size() - 4)) == ".MP3")
        m_url.erase(m_url.size() - 4);
    if (FAILED(hr = m_radio->SetUrl(m_url.c_str()))) {
        theTrace.TraceText(kTraceRadio, "SetUrl failed!!!\n");
        return hr;
    }
    // Without an owner, the setup ends with callback, version check and URL; all that follows
    // needs the owner's folders, patterns or filter.
    if (!owner)
        return S_OK;
    m_owner = owner;
    // Half the overlap lies on each side of the track change, and the offset moves both: overlap
    // 10 and offset 2 give 3 before and 7 after. The halves are whole numbers, so overlap 9 counts
    // as 4 and 4.
    LONG preceding = m_overlap / 2 - m_offset;
    LONG succeeding = m_offset + m_overlap / 2;
    m_radio->SetPreceedingSucceedingTime(preceding, succeeding);
    theTrace.Trace(kTraceRadio, " PreceedingTime=[%ld], SucceedingTime=[%ld]\n", static_cast<long>(preceding),
                   static_cast<long>(succeeding));
    // SetSavePath reads both m_owner and m_saveFolder, so they have to be set before it is called.
    m_saveFolder = owner->GetMusicFolder();
    if (FAILED(hr = SetSavePath())) {
        theTrace.TraceText(kTraceRadio, "SetPathForSaving failed!!!\n");
        return hr;
    }
    if (m_titleFormat.empty())
        m_titleFormat = "%1 - %2";
    theTrace.Trace(kTraceRadio, " SetStreamTitlePattern('%s')\n", m_titleFormat.c_str());
    if (FAILED(hr = m_radio->SetStreamTitlePattern(m_titleFormat.c_str()))) {
        theTrace.TraceText(kTraceRadio, "SetStreamTitlePattern failed!!!\n");
        return hr;
    }
    std::string defaultName = DefaultFileName();
    theTrace.Trace(kTraceRadio, " SetDefFileName('%s')\n", defaultName.c_str());
    if (FAILED(hr = m_radio->SetDefFileName(defaultName.c_str()))) {
        theTrace.TraceText(kTraceRadio, "SetDefFileName failed!!!\n");
        return hr;
    }
    std::string client =
        GetProfileString("Settings", "MP3ClientName", LoadModuleString(kStringProductName).c_str());
    theTrace.Trace(kTraceRadio, " SetClientName('%s')\n", client.c_str());
    // A refused client name is only traced, and the setup goes on; the other failures here end it.
    if (m_radio->SetClientName(client.c_str()) != S_OK)
        theTrace.TraceText(kTraceRadio, "SetClientName failed!!!\n");
    if (FAILED(hr = m_radio->SetSaveTempCopies(false))) {
        theTrace.TraceText(kTraceRadio, "SetSaveTempCopies failed!!!\n");
        return hr;
    }
    if (FAILED(hr = ConfigureSplitting()))
        return hr;
    owner->GetTrackFilter().Apply(m_radio.get());
    return S_OK;
}

HRESULT StationPlayer::ConfigureSplitting()
{
    theTrace.Trace(kTraceRadio, " Splitting('%d')\n", static_cast<int>(m_splitMode));
    HRESULT hr = S_OK;
    // The radio's first argument is 1 for splitting by time and 2 by size. Mode 3 passes 0 and
    // adds the black list as titles to ignore. An unknown mode sets nothing and succeeds.
    switch (m_splitMode) {
    case 0:
        // Size splitting without a limit: one file however long it grows.
        if (FAILED(hr = m_radio->SetTrackSplitting(2, 0)))
            theTrace.TraceText(kTraceRadio, "SetTrackSplitting failed!!!\n");
        break;
    case 1:
        if (FAILED(hr = m_radio->SetTrackSplitting(1, m_splitSize)))
            theTrace.Trace(kTraceRadio, "SetTrackSplitting(Time=%d) failed!!!\n", static_cast<int>(m_splitSize));
        break;
    case 2:
        if (FAILED(hr = m_radio->SetTrackSplitting(2, m_splitSize)))
            theTrace.Trace(kTraceRadio, "SetTrackSplitting(Size=%d) failed!!!\n", static_cast<int>(m_splitSize));
        break;
    case 3:
        if (FAILED(hr = m_radio->SetTrackSplitting(0, 0)))
            theTrace.TraceText(kTraceRadio, "SetTrackSplitting failed!!!\n");
        else if (FAILED(hr = m_radio->AddIgnoreListEntry(m_blackList.c_str(), -1)))
            theTrace.TraceText(kTraceRadio, "AddIgnoreListEntry failed!!!\n");
        break;
    default:
        break;
    }
    return hr;
}

HRESULT StationPlayer::SetSavePath()
{
    // "%S" in the owner's pattern stands for the station's name. MakeFileName removes slashes and
    // backslashes from it, so a name cannot add a folder level.
    m_pathPattern = Replaced(m_owner->GetPathPattern(), "%S", MakeFileName(false));
    theTrace.Trace(kTraceRadio, " SetPathForSaving('%s'/'%s')\n", m_saveFolder.c_str(), m_pathPattern.c_str());
    // The radio object separates folders with "/".
    std::string pattern = Replaced(m_pathPattern, "\\", "/");
    return m_radio->SetPathForSaving(m_saveFolder.c_str(), pattern.c_str());
}

std::string StationPlayer::DefaultFileName() const
{
    std::string name = MakeFileName(true);
    // The name can still be empty after its last trimming; the application's name then takes its
    // place.
    return name.empty() ? LoadModuleString(kStringAppName) : name;
}

HRESULT StationPlayer::Play(IStationPlayerOwner* owner)
{
    m_owner = owner;
    CStationList& list = owner->GetStationList();
    // One station plays at a time. If the other one is also recording, StopPlaying ends only its
    // sound and the recording goes on.
    if (StationPlayer* other = list.GetCurrentPlayer(); other && other != this) {
        theTrace.Trace(kTraceRadio, "Stop Playing '%s'\n", other->m_title.c_str());
        other->StopPlaying();
    }
    m_playing = true;
    // A station that is already recording has its object, and playback joins the same connection.
    if (!m_radio) {
        HRESULT hr = StartPlaying(owner);
        if (FAILED(hr)) {
            owner->ShowErrorMessage(kStringStartFailed);
            m_playing = false;
            return hr;
        }
    }
    if (FAILED(m_radio->Play()))
        theTrace.Trace(kTraceRadio, "StartPlaying('%s'/'%s') failed!!!\n", m_title.c_str(), m_url.c_str());
    list.SetCurrentPlayer(this);
    return S_OK;
}

HRESULT StationPlayer::StopPlaying()
{
    m_playing = false;
    if (!m_radio)
        return 1;
    // The recording still needs the stream, so only the sound stops. Otherwise the connection is
    // closed, but the object stays for the next Play.
    if (m_recording) {
        m_radio->StopPlayback();
        return S_OK;
    }
    return m_radio->Disconnect();
}

HRESULT StationPlayer::StartRecording(IStationPlayerOwner* owner, const std::string& saveFolder,
                                      const std::string& pathPattern, int seconds)
{
    if (m_recording)
        return 1;
    // Set before the start, so each failing return below has to clear it again; otherwise the next
    // attempt would be turned away with 1.
    m_recording = true;
    m_owner = owner;
    m_pathPattern = pathPattern;
    // A duration of 0 or less means no time limit, and GetRemainingSeconds then answers -1.
    m_timed = seconds > 0;
    if (m_timed)
        m_recordingEnd = std::chrono::system_clock::now() + std::chrono::seconds(seconds);
    HRESULT hr = S_OK;
    if (!m_radio && FAILED(hr = StartPlaying(owner))) {
        owner->ShowErrorMessage(kStringStartFailed);
        m_recording = false;
        return hr;
    }
    // A station that already plays was given the folder of its start: the
    // recording goes to the folder asked for now.
    m_saveFolder = saveFolder;
    if (FAILED(hr = SetSavePath())) {
        theTrace.TraceText(kTraceRadio, "SetPathForSaving failed!!!\n");
        m_recording = false;
        return hr;
    }
    // Needed here too: for a station that already has its object, StartPlaying was skipped and the
    // owner's present filter has not been applied.
    owner->GetTrackFilter().Apply(m_radio.get());
    if (FAILED(hr = m_radio->SetDefFileName(DefaultFileName().c_str()))) {
        m_recording = false;
        return ReportError(theTrace, ".\\StationList.cpp", 1092, hr);
    }
    if (FAILED(hr = m_radio->StartRecording(0))) {
        m_recording = false;
        return ReportError(theTrace, ".\\StationList.cpp", 1117, hr);
    }
    // Only a recording that has really started is entered with the owner.
    owner->AddRunningRecording(this);
    return S_OK;
}

HRESULT StationPlayer::StopRecording()
{
    // Moving the end to now makes GetRemainingSeconds return 0 for a timed recording that is
    // stopped early.
    m_recordingEnd = std::chrono::system_clock::now();
    m_recording = false;
    if (!m_radio)
        return 1;
    m_station->statusText = LoadModuleString(kStringStopped);
    m_radio->StopRecording();
    // Nobody is listening either, so the connection has no more use; a playing station keeps it.
    if (!m_playing) {
        m_radio->Disconnect();
        return S_OK;
    }
    return ReportError(theTrace, ".\\StationList.cpp", 1151, m_radio->SetSaveTempCopies(false));
}

HRESULT StationPlayer::ResumeRecording()
{
    // Starts the recording again on the radio object alone: the flags, end time and save path stay
    // as StartRecording left them.
    if (m_recording && m_radio)
        return m_radio->StartRecording(0);
    return 1;
}

LONG StationPlayer::GetRemainingSeconds() const
{
    if (!m_timed)
        return -1;
    // Parts of a second are dropped, so 1.9 seconds left count as 1. A time already past gives 0,
    // not a negative number, because -1 means no limit.
    auto left = std::chrono::duration_cast<std::chrono::seconds>(m_recordingEnd - std::chrono::system_clock::now());
    return left.count() > 0 ? static_cast<LONG>(left.count()) : 0;
}

HRESULT StationPlayer::UpdateStationName(const std::string& name)
{
    if (!name.empty())
        m_title = name;
    // The save path contains the name, so a running radio needs it set again. Without radio or
    // owner, the next start builds the path from the new title.
    if (!m_radio || !m_owner)
        return S_OK;
    return ReportError(theTrace, ".\\StationList.cpp", 1885, SetSavePath());
}

std::string StationPlayer::MakeFileName(bool useDefault) const
{
    std::string name;
    // "Rock [AAC]: 128" becomes "Rock (AAC) 128". The replaced and removed characters are all
    // ASCII, so going byte by byte cannot break a UTF-8 character.
    for (char c : Trim(m_title, " ")) {
        if (c == '[')
            c = '(';
        else if (c == ']')
            c = ')';
        if (std::string_view("\\/:;*?\"<>|+,.").find(c) == std::string_view::npos)
            name += c;
    }
    // The cut follows the removal, so dropped characters do not use up the length.
    name = FirstCharacters(name, static_cast<LONG>(GetProfileInt("Settings", "UseStationNameAsFileNameLength", 16)));
    if (useDefault && (name.empty() || GetProfileInt("Settings", "UseStationNameAsFileName", 1) == 0))
        name = GetProfileString("Settings", "DefaultFileName", LoadModuleString(kStringAppName).c_str());
    // The cut can end in the middle of a separator: "Radio Nacional - Clasica" cut to 16
    // characters is "Radio Nacional -", and this leaves "Radio Nacional".
    return Trim(name, " -");
}

std::string StationPlayer::GetStatusText() const
{
    return m_station ? m_station->statusText : std::string();
}

void StationPlayer::SetStatusText(const std::string& text)
{
    if (m_station)
        m_station->statusText = text;
}

LONG StationPlayer::OnStreamInfo(StreamInfoRecord* record, void* context)
{
    if (!record || !context)
        return -1;
    // The context is the player that ConfigureRadio passed to SetCallback; ReleaseRadio
    // unregisters it before the player goes.
    return static_cast<StationPlayer*>(context)->OnStreamEvent(record);
}

LONG StationPlayer::OnStreamEvent(StreamInfoRecord* record)
{
    LONG event = record->event;
    LONG result = 1;
    if (event == radioevent::Disconnected) {
        TakeOffBitrate();
    } else if (event == radioevent::Connected) {
        LONG bitrate = static_cast<LONG>(record->bitrate);
        // Only the difference from this player's earlier share is added, so a second Connected
        // with 192 after 128 raises the sum by 64. With the limit at 1000, a sum of 900 and a new
        // 128 make 1028: the event is changed and -1 is returned.
        LONG sum = (s_bandwidthSum += bitrate - m_addedBitrate.exchange(bitrate));
        if (sum > s_bandwidthLimit.load()) {
            event = kBandwidthExceeded;
            result = -1;
        }
    }
    HWND window = m_window.load();
    if (!window)
        return result;
    // The posted call runs later, so it needs a record of its own. The changed event number goes
    // into this copy, and the caller's record stays untouched.
    auto* copy = new StreamInfoRecord(*record);
    copy->event = event;
    ui::Post([window, copy, player = this, calls = m_uiCalls.MakeToken()] {
        // The receiver owns the copy once it has the message.
        const bool sent = ::IsWindow(window) && calls.Run([&] {
            ::SendMessage(window, WM_RADIO_STREAM_INFO, reinterpret_cast<WPARAM>(copy),
                          reinterpret_cast<LPARAM>(player));
        });
        // If the window is gone or the calls were cancelled, nobody received the copy and it is
        // deleted here. Exactly one side frees it.
        if (!sent)
            delete copy;
    });
    return result;
}
