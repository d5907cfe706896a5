// The internet radio's task form (task 0, template 139): the current
// station's display, the volume and mute, record-this-title, the station
// list with its tool bar and favourites box, and the recording folder,
// schedule and filter. Its rules live in CRadioFormController; the form
// is the controller's view and the station players' owner.
#pragma once

#include "app/IRadioForm.h"
#include "app/radio/form/FavoriteComboButton.h"
#include "app/radio/RadioFilterList.h"
#include "app/radio/form/RadioFormController.h"
#include "app/radio/StationListCtrl.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXEditFileOrFolder.h"
#include "vrx/controls/VolumeCtrl.h"

#include <array>
#include <memory>

constexpr UINT IDR_RADIO_TOOLBAR = 1099;

// Registers the form's template, texts, tool bar and images and its task
// (once at start-up, before the main window is made).
void RegisterRadioForm();

class CRadioForm : public CIRadioForm, public IStationPlayerOwner, public IRadioFormView {
public:
    enum : UINT {
        IDC_STATUS_CAPTION = 1097, IDC_STATION = 1161, IDC_TITLE = 1163, IDC_INFO = 1256, IDC_MUTE = 1096,
        IDC_VOLUME = 1159, IDC_RECORD_TITLE = 1212, IDC_LIST_CAPTION = 1100, IDC_RECORD_CAPTION = 1101,
        IDC_MUSIC_FOLDER = 1103, IDC_SCHEDULE_TEXT = 1154, IDC_SCHEDULE = 1155, IDC_FILTER_TEXT = 1157,
        IDC_FILTER = 1158, IDC_MORE = 1165, IDC_FAVORITES_BOX = 1264, IDC_TOOLBAR = 1099,
        IDC_HIDDEN = 1018,
    };

    CRadioForm();
    ~CRadioForm() override;

    void OnInitialUpdate() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnUpdateCommand(CCmdUI& cmdUI) override;

    // The shell's entry points.
    int OnIdle() override;
    HRESULT OpenStationFile(const std::string& path) override;
    void ToggleRecording() override { m_controller.ToggleRecording(); }
    void OnStop() override { m_controller.Stop(); }
    CDSLibHttpRadio2* GetVisualizationSource() override;

    // IStationPlayerOwner
    HWND GetStreamEventWindow() const override { return m_hWnd; }
    std::string GetMusicFolder() const override { return m_controller.musicFolder; }
    std::string GetPathPattern() override;
    const RadioFilterList& GetTrackFilter() const override { return *m_filter; }
    CStationList& GetStationList() override { return m_list.GetStationList(); }
    void AddRunningRecording(StationPlayer* player) override { m_controller.AddRunning(player); }
    void ShowErrorMessage(UINT stringId) override;

    // IRadioFormView
    void ShowStation(const std::string& text) override;
    void ShowTitle(const std::string& text) override;
    void ShowInfo(const std::string& text) override;
    void EnableTitleButton(bool enable) override;
    void ShowTitleRecording(bool on) override;
    int GetRadioState() const override;
    void SetRadioState(int state) override;
    void SetCloseQuestion(const std::string& text) override;
    void SetTrayRecording(bool recording) override;
    void ShowTrayTip(const std::string& tip, const std::string& windowTitle) override;
    void SetTimer(UINT id, UINT milliseconds) override { CWnd::SetTimer(id, milliseconds); }
    void KillTimer(UINT id) override { CWnd::KillTimer(id); }
    bool AskCancelRecording() override;
    void Tell(const std::string& text) override;
    void LetMessagesThrough() override;

    CStationListCtrl& GetList() { return m_list; }
    CToolBar& GetToolBar() { return m_toolBar; }
    CRadioFormController& GetController() { return m_controller; }
    CFavoriteComboButton& GetFavorites() { return m_favorites; }

    // Runs one command of the tool bar, menu or keys; false when unknown.
    bool OnCommand(UINT id);
    // The list's key table; true when the key was taken.
    bool OnListKey(UINT key);

private:
    void SetStationFont();
    void FillFavorites();
    void SelectFavorite(DWORD mask);
    void UpdateCommands();
    void Import();
    void Export(bool selection);
    void AddByUrl();
    void OrganizeFavorites(bool newGroup);
    void RemoveFromFavorites();
    void ChangeSchedule();
    void ChangeFilter();
    void ToggleMute();
    void SetMuteImage(UINT imageId);
    void MoveAndPlay(int step);
    void ShowCurrentStation();
    void DownloadGenres();
    void OnMusicFolderTyped();
    void ShowMusicFolder();

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<RadioFilterList> m_filter;
    CStationListCtrl m_list;
    CRadioFormController m_controller;
    CToolBar m_toolBar;
    CFavoriteComboButton m_favorites;
    CVolumeCtrl m_volume;
    CVRXEditFileOrFolder m_folderEdit;
    std::array<CVRXLabel, 3> m_sections;
    CVRXSkinButton m_recordTitle, m_mute, m_schedule, m_filterButton, m_more, m_stationButton;
    CFont m_stationFont;
};
