// Plays one internet radio stream and lets the radio record it: a graph
// whose source is the HTTP radio source filter ("Http Radio"), a worker
// ("HRadio") that waits for the connection and serves the queued requests
// (build the render chain, switch recording on), the render chain (MP3
// decoder for MP3, audio renderer, sample grabber in front of it), the
// newest decoded samples for the visualisation, and mute.
#pragma once

#include "medialib/DSLibBaseThread.h"
#include "medialib/DSLibGraph.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/filters/IHttpRadioSource.h"

#include <atomic>
#include <memory>
#include <thread>

class CDSLibHttpRadio2;

// Filled by GetStatus; callers zero it first. Byte 1 connected, byte 2 muted.
struct RadioStatus {
    BYTE bytes[kRadioStatusSize];
};

// Hands the grabber's samples to the radio; counts no references.
class CDSLibHttpRadioGrabberCB : public ISampleGrabberCB {
public:
    explicit CDSLibHttpRadioGrabberCB(CDSLibHttpRadio2* owner) : m_owner(owner) {}
    virtual ~CDSLibHttpRadioGrabberCB() = default;
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 2; }
    HRESULT SampleCB(double sampleTime, IMediaSample* sample) override;
    HRESULT BufferCB(double, BYTE*, LONG) override { return E_NOTIMPL; }

private:
    CDSLibHttpRadio2* m_owner;
};

class CDSLibHttpRadio2 : public CDSLibBaseThread {
public:
    // result: S_OK, or the first failure (the object then has no filter).
    explicit CDSLibHttpRadio2(HRESULT* result);
    ~CDSLibHttpRadio2() override;

    HRESULT SetCallback(int reserved1, int reserved2, void* context, HttpRadioCallback callback);
    HRESULT SetUrl(const char* url);
    HRESULT SetPathForSaving(const char* folder, const char* pattern);
    HRESULT SetStreamTitlePattern(const char* pattern);
    HRESULT SetDefFileName(const char* name);
    HRESULT SetClientName(const char* name);
    HRESULT SetSaveTempCopies(bool keep);
    HRESULT SetTrackSplitting(int mode, int value);
    HRESULT SetPreceedingSucceedingTime(int preceding, int succeeding);
    HRESULT AddTrackFilterEntry(int kind, const char* text, int excludes);
    HRESULT AddIgnoreListEntry(const char* text, int value);
    HRESULT CheckFilterVersion(int version);
    HRESULT GetStatus(RadioStatus* status);
    // S_OK when the chain is built or the worker started, 1 when the
    // request waits for the running worker.
    HRESULT Play();
    HRESULT StopPlayback();
    HRESULT StartRecording(BYTE recordTitle);
    HRESULT StopRecording();
    HRESULT Disconnect();
    HRESULT Mute(bool mute);
    // The newest samples: min(2 × count, fill) bytes from the ring's start.
    HRESULT GetWaveData(void* destination, int sampleCount, int* outCount, WAVEFORMATEX* outFormat);

    int Run() override;
    // The result of the last worker run (Run's own result).
    HRESULT GetLastRunResult() const { return m_lastRunResult.load(); }

private:
    friend class CDSLibHttpRadioGrabberCB;

    // A recursive lock that the thread holding it can release fully and
    // take again to the same depth (around a join).
    class CReleasableLock {
    public:
        void lock();
        void unlock();
        int ReleaseAll();
        void Retake(int depth);

    private:
        std::recursive_mutex m_mutex;
        std::atomic<std::thread::id> m_owner{};
        int m_depth = 0;
    };

    int QueueRequest(int request);
    int NextRequest();
    void ClearRequests();
    HRESULT StartWorkerFor(int request);
    // Stop flag and event, join (never from the worker itself).
    void StopWorker();
    HRESULT BuildRenderChain();
    HRESULT BuildChainSteps();
    HRESULT TearDownRenderChain();
    HRESULT InsertSampleGrabber(IBaseFilter* renderer);
    // The renderer input's connection type becomes the grabber type.
    HRESULT StoreGrabberType(IPin* rendererIn);
    HRESULT AllocWaveBuffer();
    HRESULT SendRecordingCommand(bool on);
    HRESULT OnSample(IMediaSample* sample);
    void RemoveFilter(ComPtr<IBaseFilter>& filter);
    bool Stopping() const { return m_stopFlag.load(); }

    CDSLibGraph m_graph;
    LONG m_savedVolume = 0;
    std::atomic<LONG> m_muted{0};
    DWORD m_connectTimeout = 20000;
    std::atomic<bool> m_stopFlag{false};
    struct Slot {
        int request = -1;
        bool used = false;
    };
    Slot m_queue[2];
    int m_slotCount = 2;
    bool m_queueFull = false;
    CCriticalSection m_queueLock;
    CCriticalSection m_apiLock;
    CEvent m_stopEvent;
    CEvent m_readyEvent;
    CReleasableLock m_renderLock;
    bool m_chainBuilt = false;
    CCriticalSection m_recordLock;
    BYTE m_recordFlag = 0;
    ComPtr<IBaseFilter> m_source, m_decoder, m_renderer;
    IHttpRadioSource* m_filter = nullptr;
    std::unique_ptr<CDSLibHttpRadioGrabberCB> m_grabberCB;
    ComPtr<IBaseFilter> m_grabber;
    CMediaType m_grabberType;
    CCriticalSection m_grabberLock;
    std::unique_ptr<BYTE[]> m_ring;
    std::size_t m_ringCapacity = 0;
    std::size_t m_ringFill = 0;
    std::size_t m_ringWrite = 0;
    int m_ringWrapped = 0;

    std::atomic<std::thread::id> m_workerId{};
    std::atomic<HRESULT> m_lastRunResult{S_OK};
};
