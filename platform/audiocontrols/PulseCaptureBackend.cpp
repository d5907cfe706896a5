// The sound server's side of the recorder (libpulse, threaded main loop):
// sources and their ports, and one record stream of 16-bit samples.
#include "platform/audiocontrols/CaptureBackend.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace audiocontrols {

namespace {

// The longest a single WaitFor lasts, and the length of sound asked for in each recorded fragment.
constexpr pa_usec_t kPatience = 2 * PA_USEC_PER_SEC;
constexpr pa_usec_t kFragment = 20 * PA_USEC_PER_MSEC;

// Holds the main loop's lock for a scope. The callbacks below run on the loop's thread with the
// lock already held, so they don't take it.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : m_mainloop(mainloop) { pa_threaded_mainloop_lock(m_mainloop); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_mainloop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

// The server's info lasts only for the duration of the list callback, so what is needed is taken
// out here.
CaptureDevice DeviceOf(const pa_source_info& info)
{
    CaptureDevice device;
    device.name = info.description ? info.description : info.name;
    device.source = info.name;
    for (uint32_t i = 0; i < info.n_ports; ++i) {
        const pa_source_port_info* port = info.ports[i];
        // A port whose availability is unknown counts as available. active_port points at one of
        // the listed ports, so comparing pointers finds the active one.
        device.inputs.push_back({port->description ? port->description : port->name, port->name,
                                 port->available != PA_PORT_AVAILABLE_NO, port == info.active_port});
    }
    if (device.inputs.empty()) // a source without ports is its own input
        device.inputs.push_back({info.name, std::string(), true, true});
    return device;
}

class PulseCaptureBackend : public CaptureBackend {
public:
    // A null main loop marks a backend that could not start; the public methods check for it and
    // then do nothing or report failure.
    PulseCaptureBackend() : m_mainloop(pa_threaded_mainloop_new())
    {
        if (m_mainloop && pa_threaded_mainloop_start(m_mainloop) < 0) {
            pa_threaded_mainloop_free(m_mainloop);
            m_mainloop = nullptr;
        }
    }

    // Takes things down from the inside out: stream, context, thread. The lock must be released
    // before the stop, which waits for the loop's thread to finish, and that thread needs the
    // lock.
    ~PulseCaptureBackend() override
    {
        if (!m_mainloop)
            return;
        Close();
        {
            MainloopLock lock(m_mainloop);
            if (m_context) {
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
            }
        }
        pa_threaded_mainloop_stop(m_mainloop);
        pa_threaded_mainloop_free(m_mainloop);
    }

    std::vector<CaptureDevice> Devices() override
    {
        std::vector<CaptureDevice> devices;
        if (!m_mainloop)
            return devices;
        MainloopLock lock(m_mainloop);
        if (!ContextReady())
            return devices;
        struct Listing {
            PulseCaptureBackend* self;
            std::vector<CaptureDevice>* devices;
        } listing{this, &devices};
        // Called on the loop's thread once for each source, then with a null info at the end of
        // the list. The signal makes Await look at the operation again.
        auto add = [](pa_context*, const pa_source_info* info, int, void* data) {
            auto* l = static_cast<Listing*>(data);
            if (info)
                l->devices->push_back(DeviceOf(*info));
            pa_threaded_mainloop_signal(l->self->m_mainloop, 0);
        };
        Await(pa_context_get_source_info_list(m_context, add, &listing));
        return devices;
    }

    bool SelectInput(const CaptureDevice& device, const CaptureInput& input) override
    {
        if (input.port.empty())
            return true;
        if (!m_mainloop)
            return false;
        MainloopLock lock(m_mainloop);
        if (!ContextReady())
            return false;
        // Cleared first, so that a request that never starts or gets no answer counts as failed.
        m_success = 0;
        Await(pa_context_set_source_port_by_name(m_context, device.source.c_str(), input.port.c_str(), &OnSuccess, this));
        return m_success != 0;
    }

    bool Open(const CaptureDevice& device, int rate, int channels, SampleSink samples, FailureSink failed) override
    {
        // A former stream is closed even when the new format is then refused.
        Close();
        if (!m_mainloop || rate <= 0 || channels < 1 || channels > 8)
            return false;
        MainloopLock lock(m_mainloop);
        if (!ContextReady())
            return false;
        pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(rate), uint8_t(channels)};
        pa_channel_map map;
        // Channels beyond those the WAVEEX order knows are mapped as auxiliary ones, so that the
        // map still fits the channel count.
        pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
        m_stream = pa_stream_new(m_context, "Recording", &spec, &map);
        if (!m_stream)
            return false;
        // The sinks are in place before the stream connects, as OnRead calls m_samples without
        // checking it.
        m_samples = std::move(samples);
        m_failed = std::move(failed);
        pa_stream_set_state_callback(m_stream, &OnStreamState, this);
        pa_stream_set_read_callback(m_stream, &OnRead, this);
        // Only the fragment size matters for recording; -1 leaves the rest to the server. At 44100
        // Hz in stereo, 20 ms are 882 frames or 3528 bytes.
        pa_buffer_attr attr{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                            uint32_t(pa_usec_to_bytes(kFragment, &spec))};
        // Connecting only starts the request. The stream leaves the creating state when the server
        // accepts or refuses it, and silence beyond the patience counts as refusal.
        if (pa_stream_connect_record(m_stream, device.source.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0 ||
            !WaitFor([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; }) ||
            pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            DropStream();
            return false;
        }
        // Set only now, so that a failure while connecting is reported by Open's result and not
        // through the failure sink.
        m_ready = true;
        return true;
    }

    void Close() override
    {
        if (!m_mainloop)
            return;
        // Taking the lock waits out a callback in progress; once DropStream has run, the sinks get
        // no more calls.
        MainloopLock lock(m_mainloop);
        DropStream();
    }

private:
    // Everything below runs with the main loop locked.
    bool ContextReady()
    {
        // The connection is kept between calls. One that is no longer ready is replaced, so a
        // later call can succeed after the server has come back.
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            return true;
        if (m_context) {
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "Melodara");
        if (!m_context)
            return false;
        pa_context_set_state_callback(m_context, &OnSignal, this);
        // Without autospawn the call starts no server when none is running.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // The result isn't needed, since the state is asked for again below. A bad state ends the
        // wait early.
        WaitFor([this] {
            pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        return pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    // Waits for a callback until the condition holds, at most the patience.
    template <class Condition>
    bool WaitFor(Condition done)
    {
        // Needs the lock held exactly as the callers hold it: pa_threaded_mainloop_wait lets go of
        // it while sleeping, so callbacks can run, and takes it again before returning. A signal
        // may be meant for something else, so the condition is tested after each one.
        auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(kPatience);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
            timeval tv;
            // The wait has no time limit of its own, so a timer signals after 50 ms and lets the
            // deadline be checked even when the server stays silent: about 40 wakes in the two
            // seconds.
            pa_timeval_add(pa_gettimeofday(&tv), 50 * PA_USEC_PER_MSEC);
            auto wake = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) { OnSignal(nullptr, self); };
            pa_time_event* timer = api->time_new(api, &tv, wake, this);
            pa_threaded_mainloop_wait(m_mainloop);
            api->time_free(timer);
        }
        return true;
    }

    void Await(pa_operation* operation)
    {
        // libpulse gives no operation when it refuses a request, and then there is nothing to wait
        // for.
        if (!operation)
            return;
        WaitFor([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        pa_operation_unref(operation);
    }

    void DropStream()
    {
        if (!m_stream)
            return;
        // The callbacks go first, so that the disconnection itself is not taken for a failure and
        // no sink is called while it is being cleared.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        m_ready = false;
        m_samples = nullptr;
        m_failed = nullptr;
    }

    // Serves as the context's state callback and is also called directly, with a null context, by
    // the timer and the other callbacks.
    static void OnSignal(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<PulseCaptureBackend*>(self)->m_mainloop, 0);
    }

    static void OnSuccess(pa_context*, int success, void* self)
    {
        // Stored before the signal, so that SelectInput finds it when it wakes.
        static_cast<PulseCaptureBackend*>(self)->m_success = success;
        OnSignal(nullptr, self);
    }

    static void OnStreamState(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseCaptureBackend*>(data);
        // Reports a stream that breaks after Open has succeeded. m_ready is cleared first, so the
        // sink hears of it once; it runs on the loop's thread with the lock held.
        if (self->m_ready && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && self->m_failed) {
            self->m_ready = false;
            self->m_failed();
        }
        OnSignal(nullptr, data);
    }

    // Hands each fragment to the sink; a hole becomes silence.
    static void OnRead(pa_stream* stream, std::size_t, void* data)
    {
        auto* self = static_cast<PulseCaptureBackend*>(data);
        const void* bytes = nullptr;
        std::size_t size = 0;
        // Peeking leaves the fragment in the queue; only the drop below moves on to the next. Null
        // bytes with a size above 0 mean a hole, which has to be dropped too.
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &bytes, &size) == 0 && size > 0) {
            if (bytes) {
                // Bytes to samples over all channels: 3528 bytes are 1764 samples.
                self->m_samples(static_cast<const int16_t*>(bytes), size / 2);
            } else {
                std::vector<int16_t> silence(size / 2);
                self->m_samples(silence.data(), silence.size());
            }
            pa_stream_drop(stream);
        }
    }

    pa_threaded_mainloop* m_mainloop;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    bool m_ready = false;
    int m_success = 0;
    SampleSink m_samples;
    FailureSink m_failed;
};

} // namespace

std::unique_ptr<CaptureBackend> MakePulseCaptureBackend()
{
    return std::make_unique<PulseCaptureBackend>();
}

} // namespace audiocontrols
