// The audio editor form (task 2, template 136): the editor control over
// the middle of the form, driven from a tool bar above it (files, the
// clipboard, undo, zoom, playing and recording) and one below it (the
// effects); the current path, the document, modified and paused flags,
// and the last 128 bytes of the file opened last, appended again after a
// save as MP3 so that an ID3v1 tag survives the edit.
#pragma once

#include "app/NCTHelper.h"
#include "app/RivoFormView.h"
#include "platform/audiocontrols/AudioEditor2.h"
#include "platform/audiofile/Id3v1Tail.h"
#include "vrx/controls/VRXTextProgressCtrl.h"

#include <string>
#include <vector>

class CEditForm : public CRivoFormView, public NCTAudioEditor2Impl {
public:
    enum : UINT {
        IDD = 136, IDC_EDITOR = 1094, IDC_STATUS_SECTION = 1203, IDC_PATH = 1205, IDC_FORMAT = 1207,
        IDC_PROGRESS = 1210, IDC_EDITOR_SECTION = 1217,
    };

    CEditForm();

    void OnInitialUpdate() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnEditorProgress(short percent) override;
    void OnEditorFinished() override;

    bool IsDocumentOpen() const { return m_bDocumentOpen; }
    bool IsModified() const { return m_bModified; }
    bool IsPaused() const { return m_bPaused; }
    bool IsSaveRequested() const { return m_bSaveRequested; }
    const std::string& CurrentPath() const { return m_strPath; }
    CVRXTextProgressCtrl& Progress() { return m_progress; }

protected:
    // The questions and messages of the form (a string id): the answer.
    virtual int AskUser(UINT stringId, UINT type);
    // The system's file dialog: the chosen path and filter pair (from 1).
    virtual bool ChooseFile(bool open, const std::string& filter, const std::string& start, std::string& path,
                            int& filterIndex);

private:
    IAudioEditor2* Editor() const { return static_cast<IAudioEditor2*>(Control()); }
    void SetUpControlLook();
    void OnCommand(UINT id);
    // The commands that need a document: false for another command, else
    // the control's answer in hr.
    bool OnDocumentCommand(UINT id, HRESULT& hr);
    bool OnEffectCommand(UINT id, HRESULT& hr);
    void OnPlaybackCommand(UINT id);
    // Question 2185 about an open, modified document: false when cancelled.
    bool SaveChangesFirst();
    void OnNew();
    void OnOpen();
    // True when the document was saved.
    bool OnSave(LONG saveAs);
    LONG LastError() const;
    UINT OpenFailureText() const;
    UINT WriteFailureText() const;
    void ReportSaveFailure();
    void RefreshStatus();
    void AppendTagTail();
    std::string StartName() const;

    CToolBar m_upperBar;
    CToolBar m_lowerBar;
    bool m_bPaused = false;
    bool m_bDocumentOpen = false;
    bool m_bSaveRequested = false;
    bool m_bModified = false;
    std::string m_strPath;
    CVRXLabel m_statusLabel;
    CVRXLabel m_editorLabel;
    CVRXTextProgressCtrl m_progress;
    Id3v1Tail m_tagTail;
};

void RegisterEditForm();
