/*
 * Plays 16-bit PCM samples through a PulseAudio stream that is opened when the first sample needs
 * it. DoRenderSample copies the connection's format, takes the main loop lock, gets the stream
 * from Stream and hands the bytes to Write. Waits go through WaitBefore, which releases the lock
 * until a callback, a timer or Interrupt signals. The main loop lock guards the stream, context,
 * levels and flags, while m_formatMutex guards only m_streaming and the reading of the format; the
 * two are taken one after the other, never nested.
 */
#include "platform/dshow/PulseAudioRenderer.h"

#include "platform/dshow/DShowGuids.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

#include <algorithm>

namespace {

// How long a write or a connection waits without progress before giving up.
constexpr pa_usec_t kPatience = 2 * PA_USEC_PER_SEC;

// Returns the format if it can be played, otherwise null. The size is checked before the block is
// read as a WAVEFORMATEX. The result points into the media type and is good only as long as that
// is.
const WAVEFORMATEX* PcmFormat(const AM_MEDIA_TYPE& mt)
{
    if (mt.majortype != MEDIATYPE_Audio || mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat ||
        mt.cbFormat < sizeof(WAVEFORMATEX))
        return nullptr;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    bool pcm = wf->wFormatTag == WAVE_FORMAT_PCM || wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    return pcm && wf->wBitsPerSample == 16 && wf->nChannels >= 1 && wf->nChannels <= 8 && wf->nSamplesPerSec
               ? wf
               : nullptr;
}

// pa_timeval_add changes tv in place and returns its address, hence the dereference.
timeval DeadlineFromNow()
{
    timeval tv;
    pa_gettimeofday(&tv);
    return *pa_timeval_add(&tv, kPatience);
}

// -1 for a left channel, 1 for a right one, 0 otherwise.
int SideOf(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        return -1;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        return 1;
    default:
        // Centre, mono and low-frequency channels lie on no side, so the balance leaves them
        // alone.
        return 0;
    }
}

// The volume of one channel: the level in hundredths of a dB, lowered by the
// balance on the side away from it; -10000 and below are muted.
pa_volume_t ChannelVolume(LONG volume, LONG balance, int side)
{
    // A positive balance lowers the left, a negative one the right, and neither raises the other
    // side. Volume -600 with balance 1000 gives -1600 (-16 dB) on the left and stays -600 (-6 dB)
    // on the right.
    LONG level = volume + (side < 0 ? std::min<LONG>(0, -balance) : side > 0 ? std::min<LONG>(0, balance) : 0);
    return level <= -10000 ? PA_VOLUME_MUTED : pa_sw_volume_from_dB(double(level) / 100.0);
}

// Holds the main loop lock for a scope. Not for use in the callbacks: they run on the loop's own
// thread, which holds the lock already.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : m_mainloop(mainloop)
    {
        pa_threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_mainloop); }
    // A copy would unlock a second time.
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

} // namespace

CPulseAudioRenderer::CPulseAudioRenderer(IUnknown* outer, REFCLSID clsid)
    : CBaseRenderer(clsid, outer), m_mainloop(pa_threaded_mainloop_new())
{
    // A null m_mainloop stands for "no sound" from here on: the other methods test it and the
    // samples are just consumed.
    if (m_mainloop && pa_threaded_mainloop_start(m_mainloop) < 0) {
        pa_threaded_mainloop_free(m_mainloop);
        m_mainloop = nullptr;
    }
}

CPulseAudioRenderer::~CPulseAudioRenderer()
{
    if (!m_mainloop)
        return;
    {
        // The stream goes before the context it belongs to, both under the lock. The scope then
        // ends, because stopping joins the loop's thread, which could not finish while this thread
        // held the lock.
        MainloopLock lock(m_mainloop);
        DropStream();
        DropContext();
    }
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

HRESULT CPulseAudioRenderer::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CPulseAudioRenderer(outer), iid, out);
}

HRESULT CPulseAudioRenderer::CreateWaveOut(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CPulseAudioRenderer(outer, CLSID_AudioRender), iid, out);
}

HRESULT CPulseAudioRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    // Only IBasicAudio is answered here; a null out is left to the base.
    if (out && iid == IID_IBasicAudio)
        return GetInterface(static_cast<IBasicAudio*>(this), out);
    return CBaseRenderer::NonDelegatingQueryInterface(iid, out);
}

HRESULT CPulseAudioRenderer::CheckMediaType(const CMediaType* mt)
{
    return PcmFormat(*mt) ? S_OK : S_FALSE;
}

// The callbacks do no work of their own: they wake the thread in WaitBefore, whose caller then
// looks at the state again. The 0 means that the loop does not wait for the woken thread to
// answer.
void CPulseAudioRenderer::OnContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<CPulseAudioRenderer*>(self)->m_mainloop, 0);
}

void CPulseAudioRenderer::OnStreamEvent(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<CPulseAudioRenderer*>(self)->m_mainloop, 0);
}

void CPulseAudioRenderer::OnStreamWrite(pa_stream*, std::size_t, void* self)
{
    pa_threaded_mainloop_signal(static_cast<CPulseAudioRenderer*>(self)->m_mainloop, 0);
}

// Needs the main loop lock for m_interrupted. A wait's caller must ask again after each wake,
// since the lock was free meanwhile.
bool CPulseAudioRenderer::Interrupted() const
{
    return m_interrupted || IsFlushing();
}

// True means only that something woke the wait, maybe the timer itself, so callers loop and test
// their own condition. After a timer wake the next call finds the deadline past and returns false.
bool CPulseAudioRenderer::WaitBefore(const timeval& deadline)
{
    timeval now;
    if (pa_timeval_cmp(pa_gettimeofday(&now), &deadline) >= 0)
        return false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    auto wake = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) { OnStreamEvent(nullptr, self); };
    // pa_threaded_mainloop_wait has no time limit, so a one-time timer signals at the deadline
    // through the same path as the stream's events.
    pa_time_event* timer = api->time_new(api, &deadline, wake, this);
    pa_threaded_mainloop_wait(m_mainloop);
    api->time_free(timer);
    return true;
}

// Keeps a ready context for later streams and replaces one in any other state. Stream calls it
// only when there is no stream, so no stream loses its context here.
bool CPulseAudioRenderer::ContextReady()
{
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    DropContext();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "Melodara");
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &OnContextState, this);
    // Without autospawn, a missing server makes this fail rather than starting one.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    timeval deadline = DeadlineFromNow();
    for (;;) {
        pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return true;
        // A failed or terminated context ends the wait at once instead of using up the deadline.
        if (!PA_CONTEXT_IS_GOOD(state) || Interrupted() || !WaitBefore(deadline))
            return false;
    }
}

bool CPulseAudioRenderer::StreamReady()
{
    // The context is asked too, and can be: a stream is made only on a ready context, which is not
    // dropped before the stream.
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY &&
           pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

pa_stream* CPulseAudioRenderer::Stream(const WAVEFORMATEX& format)
{
    // The stream's rate and channel count are fixed at its creation, so another format needs a new
    // one.
    if (m_stream && (m_streamRate != format.nSamplesPerSec || m_streamChannels != format.nChannels))
        DropStream();
    if (m_stream || m_noServer)
        return m_stream;
    // Set ahead of the attempt so that each early return below leaves it set. Later samples then
    // return at once instead of each waiting for a server; Interrupt(true) clears it for a new
    // try.
    m_noServer = true; // until the stream is ready
    if (!ContextReady())
        return nullptr;
    pa_sample_spec spec{PA_SAMPLE_S16LE, format.nSamplesPerSec, std::uint8_t(format.nChannels)};
    pa_channel_map map;
    // The channels keep the order of WAVE files; the extending form also gives a map for counts
    // that have no standard layout.
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
    m_stream = pa_stream_new(m_context, "Playback", &spec, &map);
    if (!m_stream)
        return nullptr;
    m_streamRate = spec.rate;
    m_streamChannels = spec.channels;
    pa_stream_set_state_callback(m_stream, &OnStreamEvent, this);
    pa_stream_set_write_callback(m_stream, &OnStreamWrite, this);
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    // Asks for half a second of buffer: at 48000 Hz stereo that is 192000 bytes a second, so 96000
    // bytes. The fields set to -1 leave the choice to the server.
    attr.tlength = std::uint32_t(pa_usec_to_bytes(500 * 1000, &spec));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    volume.channels = spec.channels;
    // The levels go in with the connection, so the first sound already has them.
    for (unsigned i = 0; i < spec.channels; ++i)
        volume.values[i] = ChannelVolume(m_volume, m_balance, SideOf(map.map[i]));
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_NOFLAGS, &volume, nullptr) < 0) {
        DropStream();
        return nullptr;
    }
    timeval deadline = DeadlineFromNow();
    while (!Interrupted() && pa_stream_get_state(m_stream) == PA_STREAM_CREATING && WaitBefore(deadline)) {
    }
    // The wait ends on a ready stream, a failure, the deadline or an interruption; only the first
    // gets past this test.
    if (Interrupted() || !StreamReady()) {
        DropStream();
        return nullptr;
    }
    m_noServer = false;
    return m_stream;
}

bool CPulseAudioRenderer::Write(const BYTE* data, std::size_t length)
{
    timeval deadline = DeadlineFromNow();
    while (length > 0 && !Interrupted()) {
        // The wait below frees the lock, so Stop may have taken the stream away. This returns true
        // because it is no failure: false would make DoRenderSample set m_noServer.
        if (!m_stream)
            return true; // dropped by Stop meanwhile
        if (!StreamReady())
            return false;
        std::size_t room = pa_stream_writable_size(m_stream);
        if (room == std::size_t(-1))
            return false;
        if (room == 0) {
            if (!WaitBefore(deadline))
                return false;
            continue;
        }
        // Writes what fits and comes back for the rest: 4000 bytes with room for 1000 at a time
        // take four rounds.
        std::size_t chunk = std::min(room, length);
        // With no free callback PulseAudio copies the bytes, so the sample's buffer can be reused
        // after the return.
        if (pa_stream_write(m_stream, data, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        data += chunk;
        length -= chunk;
        // Each write that gets through renews the deadline, so a long sample may take longer than
        // kPatience as long as it moves on.
        deadline = DeadlineFromNow();
    }
    return true;
}

void CPulseAudioRenderer::DropStream()
{
    if (!m_stream)
        return;
    // The callbacks come off first, so none reaches this object once it has let the stream go.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void CPulseAudioRenderer::DropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void CPulseAudioRenderer::ApplyLevels()
{
    // Without a ready stream there is nothing to change; Stream reads the levels when it opens the
    // next one.
    if (!StreamReady())
        return;
    const pa_channel_map* map = pa_stream_get_channel_map(m_stream);
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    volume.channels = map->channels;
    for (unsigned i = 0; i < map->channels; ++i)
        volume.values[i] = ChannelVolume(m_volume, m_balance, SideOf(map->map[i]));
    // Nothing waits for the change to finish; dropping the reference does not cancel it.
    if (pa_operation* op =
            pa_context_set_sink_input_volume(m_context, pa_stream_get_index(m_stream), &volume, nullptr, nullptr))
        pa_operation_unref(op);
}

HRESULT CPulseAudioRenderer::DoRenderSample(IMediaSample* sample)
{
    BYTE* data = nullptr;
    LONG length = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&data)) || length <= 0 || !m_mainloop)
        return S_OK;
    WAVEFORMATEX format;
    {
        // The format is copied and the mutex let go before the main loop is locked, so a long
        // write does not hold m_formatMutex.
        std::lock_guard<std::mutex> lock(m_formatMutex);
        const WAVEFORMATEX* wf = m_streaming ? PcmFormat(GetPin(0)->CurrentMediaType()) : nullptr;
        if (!wf)
            return S_OK; // stopped meanwhile
        format = *wf;
    }
    MainloopLock lock(m_mainloop);
    // Asked again under the lock, as Stop may have come since the format was read.
    if (Interrupted() || !Stream(format))
        return S_OK; // no sound server: consumed at its time
    // Two bytes a channel. Only whole frames are written: 4099 bytes of stereo (4 a frame) become
    // 4096.
    std::size_t frame = std::size_t(format.nChannels) * 2;
    if (!Write(data, std::size_t(length) / frame * frame)) {
        DropStream();
        m_noServer = true;
    }
    return S_OK;
}

// m_streaming is changed first, so samples arriving during a stop already turn back at the format.
// Switching on drops the stream, with whatever it had queued, and lets the next start try the
// server again.
void CPulseAudioRenderer::Interrupt(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_formatMutex);
        m_streaming = !on;
    }
    if (!m_mainloop)
        return;
    MainloopLock lock(m_mainloop);
    m_interrupted = on;
    if (on) {
        DropStream();
        m_noServer = false;
    }
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

void CPulseAudioRenderer::OnBeginFlush()
{
    if (!m_mainloop)
        return;
    // The signal makes a waiting write return from its wait and ask Interrupted again, which looks
    // at IsFlushing.
    MainloopLock lock(m_mainloop);
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

HRESULT CPulseAudioRenderer::Stop()
{
    // Comes before the base's Stop so that a write waiting for room is let go first.
    Interrupt(true);
    return CBaseRenderer::Stop();
}

HRESULT CPulseAudioRenderer::Pause()
{
    // Lifted before the base goes on, so that samples arriving from then on are played.
    Interrupt(false);
    return CBaseRenderer::Pause();
}

HRESULT CPulseAudioRenderer::Run(REFERENCE_TIME start)
{
    Interrupt(false);
    return CBaseRenderer::Run(start);
}

// The level is a reference to m_volume or m_balance. Setting it and applying it happen under one
// lock, so a stream being opened on another thread does not miss the change.
void CPulseAudioRenderer::SetLevel(LONG& level, LONG value)
{
    if (!m_mainloop) {
        level = value;
        return;
    }
    MainloopLock lock(m_mainloop);
    level = value;
    ApplyLevels();
}

LONG CPulseAudioRenderer::Level(const LONG& level)
{
    if (!m_mainloop)
        return level;
    MainloopLock lock(m_mainloop);
    return level;
}

HRESULT CPulseAudioRenderer::put_Volume(LONG volume)
{
    if (volume < -10000 || volume > 0)
        return E_INVALIDARG;
    SetLevel(m_volume, volume);
    return S_OK;
}

HRESULT CPulseAudioRenderer::get_Volume(LONG* volume)
{
    if (!volume)
        return E_POINTER;
    *volume = Level(m_volume);
    return S_OK;
}

HRESULT CPulseAudioRenderer::put_Balance(LONG balance)
{
    // At full volume, 10000 brings the left side to -10000, which mutes it; -10000 does so on the
    // right.
    if (balance < -10000 || balance > 10000)
        return E_INVALIDARG;
    SetLevel(m_balance, balance);
    return S_OK;
}

HRESULT CPulseAudioRenderer::get_Balance(LONG* balance)
{
    if (!balance)
        return E_POINTER;
    *balance = Level(m_balance);
    return S_OK;
}
