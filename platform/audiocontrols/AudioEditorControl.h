// The editor control object: the document, its window, the sub-objects,
// the settings of the next save and the events. Operations run on the
// caller's thread (the UI thread): progress events during a file's
// reading or writing, the finished event after every open, save and
// effect that succeeded and after a recording's stop. A command that finds
// no memory fails with E_OUTOFMEMORY (last error -7) and changes nothing.
#pragma once

#include "platform/audiocontrols/AudioDocument.h"
#include "platform/audiocontrols/AudioEditor2.h"
#include "platform/audiocontrols/AudioEditorFiles.h"
#include "platform/audiocontrols/AudioEditorParts.h"
#include "platform/audiocontrols/AudioEditorPlayer.h"
#include "platform/audiocontrols/AudioEditorView.h"
#include "platform/com/ConnectionPoint.h"

#include <atomic>
#include <functional>
#include <string>

class CAudioEditor2 : public CEmptyDispatch<IAudioEditor2>,
                            public IAudioControlWindow,
                            public IConnectionPointContainer {
public:
    CAudioEditor2();
    virtual ~CAudioEditor2();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT CreateControlWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HRESULT Open(const WCHAR* path, LONG flags) override;
    HRESULT New(LONG rate, LONG channels) override;
    HRESULT Save(const WCHAR* path, LONG saveAs, LONG flags) override;
    HRESULT Play(LONG mode) override;
    HRESULT Record(LONG mode) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT ZoomIn() override { return View([this] { m_view.ZoomIn(); }); }
    HRESULT ZoomOut() override { return View([this] { m_view.ZoomOut(); }); }
    HRESULT DefaultView() override { return View([this] { m_view.DefaultView(); }); }
    HRESULT Undo() override { return Edit(&AudioDocument::Undo); }
    HRESULT Redo() override { return Edit(&AudioDocument::Redo); }
    HRESULT Copy() override { return Edit(&AudioDocument::Copy); }
    HRESULT Cut() override { return Edit(&AudioDocument::Cut); }
    HRESULT Paste() override { return Edit(&AudioDocument::Paste); }
    HRESULT put_BorderStyle(LONG style) override;
    HRESULT Select(LONG from, LONG to) override;
    HRESULT get_Display(IAudioEditorDisplay** display) override { return m_display.HandOut(display); }
    HRESULT get_Colours(IAudioEditorColours** colours) override { return m_colours.HandOut(colours); }
    HRESULT get_Format(IAudioEditorFormat** format) override { return m_format.HandOut(format); }
    HRESULT get_Effects(IAudioEditorEffects** effects) override { return m_effects.HandOut(effects); }
    HRESULT get_Length(IAudioEditorLength** length) override { return m_length.HandOut(length); }
    HRESULT get_OutputFormat(IAudioEditorOutputFormat** output) override { return m_output.HandOut(output); }
    HRESULT get_LastError(LONG* error) override;

    // For the sub-objects.
    const AudioDocument& Document() const { return m_document; }
    EditorLook& Look() { return m_look; }
    void LookChanged() { m_view.Refresh(); }
    const std::string& FormatName() const { return m_formatName; }
    audioeditor::OutputSettings& OutputSettings() { return m_settings; }
    // An effect: one undo step, then the finished event.
    HRESULT Effect(const std::function<bool(AudioDocument&)>& apply);

private:
    // Runs a command; one that finds no memory answers E_OUTOFMEMORY.
    HRESULT Guarded(const std::function<void()>& work);
    HRESULT Edit(bool (AudioDocument::*command)());
    HRESULT View(const std::function<void()>& change);
    // Runs a file operation with progress events; a failure keeps its code.
    HRESULT FileOperation(const std::function<void(const audioeditor::Progress&)>& work);
    void Finished();
    void FireProgress(int percent);
    void OnRecorded(const int16_t* samples, std::size_t count);

    std::atomic<ULONG> m_refs{1};
    AudioDocument m_document;
    EditorLook m_look;
    AudioEditorView m_view;
    AudioEditorPlayer m_player;
    CConnectionPoint m_events;
    CEditorDisplay m_display{*this};
    CEditorColours m_colours{*this};
    CEditorFormat m_format{*this};
    CEditorEffects m_effects{*this};
    CEditorLength m_length{*this};
    CEditorOutputFormat m_output{*this};
    audioeditor::OutputSettings m_settings;
    std::string m_formatName;
    audiofile::AudioTags m_tags; // of the file opened, for the next save
    bool m_recordedAny = false; // the recording's undo step is made
    LONG m_lastError = 0;
    int m_lastPercent = -1;
};
