// A radio object that records the calls a station player makes, with
// failures on demand.
#pragma once

#include "app/radio/StationRadio.h"

#include <map>
#include <string>
#include <vector>

// Stands in for a station radio and does no streaming: each overridden setter or playback call
// becomes a line of text in one log and returns S_OK or a preset result. The log, the preset
// failures and the two counters are static, so they are shared by all instances and outlive them.
// Install() resets them, apart from Alive(), and registers a factory that makes these fakes, so it
// has to run before a test presets failures or has a radio made.
class FakeStationRadio : public IStationRadio {
public:
    // The calls of every fake made, in order, as "Name(args)".
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    // Calls named here fail with E_FAIL.
    static std::map<std::string, HRESULT>& Failures()
    {
        static std::map<std::string, HRESULT> failures;
        return failures;
    }
    static int& Made()
    {
        static int made = 0;
        return made;
    }
    static int& Alive()
    {
        static int alive = 0;
        return alive;
    }

    FakeStationRadio() { ++Made(), ++Alive(); }
    ~FakeStationRadio() override { --Alive(); }

    HttpRadioCallback callback = nullptr;
    void* context = nullptr;

    HRESULT SetCallback(int, int, void* c, HttpRadioCallback f) override
    {
        // Both values are kept even when a failure is preset for SetCallback, so a test can invoke
        // the callback with its context itself.
        callback = f;
        context = c;
        return Call("SetCallback", f ? "set" : "cleared");
    }
    HRESULT CheckFilterVersion(int version) override { return Call("CheckFilterVersion", std::to_string(version)); }
    HRESULT SetUrl(const char* url) override { return Call("SetUrl", url); }
    HRESULT SetPreceedingSucceedingTime(int p, int s) override
    {
        return Call("SetPreceedingSucceedingTime", std::to_string(p) + "," + std::to_string(s));
    }
    HRESULT SetPathForSaving(const char* folder, const char* pattern) override
    {
        return Call("SetPathForSaving", std::string(folder) + "|" + pattern);
    }
    HRESULT SetStreamTitlePattern(const char* p) override { return Call("SetStreamTitlePattern", p); }
    HRESULT SetDefFileName(const char* n) override { return Call("SetDefFileName", n); }
    HRESULT SetClientName(const char* n) override { return Call("SetClientName", n); }
    HRESULT SetSaveTempCopies(bool keep) override { return Call("SetSaveTempCopies", keep ? "1" : "0"); }
    HRESULT SetTrackSplitting(int mode, int value) override
    {
        return Call("SetTrackSplitting", std::to_string(mode) + "," + std::to_string(value));
    }
    HRESULT AddIgnoreListEntry(const char* text, int value) override
    {
        return Call("AddIgnoreListEntry", std::string(text) + "," + std::to_string(value));
    }
    HRESULT AddTrackFilterEntry(int kind, const char* text, int excludes) override
    {
        // Kinds from '0' (48) upwards are logged as quoted characters, smaller ones as numbers: 65
        // gives 'A' in quotes, 3 gives plain 3.
        std::string k = kind >= '0' ? std::string("'") + static_cast<char>(kind) + "'" : std::to_string(kind);
        return Call("AddTrackFilterEntry", k + "," + text + "," + std::to_string(excludes));
    }
    HRESULT Play() override { return Call("Play", ""); }
    HRESULT StopPlayback() override { return Call("StopPlayback", ""); }
    // to_string promotes the BYTE to int, so a title of 1 is logged as StartRecording(1).
    HRESULT StartRecording(BYTE title) override { return Call("StartRecording", std::to_string(title)); }
    HRESULT StopRecording() override { return Call("StopRecording", ""); }
    HRESULT Disconnect() override { return Call("Disconnect", ""); }
    // Bypasses Call(), so it leaves no log entry and can't be made to fail.
    CDSLibHttpRadio2* GetHttpRadio() override { return nullptr; }

    static void Install()
    {
        Calls().clear();
        Failures().clear();
        // Alive() is not reset here, because fakes that still exist will decrement it when
        // destroyed.
        Made() = 0;
        SetStationRadioFactory([](HRESULT* result) {
            *result = S_OK;
            return std::make_unique<FakeStationRadio>();
        });
    }

private:
    HRESULT Call(const std::string& name, const std::string& args)
    {
        // Logged before the failure lookup, so failing calls appear too.
        Calls().push_back(name + "(" + args + ")");
        auto it = Failures().find(name);
        // The lookup uses the bare name without arguments, and the entry stays, so every later
        // call of that name fails alike until it is removed.
        return it == Failures().end() ? S_OK : it->second;
    }
};
