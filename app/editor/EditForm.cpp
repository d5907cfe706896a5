/*
 * Hosts an audio editor control in a form and turns the toolbar commands into calls on it.
 * OnWndMsg picks out the command ids and hands them to OnCommand, which offers to save before New
 * and Open, passes playback on at once and lets edits and effects through only with a document
 * open. The control answers with HRESULTs, and its events reach OnEditorProgress and
 * OnEditorFinished. Flags shared by these methods hold whether a document is open, changed or
 * paused, and whether a save is waiting for its tag. RegisterEditForm has to run before a form is
 * created.
 */
#include "app/editor/EditForm.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/editor/EditCommands.h"
#include "app/editor/EditToolBars.h"
#include "platform/com/ComError.h"
#include "platform/ui/FileDialog.h"
#include "platform/com/HandOut.h"
#include "platform/ui/PathCompact.h"
#include "platform/ui/WindowDC.h"
#include "platform/win/FileIo.h"
#include "platform/win/Profile.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "platform/win/VolumeInfo.h"
#include "platform/win/WideText.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXTrace.h"
#include "vrx/VrxMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace editcmd;

namespace {

constexpr UINT kString_SaveChanges = 2185, kString_Samples = 2320, kString_NotAccessible = 2341,
               kString_NoCodec = 2460, kString_BadFormat = 2461, kString_NotAudio = 2480, kString_Damaged = 2481,
               kString_NoMemory = 2482, kString_RecordingNoMemory = 2483, kString_DiskFull = 2601;

// One line of a file dialog's type list. The extension is what OnSave adds to a name typed without
// one, so the open rows leave it empty.
struct FilterRow {
    UINT text;
    const char* extension;
    const char* pattern;
};

// The first row repeats the patterns of the rows below it, so a format added there has to be added
// here as well.
constexpr FilterRow kOpenRows[] = {
    {2216, "", "*.mp3;*.mp2;*.mpeg;*.ogg;*.avi;*.wma;*.cda;*.wav;*.g721;*.g723;*.g726;*.vox;*.raw;*.pcm"},
    {2217, "", "*.mp3;*.mp2;*.mpeg"}, {2218, "", "*.ogg"},  {2219, "", "*.avi"},
    {2220, "", "*.wma"},              {2221, "", "*.cda"},  {2222, "", "*.wav"},
    {2223, "", "*.g721;*.g723;*.g726"}, {2224, "", "*.vox"}, {2225, "", "*.raw;*.pcm"},
};

// OnSave uses the dialog's filter index to look up a row here, so the order of the rows is the
// order of the choices.
constexpr FilterRow kSaveRows[] = {
    {2217, ".mp3", "*.mp3;*.mp2;*.mpeg"}, {2218, ".ogg", "*.ogg"},   {2220, ".wma", "*.wma"},
    {2222, ".wav", "*.wav"},              {2223, ".g721", "*.g721;*.g723;*.g726"},
    {2224, ".vox", "*.vox"},              {2225, ".raw", "*.raw;*.pcm"},
};

// Joins the rows into the dialog's text|pattern| form and closes the list with one more bar. The
// Ogg row alone gives "Ficheros OggVorbis (*.ogg)|*.ogg||".
template <std::size_t N>
std::string BuildFilter(const FilterRow (&rows)[N])
{
    std::string filter;
    for (const FilterRow& row : rows)
        filter += LoadStringResource(row.text) + " (" + row.pattern + ")|" + row.pattern + "|";
    return filter + "|";
}

// Returns the extension with its dot, so "Song.MP3" gives ".mp3" and a name without one gives an
// empty string. The lambda takes unsigned char because tolower is undefined for negative values,
// which accented letters can be in a plain char.
std::string LowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The start folder: "Settings" "MusicFolder" when it names a folder, else
// the user's music folder.
std::string StartFolder()
{
    std::string folder = GetProfileString("Settings", "MusicFolder", "");
    // With an error code passed in, is_directory answers false for a path it cannot query instead
    // of throwing, and the music folder is used.
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        GetShellFolderPath(CSIDL_MYMUSIC, folder);
    return folder;
}

void RegisterEditFormResources()
{
    RegisterStringTable({
        {kString_SaveChanges, "¿Desea guardar los cambios?"},
        {2216, "Todos los ficheros de Audio"},
        {2217, "Ficheros MPEG"},
        {2218, "Ficheros OggVorbis"},
        {2219, "Ficheros AVI"},
        {2220, "Ficheros Windows Media"},
        {2221, "Pista Audio CD"},
        {2222, "Ficheros WAV"},
        {2223, "Ficheros G.72x"},
        {2224, "Ficheros Dialogic ADPCM"},
        {2225, "Ficheros RAW"},
        {kString_Samples, "Samples"},
        {kString_NotAccessible, "El fichero podría no estar accesible"},
        {kString_DiskFull, "No queda espacio en el disco: el fichero no se ha guardado y el documento queda como "
                           "estaba."},
        {kString_NoCodec, "¡No hay un codec de audio que soporte esta operación!"},
        {kString_BadFormat,
         "El formato seleccionado no esta soportado por este codec.\nPor favor, seleccionar un formato valido."},
        {kString_NotAudio, "El fichero no es un fichero de audio."},
        {kString_Damaged, "El fichero de audio está dañado y no se puede leer."},
        {kString_NoMemory,
         "No hay memoria ni espacio en el disco suficiente para esta operación. El documento queda como estaba."},
        {kString_RecordingNoMemory,
         "La grabación se ha detenido: no queda memoria ni espacio en el disco. Se conserva lo grabado hasta ahora."},
    });
    using F = CEditForm;
    // The template below names this window class for the progress bar, so the class has to exist
    // before a dialog is made from it.
    CVRXTextProgressCtrl::RegisterClass();
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 268, "",
        {
            {IDC_FORM_TITLE, "Static", "Editar ficheros de Audio", SS_LEFT, 143, 6, 139, 14},
            {F::IDC_STATUS_SECTION, "Static", "Estado", SS_LEFT, 8, 24, 275, 14},
            {F::IDC_PATH, "Static", "", SS_LEFT, 15, 41, 268, 9},
            {F::IDC_FORMAT, "Static", "", SS_LEFT, 15, 52, 268, 9},
            {F::IDC_EDITOR_SECTION, "Static", "Editor", SS_LEFT, 8, 66, 275, 14},
            {IDR_EDIT_UPPER_TOOLBAR, "Static", "", SS_LEFT, 8, 82, 275, 16},
            {F::IDC_EDITOR, "Static", "", SS_LEFT, 8, 100, 275, 122},
            {IDR_EDIT_LOWER_TOOLBAR, "Static", "", SS_LEFT, 8, 224, 275, 16},
            {F::IDC_PROGRESS, CVRXTextProgressCtrl::kClassName, "", 0, 8, 246, 275, 10},
        }});
    RegisterEditToolBars();
}

} // namespace

CEditForm::CEditForm() : CRivoFormView(IDD)
{
}

void CEditForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    // Each toolbar id names both the bar and the placeholder in the template that it replaces. If
    // a bar cannot be made, the editor control is not created either, and OnCommand then ignores
    // every command because Control() is null.
    if (!CreateToolBarAtPlaceholder(m_upperBar, this, IDR_EDIT_UPPER_TOOLBAR, IDR_EDIT_UPPER_TOOLBAR, 0, 2) ||
        !CreateToolBarAtPlaceholder(m_lowerBar, this, IDR_EDIT_LOWER_TOOLBAR, IDR_EDIT_LOWER_TOOLBAR, 0, 0))
        return;
    if (m_progress.SubclassDlgItem(IDC_PROGRESS, this)) {
        m_progress.SetRange32(0, 100);
        m_progress.SetPos(0);
    }
    SetUpSectionLabel(m_statusLabel, IDC_STATUS_SECTION, this, IDP_EDIT_STATUS_ICON);
    SetUpSectionLabel(m_editorLabel, IDC_EDITOR_SECTION, this, IDP_EDIT_EDITOR_ICON);
    if (FAILED(CreateControl(this, IDC_EDITOR)) || !Control()) {
        ReportError(theTrace, ".\\EditForm.cpp", 231, E_FAIL);
        return;
    }
    SetUpControlLook();
    for (UINT id : {IDC_STATUS_SECTION, IDC_EDITOR_SECTION, IDC_PATH, IDC_FORMAT})
        BindCtl(int(id), 0, 0, 1, 0);
    BindCtl(int(IDR_EDIT_UPPER_TOOLBAR), 0, 0, 0, 0);
    BindCtl(int(IDC_EDITOR), 0, 0, 1, 1);
    BindCtl(int(IDR_EDIT_LOWER_TOOLBAR), 0, 1, 0, 0);
    BindCtl(int(IDC_PROGRESS), 0, 1, 1, 0);
}

void CEditForm::SetUpControlLook()
{
    const CAurivoApp* app = GetAurivoApp();
    // The fallback colours serve when there is no application object to ask.
    const COLORREF first = app ? app->m_clrPanelBack : 0xF0F0F0;
    const COLORREF second = app ? app->m_clrLine : 0xCDCDCD;
    Editor()->put_BorderStyle(0);
    ComPtr<IAudioEditorColours> colours;
    if (SUCCEEDED(Editor()->get_Colours(colours.Put()))) {
        colours->put_BackColor(LONG(first));
        colours->put_RulerColor(LONG(second));
        colours->put_LineColor(LONG(second));
        // These are COLORREF values like the two above, blue in the high byte and red in the low
        // one: 0xB3E6FC is red FC, green E6, blue B3, a pale orange.
        colours->put_SelectionColor(0xB3E6FC);
        colours->put_SelectionEdgeColor(0xB3E6FC);
        colours->put_WaveColor(0x808080);
    }
    ComPtr<IAudioEditorDisplay> display;
    if (SUCCEEDED(Editor()->get_Display(display.Put())))
        display->put_ChannelView(2);
}

int CEditForm::AskUser(UINT stringId, UINT type)
{
    return AfxMessageBox(stringId, type);
}

bool CEditForm::ChooseFile(bool open, const std::string& filter, const std::string& start, std::string& path,
                           int& filterIndex)
{
    FileDialogRequest request;
    request.owner = m_hWnd;
    request.mustExist = open;
    request.path = start;
    request.filter = filter;
    request.filterIndex = &filterIndex;
    return RunFileDialog(request, path);
}

// The start folder with no name proposed.
std::string CEditForm::StartName() const
{
    std::string folder = StartFolder();
    // The closing slash marks the path as a folder without a file name. An empty folder is tested
    // first, since back() needs at least one character, and stays empty rather than becoming the
    // root.
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

BOOL CEditForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Only the low word, the id, is compared; the notification code in the high word plays no
    // part. Commands in the range are answered here and do not reach the base class.
    if (message == WM_COMMAND && LOWORD(DWORD(wParam)) >= kNew && LOWORD(DWORD(wParam)) <= kRecord) {
        OnCommand(LOWORD(DWORD(wParam)));
        if (result)
            *result = 0;
        return TRUE;
    }
    // The window is already going, so the question has no Cancel. It has to come before the base
    // class handles the message, while the control can still save.
    if (message == WM_DESTROY && m_bDocumentOpen && m_bModified && Control() &&
        AskUser(kString_SaveChanges, MB_YESNO | MB_ICONINFORMATION) == IDYES) {
        m_bSaveRequested = true;
        OnSave(0);
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

void CEditForm::OnCommand(UINT id)
{
    if (!Control())
        return;
    switch (id) {
    case kNew:
        if (SaveChangesFirst())
            OnNew();
        return;
    case kOpen:
        if (SaveChangesFirst())
            OnOpen();
        return;
    case kSave:
        OnSave(0);
        return;
    case kSaveAs:
        OnSave(-1);
        return;
    // Playback branches off before the open-document test below, because Record may start with no
    // document and creates one itself.
    case kPlay:
    case kPause:
    case kStop:
    case kRecord:
        return OnPlaybackCommand(id);
    default:
        break;
    }
    if (!m_bDocumentOpen)
        return;
    HRESULT hr = S_OK;
    // The effects are asked only when the document commands decline the id. View commands are left
    // out of the change flag, as zooming alters no samples.
    if ((OnDocumentCommand(id, hr) || OnEffectCommand(id, hr)) && hr == E_OUTOFMEMORY)
        AskUser(kString_NoMemory, MB_ICONERROR);
    else if (SUCCEEDED(hr) && id != kZoomIn && id != kZoomOut && id != kDefaultView)
        m_bModified = true;
}

// Returns whether the id was one of its own, not whether the call worked; that is in hr. The comma
// expression stores the result first and then yields true.
bool CEditForm::OnDocumentCommand(UINT id, HRESULT& hr)
{
    IAudioEditor2* editor = Editor();
    switch (id) {
    case kCut: return hr = editor->Cut(), true;
    case kCopy: return hr = editor->Copy(), true;
    case kPaste: return hr = editor->Paste(), true;
    case kUndo: return hr = editor->Undo(), true;
    case kUndo2: return hr = editor->Redo(), true;
    case kZoomIn: return hr = editor->ZoomIn(), true;
    case kZoomOut: return hr = editor->ZoomOut(), true;
    case kDefaultView: return hr = editor->DefaultView(), true;
    default: return false;
    }
}

bool CEditForm::OnEffectCommand(UINT id, HRESULT& hr)
{
    ComPtr<IAudioEditorEffects> effects;
    if (FAILED(Editor()->get_Effects(effects.Put())))
        return false;
    switch (id) {
    case kAmplifyUp: return hr = effects->Amplify(120.0f), true;
    case kAmplifyDown: return hr = effects->Amplify(80.0f), true;
    case kSilence: return hr = effects->Silence(), true;
    case kFadeIn: return hr = effects->Fade(0.0f, 100.0f), true;
    case kFadeOut: return hr = effects->Fade(100.0f, 0.0f), true;
    case kInvert: return hr = effects->Invert(), true;
    case kNormalise: return hr = effects->Normalise(80.0f, 1), true;
    case kRevert: return hr = effects->Revert(), true;
    default: return false;
    }
}

void CEditForm::OnPlaybackCommand(UINT id)
{
    IAudioEditor2* editor = Editor();
    switch (id) {
    case kPlay:
        // Play doubles as the way out of a pause: it resumes at the paused place instead of
        // starting playback afresh.
        if (m_bPaused)
            editor->Resume();
        else if (editor->Play(1) == E_OUTOFMEMORY)
            AskUser(kString_NoMemory, MB_ICONERROR);
        m_bPaused = false;
        break;
    case kPause:
        if (m_bPaused)
            editor->Resume();
        else
            editor->Pause();
        m_bPaused = !m_bPaused;
        break;
    case kStop:
        editor->Stop();
        m_bPaused = false;
        // A stopped recording has changed the length, so the status line is read again.
        RefreshStatus();
        break;
    default: // record
        // OnNew clears the change flag, so the flag is set only after it; the other way round a
        // first recording could be dropped without a question.
        if (!m_bDocumentOpen)
            OnNew();
        editor->Record(2);
        m_bModified = true;
        break;
    }
}

// True means the caller may replace the document: nothing to save, the user answered No, or the
// save succeeded. Cancel gives false.
bool CEditForm::SaveChangesFirst()
{
    if (!m_bDocumentOpen || !m_bModified)
        return true;
    const int answer = AskUser(kString_SaveChanges, MB_YESNOCANCEL | MB_ICONINFORMATION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        m_bSaveRequested = true;
        // A failed or cancelled save keeps the document: its edits are not
        // thrown away by the New or Open that asked.
        return OnSave(0);
    }
    return true;
}

void CEditForm::OnNew()
{
    Editor()->New(44100, 2);
    m_strPath.clear();
    m_bDocumentOpen = true;
    RefreshStatus();
    m_bModified = false;
}

void CEditForm::OnOpen()
{
    std::string path;
    int filterIndex = 0;
    if (!ChooseFile(true, BuildFilter(kOpenRows), StartName(), path, filterIndex))
        return;
    PumpWaitingMessages(m_hWnd, 200);
    m_strPath = path;
    if (!IsReadableRegularFile(path)) {
        AskUser(kString_NotAccessible, MB_ICONERROR);
    } else {
        // Kept from the opened file until a save to MP3 finishes, when AppendTagTail puts it at
        // the end of the new file.
        m_tagTail = Id3v1Tail::Read(path);
        if (FAILED(Editor()->Open(ToWideText(path).c_str(), 0)))
            AskUser(OpenFailureText(), MB_ICONERROR);
        else
            m_bDocumentOpen = true;
    }
    RefreshStatus();
    m_bModified = false;
}

// Asks for a name each time, for Save as well as Save As; saveAs is only passed on to the control.
// Returns false when the dialog is cancelled or the control fails, and then the change flag stays
// as it was.
bool CEditForm::OnSave(LONG saveAs)
{
    std::string path;
    int filterIndex = 0;
    if (!ChooseFile(false, BuildFilter(kSaveRows), StartName(), path, filterIndex)) {
        m_bSaveRequested = false;
        return false;
    }
    // The filter index counts from 1: "take" with index 4 gets the extension of row 3 and becomes
    // "take.wav". A typed extension wins over the chosen filter.
    if (std::filesystem::path(path).extension().empty() && filterIndex >= 1 &&
        filterIndex <= int(std::size(kSaveRows)))
        path += kSaveRows[filterIndex - 1].extension;
    m_strPath = path;
    const std::string ext = LowerExtension(path);
    ComPtr<IAudioEditorOutputFormat> output;
    if (SUCCEEDED(Editor()->get_OutputFormat(output.Put()))) {
        // The other extensions leave the output format as the control has it.
        if (ext == ".wma")
            output->put_WmaQuality(48);
        else if (ext == ".wav")
            output->SetPcm(44100, 2, 16);
    }
    const CAurivoApp* app = GetAurivoApp();
    // This only warns. The save is still tried, and its own result decides what is reported.
    if (ext == ".mp3" && !(app && app->m_Mp3Codecs.HasEncoder()))
        AskUser(kString_NoCodec, MB_ICONWARNING);
    PumpWaitingMessages(m_hWnd, 200);
    // Set before the call, so that a finished event raised while Save is still running finds it.
    m_bSaveRequested = true;
    const bool saved = SUCCEEDED(Editor()->Save(ToWideText(path).c_str(), saveAs, 0));
    if (saved) {
        m_bModified = false;
    } else {
        m_bSaveRequested = false; // no later finished event appends a tag
        ReportSaveFailure();
    }
    RefreshStatus();
    return saved;
}

LONG CEditForm::LastError() const
{
    // Starts at 0 so that a call which sets nothing leads to the callers' general message.
    LONG error = 0;
    Editor()->get_LastError(&error);
    return error;
}

// Why the control could not open the file.
UINT CEditForm::OpenFailureText() const
{
    switch (LastError()) {
    case kEditorNotAudio: return kString_NotAudio;
    case kEditorDamaged: return kString_Damaged;
    case kEditorOutOfMemory: return kString_NoMemory;
    default: return kString_NotAccessible;
    }
}

void CEditForm::ReportSaveFailure()
{
    const LONG error = LastError();
    if (error == kEditorNoCodec)
        AskUser(kString_NoCodec, MB_ICONERROR);
    else if (error == kEditorNotSupported)
        AskUser(kString_BadFormat, MB_ICONWARNING);
    else if (error == kEditorOutOfMemory)
        AskUser(kString_NoMemory, MB_ICONERROR);
    else
        AskUser(WriteFailureText(), MB_ICONERROR);
}

// Why a write of the document's file failed: the disk is full when its
// file system has no room left, or less than the document's samples as
// 16-bit stereo (a failed save takes back what it wrote); else the file.
UINT CEditForm::WriteFailureText() const
{
    ComPtr<IAudioEditorLength> length;
    LONG frames = 0;
    if (SUCCEEDED(Editor()->get_Length(length.Put())))
        length->get_Samples(&frames);
    // A negative count is raised to 0 before the conversion, which would turn it into a huge size.
    // Widening before the multiplication keeps long documents from overflowing: 441000 frames, ten
    // seconds at 44100 Hz, need 1764000 bytes.
    return NoRoomBeside(m_strPath, std::uint64_t(std::max<LONG>(frames, 0)) * 4) ? kString_DiskFull
                                                                                  : kString_NotAccessible;
}

void CEditForm::RefreshStatus()
{
    if (CWnd* label = GetDlgItem(IDC_PATH)) {
        RECT r{};
        label->GetClientRect(&r);
        std::string shown = m_strPath;
        HDC dc = GetDC(label->m_hWnd);
        PathCompactPath(dc, shown.data(), UINT(r.right));
        ReleaseDC(label->m_hWnd, dc);
        label->SetWindowText(shown.c_str());
    }
    ComPtr<IAudioEditorFormat> format;
    ComPtr<IAudioEditorLength> length;
    WCHAR* name = nullptr;
    LONG frames = 0, ms = 0;
    // The order matters: each call uses what an earlier one delivered, and the first failure ends
    // the chain. The path is already shown by then, while the format line keeps its old text.
    if (FAILED(Editor()->get_Format(format.Put())) || FAILED(format->get_Name(&name)) ||
        FAILED(Editor()->get_Length(length.Put())) || FAILED(length->get_Samples(&frames)) ||
        FAILED(length->SamplesToMilliseconds(frames, &ms))) {
        ReportError(theTrace, ".\\EditForm.cpp", 630, E_FAIL);
        return;
    }
    std::string text = TakeHandedText(name);
    // A name of blanks only is handled too: npos + 1 wraps to 0, so the first erase empties the
    // text.
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    char figures[96];
    // With 441000 frames and 10000 ms the line ends in " 10.00 sec; 441000 Samples".
    std::snprintf(figures, sizeof figures, " %.2f sec; %d ", ms / 1000.0, int(frames));
    SetDlgItemText(IDC_FORMAT, (text + figures + LoadStringResource(kString_Samples)).c_str());
}

void CEditForm::OnEditorProgress(short percent)
{
    // SetPos takes the percentage directly because OnInitialUpdate set the range to 0 to 100. The
    // window test covers a bar that was never attached.
    if (m_progress.m_hWnd)
        m_progress.SetPos(percent);
}

void CEditForm::OnEditorFinished()
{
    if (m_progress.m_hWnd)
        m_progress.SetPos(0);
    if (Control() && LastError() == kEditorOutOfMemory) { // a recording the memory ended
        RefreshStatus();
        AskUser(kString_RecordingNoMemory, MB_ICONWARNING);
    }
    // The finished event also ends work other than saves, so the tag is written only when OnSave
    // asked, and the request is cleared to serve once.
    if (m_bSaveRequested)
        AppendTagTail();
    m_bSaveRequested = false;
}

void CEditForm::AppendTagTail()
{
    // An ID3v1 tag is the last 128 bytes of a file, so it can go on only after the encoder has
    // written everything. Other formats and sources without a tag are passed over.
    if (LowerExtension(m_strPath) == ".mp3" && m_tagTail.IsTag() && !m_tagTail.AppendTo(m_strPath))
        AskUser(WriteFailureText(), MB_ICONERROR);
}

void RegisterEditForm()
{
    // The strings, template and toolbars go in first, so that they are there when the factory
    // makes its first form.
    RegisterEditFormResources();
    RegisterTaskForm(TASK_EDIT, [] { return std::make_unique<CEditForm>(); });
}
