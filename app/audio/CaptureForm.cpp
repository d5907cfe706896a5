/*
 * Captures sound from a chosen input into a WAV, MP3 or Ogg file and draws it as it comes in. The
 * recorder has two uses: monitoring, begun by Start(true), which only feeds the visualisation, and
 * recording, begun by Start(false), which also writes through m_writer. The button or, for a
 * scheduled slot, Tick begins a recording, and m_kind tells Tick and Stop which sort it is.
 * WriteWaitingSamples takes samples to the file, OnDisplaySamples takes them to the picture. Stop
 * closes the file and goes back to monitoring. Activation does nothing until OnInitialUpdate has
 * set m_ready.
 */
#include "app/audio/CaptureForm.h"

#include "app/AurivoStrings.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/audio/CaptureSources.h"
#include "app/audio/ScheduleDlg.h"
#include "app/radio/RadioStrings.h"
#include "platform/com/SafeArray.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/Input.h"
#include "platform/ui/SpinButton.h"
#include "platform/win/Profile.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "platform/win/VolumeInfo.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"
#include "vrx/VrxMessageBox.h"

#include <filesystem>

namespace {

constexpr UINT kDiskFullText = 2491;
constexpr UINT kStartText = 2052;
constexpr UINT kStopText = 2053;
constexpr UINT kFileExists = 2275;
constexpr UINT kNewFileName = 2361;

constexpr const char* kSection = "Settings";
constexpr const char* kFolderValue = "CaptureDefaultDestinationDir";
// Indexed by the selection in the format list, as is kFormatExtensions: both keep the order WAV,
// MP3, Ogg that kWavFormat and kMp3Format rely on.
constexpr UINT kFormatNames[] = {2365, 2366, 2368};
constexpr const char* kFormatExtensions[] = {".wav", ".mp3", ".ogg"};
constexpr int kWavFormat = 0;
constexpr int kMp3Format = 1;
constexpr int kDefaultVisualisation = 5;
constexpr LONG kFirstEventInterval = 50;
constexpr int kSamplesPerFrame = 4096;
// The spin buttons beside the visualisation move its bars' range.
constexpr int kSpinLow = -150;
constexpr int kSpinHigh = 150;
constexpr int kUpperSpinStart = 100;

// Gives the stored folder, or the user's music folder when none is stored or the stored one is
// gone. The error_code form of exists reports a path it cannot examine as missing instead of
// throwing.
std::string CaptureFolder()
{
    std::string folder = GetProfileString(kSection, kFolderValue, "");
    std::error_code ec;
    if (folder.empty() || !std::filesystem::exists(folder, ec))
        CVRXFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, folder);
    return folder;
}

// Milliseconds of a local date-time (for differences only).
LONGLONG Milliseconds(const SYSTEMTIME& time)
{
    return CScheduleData::Seconds(time) * 1000 + time.wMilliseconds;
}

// Runs the call and drops a ComError; other exceptions pass. A variable the call was to set keeps
// its earlier value when the call throws, so callers give it a fallback first.
template <class Call>
void Ignoring(Call call)
{
    try {
        call();
    } catch (const ComError&) {
    }
}

void EnableItem(CWnd* parent, UINT id, bool enable)
{
    if (CWnd* item = parent->GetDlgItem(static_cast<int>(id)))
        item->EnableWindow(enable ? TRUE : FALSE);
}

void FreeArray(SAFEARRAY* samples)
{
    if (samples)
        SafeArrayDestroy(samples);
}

} // namespace

// Stores the folder at once, so that a missing one is replaced in the profile too. The path gets
// its extension only in OnInitialUpdate, with the format.
CCaptureForm::CCaptureForm()
    : CRivoFormView(IDD), m_visu("LastCaptureVisualization"), m_outputEdit(FALSE, 0x241),
      m_schedule(CScheduleData::Capture)
{
    const std::string folder = CaptureFolder();
    WriteProfileString(kSection, kFolderValue, folder.c_str());
    m_outputPath = folder;
    CVRXFileTool::Append(m_outputPath, LoadStringResource(kNewFileName));
}

// The file is closed only if a recording is running. A ComError must not leave a destructor, hence
// Ignoring.
CCaptureForm::~CCaptureForm()
{
    if (m_recording)
        Ignoring([&] { m_writer.Close(); });
    if (m_recorder)
        Ignoring([&] { m_recorder.CloseCapture(); });
}

SYSTEMTIME CCaptureForm::Now() const
{
    return CScheduleData::Now();
}

int CCaptureForm::Ask(UINT stringId, UINT type)
{
    return AfxMessageBox(stringId, type);
}

int CCaptureForm::Tell(const std::string& text, UINT type)
{
    return AfxMessageBox(text, type);
}

// Sets up the visualisation, the recorder and the file writer, then the lists and texts. A failure
// of one of those three is traced and ends the setup with m_ready still false, so no timer runs
// and activation starts nothing.
void CCaptureForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    HRESULT hr = m_visu.CreateControls(this, IDC_VISU_PLACE, IDC_VISU_DISPLAY, IDC_VISU_BARS, IDC_VISU_EX);
    if (FAILED(hr)) {
        ReportError(theTrace, ".\\CaptureForm.cpp", 121, hr);
        return;
    }
    if (FAILED(hr = CreateRecorder())) {
        ReportError(theTrace, ".\\CaptureForm.cpp", 123, hr);
        return;
    }
    FillSources();
    m_recorder.SetEventInterval(kFirstEventInterval);
    m_recorder.SetEventsEnabled(true);
    try {
        m_writer.CreateInstance();
    } catch (const ComError& error) {
        ReportError(theTrace, ".\\CaptureForm.cpp", 192, error.Error());
        return;
    }
    for (UINT name : kFormatNames)
        AddComboItem(this, IDC_FORMAT, LoadStringResource(name));
    SelectComboItem(this, IDC_FORMAT, kMp3Format);
    CVRXFileTool::RenameExtension(m_outputPath, kFormatExtensions[kMp3Format]);
    m_outputEdit.AttachToDialogItem(this, IDC_OUTPUT);
    SetDlgItemText(IDC_OUTPUT, m_outputPath.c_str());
    SetUpSectionLabel(m_labels[0], IDC_SETTINGS_LABEL, this, 207);
    SetUpSectionLabel(m_labels[1], IDC_SOURCE_LABEL, this, 232);
    SetUpSkinButton(m_buttons[0], IDC_START, this);
    SetUpSkinButton(m_buttons[1], IDC_SCHEDULE, this);
    ShowSchedule();
    for (UINT id : {IDC_SOURCE_LABEL, IDC_NO_SOURCES})
        BindCtl(static_cast<int>(id), 0, 0, 1, 0);
    // The two lists share the line's width.
    BindCtl(IDC_SOURCE, 0, 0, 0.5, 0);
    BindCtl(IDC_VISU_TYPE, 0.5, 0, 0.5, 0);
    for (UINT id : {IDC_VISU_DISPLAY, IDC_VISU_BARS, IDC_VISU_EX})
        BindCtl(static_cast<int>(id), 0, 0, 1, 1);
    for (UINT id : {IDC_SETTINGS_LABEL, IDC_FORMAT, IDC_OUTPUT, IDC_SCHEDULE_TEXT})
        BindCtl(static_cast<int>(id), 0, 1, 1, 0);
    for (UINT id : {IDC_FORMAT_LABEL, IDC_OUTPUT_LABEL, IDC_SCHEDULE_LABEL})
        BindCtl(static_cast<int>(id), 0, 1, 0, 0);
    for (UINT id : {IDC_UPPER_SPIN, IDC_LOWER_SPIN}) {
        GetDlgItem(static_cast<int>(id))->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(kSpinLow), kSpinHigh);
        GetDlgItem(static_cast<int>(id))->SendMessage(UDM_SETPOS32, 0, id == IDC_UPPER_SPIN ? kUpperSpinStart : 0);
    }
    BindCtl(IDC_UPPER_SPIN, 1, 0, 0, 0);
    for (UINT id : {IDC_LOWER_SPIN, IDC_SCHEDULE, IDC_START})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    m_visu.LoadVisualization(kDefaultVisualisation);
    m_recorder.SetEventInterval(static_cast<LONG>(m_visu.GetTimerInterval()));
    FillVisualisationTypes();
    // Without a source these controls are off. The start button is also off while a slot is
    // scheduled, as Tick starts that recording.
    for (UINT id : {IDC_SOURCE, IDC_VISU_TYPE, IDC_UPPER_SPIN, IDC_LOWER_SPIN, IDC_FORMAT, IDC_OUTPUT, IDC_SCHEDULE,
                    IDC_START})
        EnableItem(this, id, m_sources);
    EnableItem(this, IDC_START, m_sources && m_schedule.m_mode != CScheduleData::Scheduled);
    SetTimer(kTimerId, kTickMs);
    // Set last: OnCommand ignores EN_CHANGE from the output field until then, so filling the field
    // above does not write the folder to the profile.
    m_ready = true;
}

// The type names are the visualisation window's texts, which it registers
// when it is made (after the forms): the list is filled again when shown.
void CCaptureForm::FillVisualisationTypes()
{
    CWnd* combo = GetDlgItem(IDC_VISU_TYPE);
    combo->SendMessage(CB_RESETCONTENT);
    for (int type = 0; type < NCTAudioVisu::kTypeCount; ++type)
        AddComboItem(this, IDC_VISU_TYPE, LoadStringResource(NCTAudioVisu::GetTypeNameId(type)));
    SelectComboItem(this, IDC_VISU_TYPE, m_visu.GetType());
}

void CCaptureForm::FillSources()
{
    CaptureSourceList sources;
    try {
        sources = EnumerateCaptureSources(m_recorder);
    } catch (const ComError&) {
        sources = {};
    }
    CWnd* combo = GetDlgItem(IDC_SOURCE);
    for (const CaptureSource& source : sources.entries) {
        AddComboItem(this, IDC_SOURCE, source.text);
        // The list has no sorting style, so the entry just added is the last one and its index is
        // the count less 1.
        combo->SendMessage(CB_SETITEMDATA, combo->SendMessage(CB_GETCOUNT) - 1, source.data);
    }
    m_sources = !sources.entries.empty();
    if (m_sources) {
        SelectComboItem(this, IDC_SOURCE, sources.selected);
        Ignoring([&] { SelectCaptureSource(m_recorder, sources.entries[static_cast<std::size_t>(sources.selected)].data); });
    }
    // Without an input the source line says why, in place of the empty lists.
    for (UINT id : {IDC_SOURCE, IDC_VISU_TYPE})
        ShowDlgItem(this, id, m_sources);
    ShowDlgItem(this, IDC_NO_SOURCES, !m_sources);
}

// Monitoring is closed for the change and started again after it. Whether it was on is asked
// first, since CloseCapture clears m_capturing.
void CCaptureForm::SelectSource(DWORD data)
{
    const bool monitoring = IsMonitoring();
    if (monitoring)
        CloseCapture();
    Ignoring([&] { SelectCaptureSource(m_recorder, data); });
    if (monitoring && m_sources)
        Start(true);
}

void CCaptureForm::CloseCapture()
{
    Ignoring([&] { m_recorder.CloseCapture(); });
    m_capturing = false;
}

void CCaptureForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CRivoFormView::OnActivateView(activate, activated, deactivated);
    if (!m_ready)
        return;
    m_feed = activate != FALSE;
    if (activate)
        FillVisualisationTypes();
    // A recording keeps its capture while the form is hidden; only monitoring starts and ends with
    // the form's being shown.
    if (!m_sources || m_recording)
        return;
    if (activate)
        Start(true);
    else
        CloseCapture();
}

// True when the file may be written: it does not exist, a scheduled start is under way
// (m_noQuestion), or the user said yes. On no, Browse lets another path be picked and false ends
// this attempt, so the user has to start again.
bool CCaptureForm::ConfirmReplace()
{
    std::error_code ec;
    if (!std::filesystem::exists(m_outputPath, ec) || m_noQuestion)
        return true;
    if (Ask(kFileExists, MB_YESNO | MB_ICONQUESTION) == IDYES)
        return true;
    m_outputEdit.Browse();
    return false;
}

std::string CCaptureForm::PathToWrite() const
{
    std::string path = GetDlgItemText(IDC_OUTPUT);
    // No selection (-1) counts as 0, WAV. With Ogg selected, "song.wav" becomes "song.ogg".
    CVRXFileTool::RenameExtension(path, kFormatExtensions[std::max(0, ComboSelection(this, IDC_FORMAT))]);
    return path;
}

// Sets m_outputPath first because ConfirmReplace tests that path. Gives false when the user
// declines or the writer fails; a missing codec has a message of its own.
bool CCaptureForm::CreateFile()
{
    m_outputPath = PathToWrite();
    const int format = std::max(0, ComboSelection(this, IDC_FORMAT));
    if (!ConfirmReplace())
        return false;
    // The high bit means that Shift is held down at this moment; with WAV that clears the writer's
    // format before Create.
    if (format == kWavFormat && (::GetAsyncKeyState(VK_SHIFT) & 0x8000))
        m_writer.ClearFormat();
    try {
        m_writer.Create(m_outputPath, kAudioFileCreateRecording);
    } catch (const ComError&) {
        Ask(m_writer.LastError() == kAudioFileNoCodec ? 2460 : 2341, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// Starts monitoring or, with false, a recording. A recording creates its file before it sets up
// the recorder, since the channels and sample rate are then read from the writer; monitoring uses
// stereo at 44100 Hz. While a recording runs the call does nothing.
void CCaptureForm::Start(bool monitorOnly)
{
    if (m_recording)
        return;
    m_monitorOnly = monitorOnly;
    LONG channels = 2, rate = 44100;
    if (!monitorOnly) {
        CloseCapture();
        m_visu.FeedSamples(nullptr);
        if (!CreateFile())
            return;
        channels = m_writer.Channels();
        rate = m_writer.SampleRate();
    }
    Ignoring([&] { m_recorder.SetFormat(rate, channels); });
    if (m_sources) {
        CloseCapture();
        // m_capturing is set after OpenCapture in the same call, so an open that throws leaves it
        // false.
        Ignoring([&] {
            m_recorder.OpenCapture();
            m_capturing = true;
        });
    }
    // Begins as 1, a failure, so that a Start that throws counts as failed; 0 means started.
    LONG started = 1;
    Ignoring([&] { started = m_recorder.Start(); });
    if (started != 0) {
        if (!monitorOnly)
            Ignoring([&] { m_writer.Close(); });
        return;
    }
    m_visu.SetFormat(channels, rate, kSamplesPerFrame);
    if (monitorOnly)
        return;
    m_recording = true;
    // A scheduled slot had switched the button off; now it is needed to stop the recording.
    EnableItem(this, IDC_START, true);
    SetDlgItemText(IDC_START, LoadStringResource(kStopText).c_str());
    EnableRecordingControls(false);
}

void CCaptureForm::EnableRecordingControls(bool enable)
{
    for (UINT id : {IDC_OUTPUT, IDC_SOURCE, IDC_FORMAT, IDC_SCHEDULE})
        EnableItem(this, id, enable);
}

// Ends a recording of any kind and returns to monitoring. m_recording may be cleared only after
// WriteWaitingSamples, which drops the samples once it is false, and must be cleared before
// Start(true), which does nothing while it is true.
void CCaptureForm::Stop()
{
    if (!m_recording)
        return;
    // What was captured up to now goes into the file before the capture closes.
    WriteWaitingSamples();
    m_recording = false;
    if (m_kind == kQuick)
        m_schedule.m_running = 0;
    if (m_kind == kScheduled) {
        // Tick had switched the recorder to the schedule's device; the source selected in the list
        // is put back.
        const int selected = ComboSelection(this, IDC_SOURCE);
        if (selected >= 0)
            SelectSource(static_cast<DWORD>(GetDlgItem(IDC_SOURCE)->SendMessage(CB_GETITEMDATA, selected)));
        // The slot has been used: the schedule is off, and the form is as
        // it was before the slot was set.
        m_schedule.m_mode = CScheduleData::Off;
        m_schedule.Save();
        m_scheduledRun = false;
    }
    m_kind = kNone;
    SetDlgItemText(IDC_START, LoadStringResource(kStartText).c_str());
    EnableRecordingControls(true);
    ShowSchedule();
    CloseCapture();
    Ignoring([&] { m_writer.Close(); });
    m_visu.FeedSamples(nullptr);
    Start(true);
}

void CCaptureForm::ShowSchedule()
{
    SetDlgItemText(IDC_SCHEDULE_TEXT, m_schedule.GetDescription().c_str());
}

// One button starts and stops. A quick recording notes its time before Start, since Tick works out
// the end from m_quickStart; m_kind is set only when the recording has really begun.
void CCaptureForm::OnStartClicked()
{
    if (m_recording) {
        Stop();
        return;
    }
    const int mode = m_schedule.m_mode;
    if (mode == CScheduleData::Quick) {
        m_schedule.MarkStarted();
        m_schedule.m_quickStart = Now();
        ShowSchedule();
    }
    Start(false);
    if (m_recording)
        m_kind = mode == CScheduleData::Quick ? kQuick : kByHand;
}

void CCaptureForm::OnScheduleClicked()
{
    CScheduleDlg dialog(this, m_schedule, *GetDlgItem(IDC_SOURCE));
    if (dialog.DoModal() == IDOK) {
        ShowSchedule();
        const bool scheduled = m_schedule.m_mode == CScheduleData::Scheduled;
        if (scheduled) {
            // The question about an existing file is put now, because the scheduled start asks
            // none.
            m_outputPath = PathToWrite();
            ConfirmReplace();
        }
        EnableItem(this, IDC_START, !scheduled);
        m_scheduledRun = false;
    }
    // A slot that has already begun starts at once instead of at the next timer tick.
    Tick();
}

// Runs from the timer and after the schedule dialog. It ends a quick or scheduled recording when
// its time is up and starts the scheduled one; a recording of kind kByHand is left to the user.
void CCaptureForm::Tick()
{
    const LONGLONG now = Milliseconds(Now());
    if (m_recording && m_kind == kQuick) {
        // The duration is in seconds, with half a second added: begun at 10:00:00.000 with 60 s,
        // the recording stops on the first tick at or after 10:01:00.500.
        if (Milliseconds(m_schedule.m_quickStart) + m_schedule.m_duration * 1000 + 500 <= now)
            Stop();
        else
            ShowSchedule();
        return;
    }
    if (m_recording && m_kind == kScheduled && m_scheduledRun) {
        if (Milliseconds(m_schedule.m_end) + 500 <= now)
            Stop();
        return;
    }
    if (m_recording || m_schedule.m_mode != CScheduleData::Scheduled || m_scheduledRun || m_noQuestion)
        return;
    // The slot includes its start but not its end: one from 20:00 to 21:00 can still start at
    // 20:30, but no longer at 21:00.
    if (Milliseconds(m_schedule.m_start) > now || now >= Milliseconds(m_schedule.m_end))
        return;
    // Besides silencing ConfirmReplace, this keeps out a second Tick: a message box shown during
    // Start still lets timer messages through.
    m_noQuestion = true;
    SelectSource(static_cast<DWORD>(m_schedule.m_device));
    Start(false);
    m_noQuestion = false;
    // Marked only on success, so a start that failed is tried again on the next tick while the
    // slot lasts.
    if (m_recording) {
        m_kind = kScheduled;
        m_scheduledRun = true;
    }
}

// Writes the samples waiting in the recorder; false when the write fails.
bool CCaptureForm::WriteWaitingSamples()
{
    // The samples are fetched while monitoring too, but only a recording writes them. When the
    // fetch fails or gives nothing there is nothing to write, and the answer is true.
    SAFEARRAY* samples = nullptr;
    Ignoring([&] { samples = m_recorder.GetRecordedSamples(); });
    if (!samples)
        return true;
    bool written = true;
    if (m_recording && !m_monitorOnly) {
        try {
            m_writer.WriteSamples(&samples);
        } catch (const ComError&) {
            written = false;
        }
    }
    FreeArray(samples);
    return written;
}

// A write that fails ends the recording as Stop does; what was written
// stays. A full disk is said as such, naming the file.
void CCaptureForm::OnRecordSamples()
{
    if (WriteWaitingSamples())
        return;
    // Stopped before the message, because messages are still handled while a box is open and the
    // recording would otherwise run on behind it.
    Stop();
    if (NoRoomBeside(m_outputPath))
        Tell(FormatInsert(LoadStringResource(kDiskFullText), {m_outputPath}), MB_OK | MB_ICONERROR);
    else
        Ask(IDS_FILE_MAY_BE_INACCESSIBLE, MB_OK | MB_ICONERROR);
}

void CCaptureForm::OnDisplaySamples()
{
    // Monitoring is stereo; a recording has the channels of its file. A frame of 4096 in stereo
    // asks for 8192 samples.
    LONG channels = 2;
    if (!m_monitorOnly)
        Ignoring([&] { channels = m_writer.Channels(); });
    SAFEARRAY* samples = nullptr;
    Ignoring([&] { samples = m_recorder.GetLatestSamples(m_visu.GetFrameSampleCount() * channels); });
    if (samples && m_feed)
        m_visu.FeedSamples(&samples);
    FreeArray(samples);
}

void CCaptureForm::OnFormatChanged()
{
    m_outputPath = PathToWrite();
    SetDlgItemText(IDC_OUTPUT, m_outputPath.c_str());
}

void CCaptureForm::OnOutputChanged()
{
    // The folder is stored at every change of the text, and the next form made begins with it.
    std::string folder = GetDlgItemText(IDC_OUTPUT);
    CVRXFileTool::RemoveFileSpec(folder);
    WriteProfileString(kSection, kFolderValue, folder.c_str());
}

void CCaptureForm::OnVisualisationChanged()
{
    m_visu.SetVisualization(ComboSelection(this, IDC_VISU_TYPE), true);
    Ignoring([&] { m_recorder.SetEventInterval(static_cast<LONG>(m_visu.GetTimerInterval())); });
}

// Any notification from the controls listed here counts as handled, even one that needs no action;
// other ids go on to the base class.
bool CCaptureForm::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_SOURCE:
        if (code == CBN_SELCHANGE) {
            const int selected = ComboSelection(this, IDC_SOURCE);
            if (selected >= 0)
                SelectSource(static_cast<DWORD>(GetDlgItem(IDC_SOURCE)->SendMessage(CB_GETITEMDATA, selected)));
        }
        return true;
    case IDC_FORMAT:
        if (code == CBN_SELCHANGE)
            OnFormatChanged();
        return true;
    case IDC_VISU_TYPE:
        if (code == CBN_SELCHANGE)
            OnVisualisationChanged();
        return true;
    case IDC_OUTPUT:
        if (code == EN_CHANGE && m_ready)
            OnOutputChanged();
        return true;
    case IDC_START:
        if (code == BN_CLICKED)
            OnStartClicked();
        return true;
    case IDC_SCHEDULE:
        if (code == BN_CLICKED)
            OnScheduleClicked();
        return true;
    }
    return false;
}

bool CCaptureForm::OnSpin(UINT id, int delta)
{
    if (id == IDC_UPPER_SPIN)
        m_visu.AdjustUpperValue(delta);
    else if (id == IDC_LOWER_SPIN)
        m_visu.AdjustLowerValue(delta);
    else
        return false;
    return true;
}

BOOL CCaptureForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // lParam points to a notification header only under WM_NOTIFY, and to an NMUPDOWN only for
    // UDN_DELTAPOS, so the tests must keep this order.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS &&
        OnSpin(static_cast<UINT>(wParam), reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta)) {
        *result = 0;
        return TRUE;
    }
    if (message == WM_COMMAND &&
        OnCommand(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)))) {
        *result = 0;
        return TRUE;
    }
    if (message == WM_TIMER && wParam == kTimerId) {
        Tick();
        *result = 0;
        return TRUE;
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

namespace {

void RegisterCaptureFormResources()
{
    RegisterStringTable({
        {kStartText, "Comenzar"},
        {kStopText, "Parar"},
        {kFileExists, "El fichero ya existe.\nreemplazar el fichero?"},
        {IDS_FILE_MAY_BE_INACCESSIBLE, "El fichero podría no estar accesible"},
        {kDiskFullText, "No queda espacio en el disco para %1: la grabación se ha detenido y se conserva lo "
                        "grabado hasta ahora."},
        {kNewFileName, "Nuevo fichero"},
        {2365, "Fichero Wav (*.wav)"},
        {2366, "Fichero MP3 (*.mp3)"},
        {2368, "Fichero Ogg Vorbis (*.ogg)"},
        {2460, "¡No hay un codec de audio que soporte esta operación!"},
    });
    using F = CCaptureForm;
    // Takes the line of the two lists in the template; FillSources shows either them or this text.
    constexpr const char* kNoSources = "No hay ninguna entrada de sonido para grabar: no se encuentra el servidor de "
                                       "sonido o ninguna tarjeta de sonido tiene entradas.";
    constexpr DWORD list = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, push = BS_PUSHBUTTON | WS_TABSTOP;
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Capturar Audio", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_SOURCE_LABEL, "Static", "Fuente", SS_LEFT, 8, 24, 275, 14},
            {F::IDC_SOURCE, "ComboBox", "", list, 15, 42, 117, 120},
            {F::IDC_VISU_TYPE, "ComboBox", "", list, 136, 42, 146, 160},
            {F::IDC_NO_SOURCES, "Static", kNoSources, SS_LEFT, 15, 41, 267, 18},
            {F::IDC_VISU_PLACE, "Static", "", SS_LEFT, 15, 60, 254, 100},
            {F::IDC_UPPER_SPIN, UPDOWN_CLASS, "", UDS_ARROWKEYS, 272, 60, 10, 28},
            {F::IDC_LOWER_SPIN, UPDOWN_CLASS, "", UDS_ARROWKEYS, 272, 132, 10, 28},
            {F::IDC_VISU_DISPLAY, "Static", "", SS_LEFT, 15, 60, 10, 10},
            {F::IDC_VISU_BARS, "Static", "", SS_LEFT, 15, 60, 10, 10},
            {F::IDC_VISU_EX, "Static", "", SS_LEFT, 15, 60, 10, 10},
            {F::IDC_SETTINGS_LABEL, "Static", "Configuración Captura de Audio", SS_LEFT, 8, 166, 275, 14},
            {F::IDC_FORMAT_LABEL, "Static", "Formato:", SS_LEFT, 15, 186, 50, 10},
            {F::IDC_FORMAT, "ComboBox", "", list, 70, 184, 130, 80},
            {F::IDC_OUTPUT_LABEL, "Static", "Fichero:", SS_LEFT, 15, 203, 50, 10},
            {F::IDC_OUTPUT, "Edit", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, 70, 201, 196, 13, WS_EX_CLIENTEDGE},
            {F::IDC_SCHEDULE_LABEL, "Static", "Programar:", SS_LEFT, 15, 221, 50, 10},
            {F::IDC_SCHEDULE_TEXT, "Static", "", SS_LEFT, 70, 221, 150, 18},
            {F::IDC_SCHEDULE, "Button", "Cambiar...", push, 228, 218, 54, 14},
            {F::IDC_START, "Button", "Comenzar", push, 228, 240, 54, 14},
        }});
}

} // namespace

void RegisterCaptureForm()
{
    // The schedule's texts and its dialog's, and its dialog.
    RegisterRadioStrings();
    RegisterScheduleDialog();
    // The form's constructor loads kNewFileName, so the texts are registered before the factory
    // can make a form.
    RegisterCaptureFormResources();
    RegisterTaskForm(TASK_CAPTURE, [] { return std::make_unique<CCaptureForm>(); });
}
