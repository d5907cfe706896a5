// Plays a segment list as one timeline through one universal player: it
// opens the file of the segment that holds the requested list time, seeks
// into it, and runs a worker thread that waits for each segment to complete
// and moves on to the next one. Commands run under the command lock,
// segment switches under the switch lock (the worker's advances too);
// locks nest command, switch. The segment callback runs under neither, so
// it may call the player again; a command waits for the worker to end with
// the command lock released. Window changes of the worker go
// through the video renderer's UI-thread route, so it never waits for the
// UI thread.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibBaseThread.h"
#include "medialib/DSLibSegmentsControl.h"
#include "medialib/DSLibUniPlayer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class CDSLibBatchPlayerControl;

class CDSLibBatchPlayer : public CDSLibBaseObject,
                          public CDSLibBaseThread,
                          public IDSLibSegmentsContols,
                          public IDSLibBaseVideoRenderer,
                          public IDSLibBaseAudioRenderer {
public:
    CDSLibBatchPlayer(HWND window, const LONG* style, const LONG* leftTop, const LONG* size);
    ~CDSLibBatchPlayer() override;

    // The three interfaces above and the batch control's IDSLibBaseControls;
    // anything else (IUnknown too) E_NOINTERFACE.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }

    // IDSLibSegmentsContols, forwarded to the segment list; ClearSegments
    // also closes the player's file.
    HRESULT AddSegment(const LONGLONG* start, const LONGLONG* stop, const WCHAR* path,
                       const LONGLONG* fileDuration) override;
    HRESULT ClearSegments() override;
    HRESULT GetSegmentCount(int* count) override;
    HRESULT GetSegment(int index, LONGLONG* start, LONGLONG* stop, WCHAR** path) override;
    HRESULT GetSegmentMediaInfo(int index, VideoStreamInfo* video, AudioStreamInfo* audio) override;
    HRESULT GetTotalDuration(LONGLONG* duration) override;
    HRESULT GetCurrentSegment(int* index) override;
    HRESULT SetSegmentCallback(SegmentChangeCallback callback, void* data) override;
    int GetPlayPosition(int* index, LONGLONG* filePosition, LONGLONG* offset) override;

    // IDSLibBaseVideoRenderer and IDSLibBaseAudioRenderer, forwarded to the universal player.
    HRESULT GetRendererClsid(CLSID* clsid) override;
    HRESULT SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height) override;
    HRESULT SetFullScreen(BOOL on, HWND drain) override;
    HRESULT IsFullScreen(BOOL* on) override;
    HRESULT GetVideoWindowHandle(HWND* window) override;
    HRESULT GetCurrentImage(LONG* size, LONG* buffer) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetBalance(LONG* balance) override;
    HRESULT SetBalance(LONG balance) override;

    // Transport in list time.
    HRESULT Play();
    // Stops the graph and joins the worker (not when called from the worker's
    // segment callback: it ends once the callback returns); always S_OK.
    HRESULT Stop();
    HRESULT Pause();
    HRESULT SetPosition(LONGLONG listTime);
    // Without lock: S_OK with the position while playing, else 1 with the last one.
    HRESULT GetPosition(LONGLONG* listTime);
    // -1 constructed, 0 stopped, 1 paused, 2 playing.
    int GetPlayState() const { return m_playState; }

    // The worker's completion loop; its result is also kept for GetWorkerResult.
    int Run() override;
    int GetWorkerResult() const { return m_workerResult; }
    CDSLibUniPlayer* GetUniPlayer() const { return m_player.get(); }

private:
    using CommandLock = std::unique_lock<CCriticalSection>;

    // Opens the segment (-1: the one after the current); whether a full
    // screen left for a new file is to be taken again once it runs.
    HRESULT OpenSegment(int index, bool* fullScreenAgain);
    // The worker's move to the next segment: open, tell the callback, run.
    HRESULT Advance();
    // Opens the file of the segment unless it is open already; whether it was opened.
    HRESULT OpenFileOf(int index, bool* changed);
    // Runs the segment of the requested time; the segment switched to.
    HRESULT StartCurrent(int* switched);
    // The commands' bodies under the command lock; the segment switched to.
    HRESULT StartPlaying(int* switched);
    HRESULT MoveTo(LONGLONG listTime, CommandLock& lock, int* switched);
    // Tells the segment callback of a switch (none for -1), under no lock of the player.
    void NotifySwitch(int index);
    // Stops the graph and the worker (a switching command while it runs),
    // releasing the held command lock while it waits for the worker.
    void StopWorker(CommandLock& lock);
    int PlaySegments();
    template <class Call>
    HRESULT WithList(Call call);
    template <class Call>
    HRESULT WithPlayer(Call call);

    DSLibLog m_log;
    HWND m_window = nullptr;
    LONG m_style = 0;
    LONG m_leftTop[2] = {0, 0};
    LONG m_size[2] = {0, 0};
    std::unique_ptr<CDSLibUniPlayer> m_player;
    IDSLibBaseControls* m_controls = nullptr;
    std::unique_ptr<CDSLibSegmentsControl> m_segments;
    std::unique_ptr<CDSLibBatchPlayerControl> m_batchControl;
    CCriticalSection m_switchLock;
    std::atomic<bool> m_stopFlag{false};
    // Set by a command that stops the worker: no advance runs the graph again.
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_playState{-1};
    std::atomic<LONGLONG> m_requested{0};
    std::atomic<LONGLONG> m_lastPosition{0};
    std::atomic<int> m_workerResult{0};
    std::atomic<std::thread::id> m_workerId{};
    CCriticalSection m_commandLock;
};
