// The audio CD copy form (task 3): a source drive, a target burner and the
// image file between them. Start loads the copy engine, matches its devices
// to the program's drives and runs the copy job: the source read into the
// image, then the image written to the target; the engine's own window shows
// the progress.
#pragma once

#include "app/RivoFormView.h"
#include "app/disc/CopyDriveEntries.h"
#include "app/disc/CopyEngineModule.h"
#include "app/disc/CopyJob.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXDriveComboBox.h"
#include "vrx/controls/VRXEditFileOrFolder.h"
#include "vrx/controls/VRXTaskProgressDialog.h"

#include <array>
#include <string>

class CCDCopyForm : public CRivoFormView {
public:
    enum : UINT {
        IDD = 134,
        IDC_SOURCE = 1109, IDC_REFRESH = 1111, IDC_TARGET = 1113, IDC_SPEED = 1115, IDC_BY_IMAGE = 1129,
        IDC_IMAGE = 1131, IDC_BACKUP_SECTION = 1135, IDC_VOLUME = 1136, IDC_SOURCE_LABEL = 1335,
        IDC_PLAYER_LABEL = 1332, IDC_VOLUME_LABEL = 1333, IDC_TARGET_SECTION = 1336, IDC_WRITER_LABEL = 1334,
        IDC_IMAGE_LABEL = 1337, IDC_START = 1018, IDC_NO_DRIVES = 1338,
    };

    CCDCopyForm();

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The image path of a new form: "CDCopy" "Image", else a file in the
    // per-user data folder.
    static std::string DefaultImagePath();
    const std::string& ImagePath() const { return m_strImage; }
    int GetOperationCount() const { return m_nOperations; }
    // Why no copy can start for these drive counts; empty when one can.
    static std::string NoDrivesNote(int sources, int targets);
    // The dialog of an erase under way (null when none).
    CVRXTaskProgressDialog* EraseDialog() const { return m_pEraseDialog; }

private:
    void ExchangeData();
    void ReadVolumeLabel();
    void ShowDriveNote();
    void OnStart();
    void EnableJobControls(bool enable);
    bool LoadEngine();
    CopyJob::Erased EraseTarget(CopyDevice& device, Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait);

    CVRXDriveComboBox m_source;
    CVRXDriveComboBox m_target;
    CVRXEditFileOrFolder m_image{FALSE, 0};
    std::array<CVRXLabel, 2> m_sections;
    CVRXSkinButton m_start;
    std::string m_strImage;
    CopyDriveEntries m_entries;
    CopyEngineModule m_engine;
    int m_nOperations = 0;
    CVRXTaskProgressDialog* m_pEraseDialog = nullptr;
};

void RegisterCDCopyForm();
