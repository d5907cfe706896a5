// The radio form's side of a station player in tests: a message window
// that keeps the stream events it receives, the station list, the track
// filter and what the player asked of the form.
#pragma once

#include "app/radio/RadioFilterList.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationPlayerOwner.h"
#include "platform/filters/IHttpRadioSource.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

class FakeStationOwner : public IStationPlayerOwner {
public:
    explicit FakeStationOwner(const RadioTestEnv& env)
        : m_list(env.File("Station.pls")), m_filter(env.File("Filter.wrf"))
    {
        ui::SetUiThread();
        RegisterReceiver();
        m_window = ::CreateWindowEx(0, "RadioTestReceiver", "", 0, 0, 0, 0, 0, nullptr, 0, this);
    }
    ~FakeStationOwner() override { ::DestroyWindow(m_window); }

    HWND GetStreamEventWindow() const override { return m_window; }
    std::string GetMusicFolder() const override { return musicFolder; }
    std::string GetPathPattern() override { return pattern; }
    const RadioFilterList& GetTrackFilter() const override { return m_filter; }
    CStationList& GetStationList() override { return m_list; }
    void AddRunningRecording(StationPlayer* player) override { recordings.push_back(player); }
    void ShowErrorMessage(UINT id) override { errors.push_back(id); }

    RadioFilterList& Filter() { return m_filter; }
    // The events received so far, after running the posted work.
    std::vector<LONG> Events()
    {
        ui::DispatchPending();
        return s_events;
    }
    // The file names of the recording events (1233) so far.
    std::vector<std::string> RecordedFiles()
    {
        ui::DispatchPending();
        return s_files;
    }

    std::string musicFolder = "/music/";
    std::string pattern = "%S\\%1 - %2";
    std::vector<StationPlayer*> recordings;
    std::vector<UINT> errors;
    static inline std::vector<LONG> s_events;
    static inline std::vector<std::string> s_files;

private:
    static LRESULT Receive(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_RADIO_STREAM_INFO) {
            std::unique_ptr<StreamInfoRecord> record(reinterpret_cast<StreamInfoRecord*>(wParam));
            s_events.push_back(record->event);
            if (record->event == radioevent::RecordingInfo)
                s_files.push_back(record->fileName);
            return 1;
        }
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    static void RegisterReceiver() { ::RegisterWindowClass("RadioTestReceiver", &FakeStationOwner::Receive); }

    CStationList m_list;
    RadioFilterList m_filter;
    HWND m_window = nullptr;
};
