/*
 * Turns PulseAudio's asynchronous interface into blocking calls on one output sink. Connection
 * runs a threaded main loop; each query starts an operation there and sleeps until a callback on
 * the loop's thread marks its Answer done. Open connects, finds the default sink and subscribes to
 * changes, which onEvent posts to the window. Reading and setting the volume look the sink up
 * again by its name, so they work from current values.
 */
#include "platform/mixer/SpeakerMixer.h"

#include "platform/ui/Window.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A bound on every answer of the server: a hung server is no mixer.
constexpr auto kAnswerTimeout = std::chrono::seconds(3);

// One answer awaited from the server's thread.
class Answer {
public:
    void Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_cv.notify_all();
    }
    // False after the timeout. The predicate covers a Done that came before the wait; since m_done
    // is never reset, an Answer serves one question only.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kAnswerTimeout, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

// The callback fills the fields before Done and the caller reads them only after a successful
// Wait; the mutex in between makes the writes visible.
struct SinkAnswer : Answer {
    bool found = false;
    uint32_t index = 0;
    pa_cvolume volume{};
};

struct DefaultSinkAnswer : Answer {
    std::string name;
};

struct SuccessAnswer : Answer {
    bool ok = false;
};

} // namespace

struct SpeakerMixer::Connection {
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    pa_context* context = nullptr;
    HWND notify = nullptr;
    WPARAM handle = 0;
    // Matches no sink until Open sets the real index.
    uint32_t sinkIndex = PA_INVALID_INDEX;
    Answer ready;

    ~Connection()
    {
        if (!loop)
            return;
        // Stopping joins the loop's thread, so the lock must not be held here, and the context can
        // then be taken down without it. Disconnecting can still call onState, which finds ready
        // alive because members go after this body.
        pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    bool Connect()
    {
        if (!loop)
            return false;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Melodara mixer");
        if (!context)
            return false;
        pa_context_set_state_callback(context, &Connection::onState, this);
        // Connecting before the loop's thread starts needs no lock. NOAUTOSPAWN makes a missing
        // server a failure instead of launching one.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop) < 0)
            return false;
        // The result is not needed: after a timeout, as after a refusal, the state read below is
        // not READY.
        ready.Wait();
        Lock lock(loop);
        return pa_context_get_state(context) == PA_CONTEXT_READY;
    }

    // Starts an operation under the loop's lock and waits for its answer
    // outside it; an unanswered operation is cancelled.
    template <class Start>
    bool Run(Answer& answer, Start start)
    {
        pa_operation* op;
        {
            Lock lock(loop);
            op = start();
        }
        if (!op)
            return false;
        // The loop's thread needs the lock to deliver the callback; waiting with it held would run
        // into the timeout.
        bool answered = answer.Wait();
        Lock lock(loop);
        // The answer lives on the caller's stack, so its callback must not run after the return,
        // which cancelling ensures. The server may still carry out the request.
        if (!answered)
            pa_operation_cancel(op);
        pa_operation_unref(op);
        return answered;
    }

    std::string DefaultSink()
    {
        DefaultSinkAnswer answer;
        bool ok = Run(answer, [&] {
            return pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* info, void* data) {
                    auto* a = static_cast<DefaultSinkAnswer*>(data);
                    // The info is valid only during the callback, hence the copy. Without a
                    // default sink the name stays empty, which Open treats as no mixer.
                    if (info && info->default_sink_name)
                        a->name = info->default_sink_name;
                    a->Done();
                },
                &answer);
        });
        return ok ? answer.name : std::string();
    }

    bool Sink(const std::string& name, SinkAnswer& answer)
    {
        bool ok = Run(answer, [&] {
            return pa_context_get_sink_info_by_name(
                context, name.c_str(),
                [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                    auto* a = static_cast<SinkAnswer*>(data);
                    if (info) {
                        a->found = true;
                        a->index = info->index;
                        a->volume = info->volume;
                    }
                    // The callback comes once with the sink and eol 0, then a last time without
                    // info and eol non-zero; an unknown name brings only the last call, so found
                    // stays false.
                    if (eol)
                        a->Done();
                },
                &answer);
        });
        return ok && answer.found;
    }

    bool SetSinkVolume(uint32_t index, const pa_cvolume& volume)
    {
        SuccessAnswer answer;
        bool ok = Run(answer, [&] {
            return pa_context_set_sink_volume_by_index(
                context, index, &volume,
                [](pa_context*, int success, void* data) {
                    auto* a = static_cast<SuccessAnswer*>(data);
                    a->ok = success != 0;
                    a->Done();
                },
                &answer);
        });
        return ok && answer.ok;
    }

    void Subscribe()
    {
        Lock lock(loop);
        pa_context_set_subscribe_callback(context, &Connection::onEvent, this);
        // Dropping the reference does not cancel the subscription. Its success is not awaited.
        if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
            pa_operation_unref(op);
    }

private:
    // Not for use in callbacks, which already run with the loop's lock held.
    struct Lock {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    static void onState(pa_context* context, void* data)
    {
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            static_cast<Connection*>(data)->ready.Done();
            break;
        default:
            break;
        }
    }

    // On the server's thread: the window hears of it through the dispatcher.
    static void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        // The type packs facility and kind into one value: 0x10 is a change of a sink and passes,
        // while 0x00 (new) and 0x20 (removed) do not. Any change of the sink counts, a mute as
        // well as a volume.
        bool sinkChange = (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK &&
                          (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_CHANGE;
        if (sinkChange && index == self->sinkIndex && self->notify)
            PostMessage(self->notify, MM_MIXM_CONTROL_CHANGE, self->handle, static_cast<LPARAM>(index));
    }
};

SpeakerMixer::SpeakerMixer(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

// Defined here because destroying the unique_ptr needs the complete Connection.
SpeakerMixer::~SpeakerMixer() = default;

std::unique_ptr<SpeakerMixer> SpeakerMixer::Open(HWND notify)
{
    auto connection = std::make_unique<Connection>();
    if (!connection->Connect())
        return nullptr;
    std::string name = connection->DefaultSink();
    SinkAnswer sink;
    if (name.empty() || !connection->Sink(name, sink))
        return nullptr;
    std::unique_ptr<SpeakerMixer> mixer(new SpeakerMixer(std::move(connection)));
    mixer->m_sinkName = name;
    mixer->m_sinkIndex = sink.index;
    Connection& c = *mixer->m_connection;
    // These fields are set before Subscribe, since events may arrive on the loop's thread right
    // after it. The handle is the mixer's address, so the mixer has to exist first.
    c.notify = notify;
    c.handle = mixer->Handle();
    c.sinkIndex = sink.index;
    c.Subscribe();
    return mixer;
}

DWORD SpeakerMixer::Maximum() const
{
    // 65536; SetVolume accepts more, which amplifies.
    return PA_VOLUME_NORM;
}

bool SpeakerMixer::GetVolume(DWORD& value)
{
    SinkAnswer sink;
    if (!m_connection->Sink(m_sinkName, sink))
        return false;
    value = pa_cvolume_max(&sink.volume);
    return true;
}

bool SpeakerMixer::SetVolume(DWORD value)
{
    SinkAnswer sink;
    if (!m_connection->Sink(m_sinkName, sink))
        return false;
    pa_cvolume volume = sink.volume;
    // With channels at 65536 and 32768, a value of 32768 gives 32768 and 16384. When all channels
    // are at 0 there is no ratio to keep and each gets the value. The limit matters because the
    // library rejects volumes above PA_VOLUME_MAX.
    pa_cvolume_scale(&volume, std::min<DWORD>(value, PA_VOLUME_MAX));
    return m_connection->SetSinkVolume(sink.index, volume);
}
