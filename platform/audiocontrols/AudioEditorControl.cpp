/*
 * Puts an audio document, its window and a player behind one COM object and reports progress and
 * completion through a connection point. Calls run through a few wrappers: FileOperation for
 * reading and writing files, Guarded for work that may run out of memory, Edit and Effect for
 * changes to the document. FileOperation and Guarded turn the exceptions they catch into HRESULTs
 * and set m_lastError. In the other direction the player calls back with play positions, which go
 * to the view, and with recorded blocks, which go into the document. File operations, edits and
 * effects stop the player before they start work.
 */
#include "platform/audiocontrols/AudioEditorControl.h"

#include "platform/audiocontrols/AudioControlObject.h"
#include "platform/audiocontrols/SampleReadAhead.h"
#include "platform/com/ClassRegistry.h"
#include "platform/win/WideText.h"

#include <algorithm>

namespace {

// The failure HRESULT of a last-error code, as the audio-file component's.
HRESULT Failure(long code)
{
    // Codes are negative, so the sign is dropped and the low byte joins a fixed base: -5 gives
    // 0x80040305 and -13 gives 0x8004030D.
    return HRESULT(0x80040300u | unsigned(-code & 0xFF));
}

} // namespace

// Members are built in the order the header declares them, so the document and the look exist
// before the view receives them. Keep that order when adding members.
CAudioEditor2::CAudioEditor2()
    : m_view(m_document, m_look, [this](std::size_t from, std::size_t to) { m_document.Select(from, to); }),
      m_player([this](std::optional<std::size_t> frame) { m_view.SetPlayPosition(frame); },
               [this](const int16_t* samples, std::size_t count) { OnRecorded(samples, count); }),
      m_events(this, DIID_IAudioEditor2Events)
{
    m_document.Reset(44100, 2, SampleSequence());
}

CAudioEditor2::~CAudioEditor2()
{
    // Stopped first, while the view and the document that the player's callbacks use still exist.
    m_player.Stop();
    if (m_view.m_hWnd)
        m_view.DestroyWindow();
}

HRESULT CAudioEditor2::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // IUnknown can be reached through more than one base. Answering it through IAudioEditor2 each
    // time gives clients one pointer to compare for identity.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAudioEditor2)
        return GetInterface(static_cast<IAudioEditor2*>(this), out);
    if (iid == IID_IAudioControlWindow)
        return GetInterface(static_cast<IAudioControlWindow*>(this), out);
    if (iid == IID_IConnectionPointContainer)
        return GetInterface(static_cast<IConnectionPointContainer*>(this), out);
    return E_NOINTERFACE;
}

ULONG CAudioEditor2::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --m_refs;
    if (!left)
        delete this;
    return left;
}

HRESULT CAudioEditor2::CreateControlWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window)
{
    return m_view.MakeWindow(parent, rect, id, style, window);
}

HRESULT CAudioEditor2::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (iid != DIID_IAudioEditor2Events)
        return CONNECT_E_NOCONNECTION;
    *point = &m_events;
    // The caller gets a reference of its own and has to release it.
    m_events.AddRef();
    return S_OK;
}

void CAudioEditor2::FireProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // A repeated value is dropped: 41, 41, 42 fires two events. FileOperation sets the last value
    // to -1, so a new operation's 0 still goes out.
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    VARIANT value;
    value.vt = VT_I2;
    value.iVal = short(percent);
    m_events.Fire(kEditorEventProgress, {value});
}

void CAudioEditor2::Finished()
{
    m_events.Fire(kEditorEventFinished, {});
}

HRESULT CAudioEditor2::FileOperation(const std::function<void(const audioeditor::Progress&)>& work)
{
    m_player.Stop();
    m_lastPercent = -1;
    // FileError and bad_alloc both derive from std::exception, so their handlers have to stand
    // before the general one, or their codes would be lost to kErrorCannotOpen.
    try {
        work([this](int percent) { FireProgress(percent); });
    } catch (const audioeditor::FileError& e) {
        m_lastError = LONG(e.Code());
        return Failure(e.Code());
    } catch (const std::bad_alloc&) {
        m_lastError = LONG(audioeditor::kErrorOutOfMemory);
        return Failure(audioeditor::kErrorOutOfMemory);
    } catch (const std::exception&) {
        m_lastError = LONG(audioeditor::kErrorCannotOpen);
        return Failure(audioeditor::kErrorCannotOpen);
    }
    m_lastError = 0;
    return S_OK;
}

HRESULT CAudioEditor2::Open(const WCHAR* path, LONG)
{
    if (!path)
        return E_POINTER;
    const std::string file = ToNarrowText(path);
    audioeditor::AudioContent content;
    HRESULT hr = FileOperation([&](const audioeditor::Progress& progress) {
        // The samples gather in a local sequence and the document is reset after the whole file
        // has loaded, so a failed open keeps the old document, tags and format name.
        SampleSequence loaded;
        content = audioeditor::LoadAudio(file, m_settings, progress, [&](const int16_t* samples, std::size_t count) {
            m_document.Load(loaded, samples, count);
        });
        m_document.Reset(content.rate, content.channels, std::move(loaded));
    });
    if (FAILED(hr))
        return hr;
    m_formatName = content.formatName;
    m_tags = std::move(content.tags);
    m_view.DefaultView();
    Finished();
    return S_OK;
}

HRESULT CAudioEditor2::New(LONG rate, LONG channels)
{
    if (rate <= 0 || channels <= 0 || channels > 2)
        return E_INVALIDARG;
    m_player.Stop();
    m_document.Reset(int(rate), int(channels), SampleSequence());
    // Cleared so that the next save does not write the tags of a file opened earlier.
    m_tags = {};
    m_formatName = "PCM, " + std::to_string(rate) + " Hz, 16 bit, " + (channels == 1 ? "mono" : "stereo");
    m_view.DefaultView();
    return S_OK;
}

HRESULT CAudioEditor2::Save(const WCHAR* path, LONG, LONG)
{
    if (!path)
        return E_POINTER;
    const std::string file = ToNarrowText(path);
    std::string name;
    HRESULT hr = FileOperation([&](const audioeditor::Progress& progress) {
        // The whole document is written, whatever is selected.
        name = audioeditor::SaveAudio(file, m_document.Rate(), m_document.Channels(),
                                      SampleReadAhead::Source(m_document.Part(0, m_document.Frames())), m_tags,
                                      m_settings, progress);
    });
    if (FAILED(hr))
        return hr;
    m_formatName = name;
    Finished();
    return S_OK;
}

HRESULT CAudioEditor2::Play(LONG)
{
    if (m_player.Paused())
        return Resume();
    const AudioDocument::Range selection = m_document.Selection();
    // An empty selection plays from its start to the document's end: a start of 1000 in 5000
    // frames gives 4000 frames. The min below keeps the unsigned subtraction from wrapping if the
    // start lies past the end.
    const std::size_t to = selection.Frames() ? selection.end : m_document.Frames();
    return Guarded([&] {
        m_player.Play(m_document.Part(selection.start, to - std::min(selection.start, to)), m_document.Rate(),
                      m_document.Channels(), selection.start);
    });
}

HRESULT CAudioEditor2::Record(LONG)
{
    m_recordedAny = false;
    bool started = false;
    const HRESULT hr = Guarded([&] { started = m_player.Record(m_document.Rate(), m_document.Channels()); });
    // Groups as (failed or started): running out of memory keeps its own HRESULT, and a player
    // that did not start gives E_FAIL.
    return FAILED(hr) || started ? hr : E_FAIL;
}

// A recording that finds no more memory ends there, keeping what it took.
void CAudioEditor2::OnRecorded(const int16_t* samples, std::size_t count)
{
    try {
        // Insert takes the first block and makes the undo step; later blocks extend it, so the
        // recording stays one step. While Insert returns false the flag stays clear and the next
        // block is inserted again.
        if (m_recordedAny ? m_document.Extend(samples, count) : (m_recordedAny = m_document.Insert(samples, count)))
            m_view.Refresh();
    } catch (const std::bad_alloc&) {
        m_player.Stop();
        m_view.SetPlayPosition(std::nullopt);
        // With the flag clear, a later Stop does not fire the finished event a second time.
        m_recordedAny = false;
        m_lastError = LONG(audioeditor::kErrorOutOfMemory);
        m_view.Refresh();
        Finished();
    }
}

HRESULT CAudioEditor2::Stop()
{
    // Has to be read before the player stops and the flag is cleared below.
    const bool recorded = m_player.Recording() && m_recordedAny;
    m_player.Stop();
    m_view.SetPlayPosition(std::nullopt);
    m_recordedAny = false;
    if (recorded)
        Finished();
    return S_OK;
}

HRESULT CAudioEditor2::Pause()
{
    m_player.Pause();
    return S_OK;
}

HRESULT CAudioEditor2::Resume()
{
    m_player.Resume();
    return S_OK;
}

HRESULT CAudioEditor2::put_BorderStyle(LONG style)
{
    m_look.border = style ? 1 : 0;
    m_view.Refresh();
    return S_OK;
}

HRESULT CAudioEditor2::Select(LONG from, LONG to)
{
    // Negative positions become 0, since casting -1 to size_t would give a huge frame number.
    m_document.Select(std::size_t(std::max<LONG>(from, 0)), std::size_t(std::max<LONG>(to, 0)));
    m_view.Refresh();
    return S_OK;
}

HRESULT CAudioEditor2::get_LastError(LONG* error)
{
    if (!error)
        return E_POINTER;
    *error = m_lastError;
    return S_OK;
}

HRESULT CAudioEditor2::Guarded(const std::function<void()>& work)
{
    try {
        // Exceptions other than bad_alloc pass through to the caller.
        work();
    } catch (const std::bad_alloc&) {
        m_lastError = LONG(audioeditor::kErrorOutOfMemory);
        return E_OUTOFMEMORY;
    }
    m_lastError = 0;
    return S_OK;
}

HRESULT CAudioEditor2::Edit(bool (AudioDocument::*command)())
{
    m_player.Stop();
    return Guarded([&] {
        // A command that returns false skips the redraw, but the call still succeeds.
        if ((m_document.*command)())
            m_view.Refresh();
    });
}

HRESULT CAudioEditor2::View(const std::function<void()>& change)
{
    change();
    return S_OK;
}

HRESULT CAudioEditor2::Effect(const std::function<bool(AudioDocument&)>& apply)
{
    m_player.Stop();
    const HRESULT hr = Guarded([&] {
        if (apply(m_document))
            m_view.Refresh();
    });
    // The event follows an effect that returned false as well; only a failure withholds it.
    if (SUCCEEDED(hr))
        Finished();
    return hr;
}

namespace audiocontrols {

void RegisterAudioEditor()
{
    com::RegisterClass(CLSID_AudioEditor2, &CreateAudioControlObject<CAudioEditor2>);
}

} // namespace audiocontrols
