// The recorder object: the device list of its backend, the selection, the
// captured samples (for the file and the newest for a display) and a
// ticker that raises the events on the UI thread at the event interval.
#include "platform/audiocontrols/AudioRecord2.h"

#include "platform/audiocontrols/CaptureBackend.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchObject.h"
#include "platform/com/HandOut.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Subscription.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace audiocontrols;

constexpr LONG kShortestInterval = 10;     // ms
constexpr std::size_t kKeptSeconds = 60;   // of samples nobody takes
// Counted over all channels: about 0.74 s of 44.1 kHz stereo.
constexpr std::size_t kLatestSamples = 65536;

VARIANT_BOOL Bool(bool value)
{
    // VARIANT_TRUE is -1, so a plain conversion of true, giving 1, would not compare equal to it.
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The samples of the capture thread, taken on the UI thread.
class SampleStore {
public:
    // Here keep limits m_recorded in samples, and frame is the number of samples in one frame, the
    // channel count. It must not be 0, as the other methods divide by it.
    void Reset(std::size_t keep, std::size_t frame)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recorded.clear();
        m_latest.clear();
        m_keep = keep;
        m_frame = frame;
    }
    void Add(const int16_t* samples, std::size_t count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both queues get the same samples. Taking the recorded ones leaves m_latest alone, so a
        // display and a file writer do not use up each other's data.
        Append(m_recorded, samples, count, m_keep);
        Append(m_latest, samples, count, kLatestSamples);
    }
    HRESULT TakeRecorded(SAFEARRAY** out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An incomplete frame at the end stays queued until the rest of it arrives: of 7 stereo
        // samples, 6 are handed out and 1 is kept.
        std::size_t whole = m_recorded.size() - m_recorded.size() % m_frame;
        HRESULT hr = HandOutSamples(m_recorded.begin(), m_recorded.begin() + long(whole), out);
        // Removed only after they were handed out, so a failed call leaves them for the next one.
        if (SUCCEEDED(hr))
            m_recorded.erase(m_recorded.begin(), m_recorded.begin() + long(whole));
        return hr;
    }
    HRESULT Latest(std::size_t count, SAFEARRAY** out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The wish and the stock are each rounded down to whole frames: for stereo, 101 wanted
        // becomes 100, and with only 60 stored the caller gets 60.
        count = std::min(count - count % m_frame, m_latest.size() - m_latest.size() % m_frame);
        return HandOutSamples(m_latest.end() - long(count), m_latest.end(), out);
    }
    std::size_t Waiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recorded.size();
    }

private:
    // Keeps at most limit samples, the newest, in whole frames.
    void Append(std::deque<int16_t>& to, const int16_t* samples, std::size_t count, std::size_t limit)
    {
        to.insert(to.end(), samples, samples + count);
        if (to.size() <= limit)
            return;
        std::size_t excess = to.size() - limit;
        // Rounds the excess up to whole frames, so that the queue still begins with a frame's
        // first sample. With 12 samples, a limit of 10 and 3 channels, the excess of 2 becomes 3
        // and 9 samples remain.
        excess += (m_frame - excess % m_frame) % m_frame;
        to.erase(to.begin(), to.begin() + long(std::min(excess, to.size())));
    }

    std::mutex m_mutex;
    std::deque<int16_t> m_recorded;
    std::deque<int16_t> m_latest;
    std::size_t m_keep = 0;
    std::size_t m_frame = 1;
};

// A client chooses device and format, calls OpenCapture and then Start; the ticker then raises
// events, and the client fetches samples with GetRecordedSamples or GetLatestSamples. Device and
// input queries are answered from m_devices, a list taken at construction and again by
// get_DeviceCount.
class CAudioRecord2 : public CDispatchObject<IAudioRecord2>, public IConnectionPointContainer {
public:
    CAudioRecord2()
        : CDispatchObject<IAudioRecord2>(IID_IAudioRecord2), m_backend(MakeCaptureBackend()),
          m_events(this, DIID_IAudioRecord2Events)
    {
        m_devices = m_backend->Devices();
    }
    // The capture callback and the ticker use members of this object, so both are ended before the
    // members go. Destroying a thread that is still joinable would also terminate the program.
    ~CAudioRecord2() override { CloseCapture(); }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // The container is a second base with its own address inside the object, which the cast
        // supplies; the other interfaces are left to the dispatch base.
        if (out && iid == IID_IConnectionPointContainer)
            return GetInterface(static_cast<IConnectionPointContainer*>(this), out);
        return CDispatchObject<IAudioRecord2>::QueryInterface(iid, out);
    }
    // Both bases declare AddRef and Release; these overrides bring them to one shared count.
    ULONG AddRef() override { return CDispatchObject<IAudioRecord2>::AddRef(); }
    ULONG Release() override { return CDispatchObject<IAudioRecord2>::Release(); }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (iid != DIID_IAudioRecord2Events)
            return CONNECT_E_NOCONNECTION;
        *point = &m_events;
        m_events.AddRef();
        return S_OK;
    }

    HRESULT OpenCapture() override
    {
        // Ends an earlier capture together with its ticker, so after reopening, Start must be
        // called again before events come.
        CloseCapture();
        const CaptureDevice* device = Device();
        if (!device)
            return E_FAIL;
        // Room for 60 seconds: 44100 * 2 * 60 = 5292000 samples with the default format.
        m_store.Reset(std::size_t(m_rate) * std::size_t(m_channels) * kKeptSeconds, std::size_t(m_channels));
        auto failed = [this] { m_failed = true; };
        // Cleared before Open, because the callback may set it as soon as capturing runs.
        m_failed = false;
        m_open = m_backend->Open(*device, int(m_rate), int(m_channels),
                                 [this](const int16_t* s, std::size_t n) { m_store.Add(s, n); }, failed);
        return m_open ? S_OK : E_FAIL;
    }

    HRESULT CloseCapture() override
    {
        // Also reached with nothing open, from OpenCapture and the destructor; StopTicker copes
        // with a thread that was never started.
        StopTicker();
        m_backend->Close();
        m_open = false;
        return S_OK;
    }

    HRESULT SetFormat(LONG rate, LONG channels) override
    {
        // The values are only stored here; the backend and the sample store get them at the next
        // OpenCapture.
        if (rate < 1000 || rate > 192000 || channels < 1 || channels > 8)
            return E_INVALIDARG;
        m_rate = rate;
        m_channels = channels;
        return S_OK;
    }

    HRESULT GetRecordedSamples(SAFEARRAY** samples) override { return m_store.TakeRecorded(samples); }

    HRESULT GetLatestSamples(LONG count, SAFEARRAY** samples) override
    {
        return count < 0 ? E_INVALIDARG : m_store.Latest(std::size_t(count), samples);
    }

    HRESULT put_EventsEnabled(VARIANT_BOOL on) override
    {
        m_eventsOn = on != VARIANT_FALSE;
        return S_OK;
    }

    HRESULT put_EventInterval(LONG milliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_tickMutex);
        // The ticker reads this under the same mutex at the start of each wait, so a new interval
        // applies from the following wait on. Values below 10 ms become 10.
        m_interval = std::max(milliseconds, kShortestInterval);
        return S_OK;
    }

    HRESULT Start(LONG* result) override
    {
        if (!result)
            return E_POINTER;
        *result = m_open ? 0 : 1;
        // Without an open capture the call still returns S_OK, and only the result of 1 tells the
        // caller. The joinable test keeps a second Start from assigning over a running thread,
        // which would terminate the program.
        if (m_open && !m_ticker.joinable())
            StartTicker();
        return S_OK;
    }

    // Gives the highest device index, so a single device reads as 0 and none as -1.
    HRESULT get_DeviceCount(LONG* countLessOne) override
    {
        if (!countLessOne)
            return E_POINTER;
        m_devices = m_backend->Devices();
        // If the list shrank below the selection, the index becomes the list's size, for which
        // Device() returns null and the device queries fail.
        m_device = std::min<std::size_t>(m_device, m_devices.size());
        *countLessOne = LONG(m_devices.size()) - 1;
        return S_OK;
    }

    HRESULT get_DeviceName(WCHAR** name) override
    {
        const CaptureDevice* device = Device();
        return device ? HandOutText(device->name, name) : E_INVALIDARG;
    }

    HRESULT SelectDevice(LONG index) override
    {
        if (index < 0 || std::size_t(index) >= m_devices.size())
            return E_INVALIDARG;
        m_device = std::size_t(index);
        // An input index has meaning only within its device, so a new device starts at its first
        // input.
        m_input = 0;
        return S_OK;
    }

    HRESULT get_DeviceEnabled(VARIANT_BOOL* enabled) override
    {
        const CaptureDevice* device = Device();
        // A null pointer takes precedence: it gives E_POINTER even when no device is selected
        // either.
        if (!enabled || !device)
            return enabled ? E_INVALIDARG : E_POINTER;
        *enabled = Bool(device->enabled);
        return S_OK;
    }

    HRESULT get_InputCount(LONG* countLessOne) override
    {
        const CaptureDevice* device = Device();
        if (!countLessOne || !device)
            return countLessOne ? E_INVALIDARG : E_POINTER;
        *countLessOne = LONG(device->inputs.size()) - 1;
        return S_OK;
    }

    HRESULT get_InputName(WCHAR** name) override
    {
        const CaptureInput* input = Input();
        return input ? HandOutText(input->name, name) : E_INVALIDARG;
    }

    HRESULT SelectInput(LONG index) override
    {
        const CaptureDevice* device = Device();
        if (!device || index < 0 || std::size_t(index) >= device->inputs.size())
            return E_INVALIDARG;
        m_input = std::size_t(index);
        return S_OK;
    }

    HRESULT get_InputSelectable(VARIANT_BOOL* selectable) override
    {
        return InputFlag(&CaptureInput::selectable, selectable);
    }

    HRESULT get_InputSelected(VARIANT_BOOL* selected) override { return InputFlag(&CaptureInput::selected, selected); }

    HRESULT put_InputSelected(VARIANT_BOOL selected) override
    {
        CaptureInput* input = Input();
        if (!input)
            return E_INVALIDARG;
        // Deselecting changes only the flag in m_devices; the backend is not told.
        if (selected == VARIANT_FALSE) {
            input->selected = false;
            return S_OK;
        }
        // Input() was not null, so m_device is a valid index here.
        CaptureDevice& device = m_devices[m_device];
        // The backend is asked before any flag changes, so a refusal leaves the old selection
        // showing.
        if (!input->selectable || !m_backend->SelectInput(device, *input))
            return E_FAIL;
        // Selecting is exclusive within a device: the chosen input is set and its siblings are
        // cleared.
        for (CaptureInput& other : device.inputs)
            other.selected = &other == input;
        return S_OK;
    }

private:
    // The pointer leads into m_devices and must not be kept across get_DeviceCount, which replaces
    // the list.
    CaptureDevice* Device() { return m_device < m_devices.size() ? &m_devices[m_device] : nullptr; }

    CaptureInput* Input()
    {
        CaptureDevice* device = Device();
        return device && m_input < device->inputs.size() ? &device->inputs[m_input] : nullptr;
    }

    HRESULT InputFlag(bool CaptureInput::*flag, VARIANT_BOOL* out)
    {
        const CaptureInput* input = Input();
        if (!out || !input)
            return out ? E_INVALIDARG : E_POINTER;
        *out = Bool(input->*flag);
        return S_OK;
    }

    // A thread that asks the UI thread for one round of events each
    // interval; a round not yet run is not asked for again.
    void StartTicker()
    {
        // Set before the thread exists, so no lock is needed yet.
        m_ticking = true;
        m_ticker = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_tickMutex);
            // wait_for gives false when the interval passed and true once m_ticking is cleared, so
            // the body runs once per interval and a stop ends the loop without waiting it out.
            while (!m_tickerStop.wait_for(lock, std::chrono::milliseconds(m_interval), [this] { return !m_ticking; }))
                if (!m_roundQueued.exchange(true))
                    ui::Post([this, rounds = m_rounds.MakeToken()] { rounds.Run([this] { RaiseEvents(); }); });
        });
    }

    void StopTicker()
    {
        {
            std::lock_guard<std::mutex> lock(m_tickMutex);
            // Changed under the mutex; otherwise the ticker could test the flag just before the
            // change, miss the notification and sleep through a whole interval.
            m_ticking = false;
        }
        m_tickerStop.notify_all();
        if (m_ticker.joinable())
            m_ticker.join();
    }

    // On the UI thread, while the object lives.
    void RaiseEvents()
    {
        // Cleared before the events go out, so the next round can be queued while handlers are
        // still running.
        m_roundQueued = false;
        if (m_open && m_eventsOn) {
            // Reads and clears the flag in one step, so a failure is reported by one stop event,
            // which takes the place of that round's other events.
            if (m_failed.exchange(false)) {
                m_events.Fire(kRecordEventStopped, {MakeLongVariant(0)});
            } else {
                // Sent each round even when nothing is waiting; the number counts samples over all
                // channels.
                m_events.Fire(kRecordEventSamples, {MakeLongVariant(LONG(m_store.Waiting()))});
                m_events.Fire(kRecordEventDisplay, {MakeLongVariant(LONG(kLatestSamples)), MakeLongVariant(m_rate),
                                                    MakeLongVariant(m_channels)});
            }
        }
    }

    std::unique_ptr<CaptureBackend> m_backend;
    CConnectionPoint m_events;
    std::vector<CaptureDevice> m_devices;
    std::size_t m_device = 0;
    // An index into the inputs of the device at m_device.
    std::size_t m_input = 0;
    LONG m_rate = 44100;
    LONG m_channels = 2;
    bool m_open = false;
    bool m_eventsOn = false;
    std::atomic<bool> m_failed{false};
    SampleStore m_store;
    // Guards m_interval and m_ticking, which the ticker thread reads.
    std::mutex m_tickMutex;
    std::condition_variable m_tickerStop;
    LONG m_interval = 50;
    bool m_ticking = false;
    std::atomic<bool> m_roundQueued{false};
    std::thread m_ticker;
    // A queued round reaches the object through it; closed with the object.
    Subscription m_rounds;
};

} // namespace

namespace audiocontrols {

void RegisterAudioRecord()
{
    com::RegisterClass(CLSID_AudioRecord2, &CreateDispatchObject<CAudioRecord2>);
}

} // namespace audiocontrols
