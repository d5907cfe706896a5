// The audio file converter (task 4): a list of source files, built by the
// browse-for-files dialog, the tool bar or a drop, converted one after the other on the
// UI thread into MP2, MP3, Ogg Vorbis, WAV or WMA through the audio-file
// component, the window pumped between blocks so that the start button
// stops the run. A result gets the source's tags; an MP3 result also the
// source's ID3v1 tag appended. A run that could not convert some files
// ends by saying which and why.
#pragma once

#include "app/AudioFileFailure.h"
#include "app/RivoFormView.h"
#include "app/audio/ConvertFileEntry.h"
#include "app/audio/ConvertFormTables.h"
#include "platform/audiofile/AudioFilePtr.h"
#include "platform/ui/ToolBar.h"
#include "vrx/VRXLabel.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXButton.h"
#include "vrx/controls/VRXEditFileOrFolder.h"
#include "vrx/controls/VRXFileDropTarget.h"
#include "vrx/controls/VrxListDragOut.h"
#include "vrx/controls/VRXTextProgressCtrl.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CConvertForm : public CRivoFormView {
public:
    enum : UINT {
        IDD = 138,
        IDC_SOURCES_LABEL = 1084, IDC_LIST = 1085, IDC_DELETE_SOURCES = 1089, IDC_CONVERT = 1104,
        IDC_DESTINATION_LABEL = 1105, IDC_DESTINATION = 1106, IDC_SAVE_IN_SOURCE = 1107, IDC_MP3 = 1108,
        IDC_FORMAT_LABEL = 1110, IDC_MP2 = 1112, IDC_OGG = 1114, IDC_WAV = 1116, IDC_WMA = 1118,
        IDC_CHANNELS = 1075, IDC_RATE = 1064, IDC_BIT_RATE = 1066, IDC_MINIMUM = 1069, IDC_MAXIMUM = 1073,
        IDC_CHANNELS_LABEL = 1124, IDC_RATE_LABEL = 1120, IDC_BIT_RATE_LABEL = 1122, IDC_MINIMUM_LABEL = 1126,
        IDC_MAXIMUM_LABEL = 1128, IDC_PROGRESS = 1138, IDC_TOOLBAR_PLACE = 1139,
        IDC_QUALITY_LABEL = 1130, IDC_QUALITY = 1132, IDC_QUALITY_SPIN = 1134,
        ID_ADD_FILES = 32813, ID_REMOVE_FILES = 32814, ID_MOVE_UP = 32815, ID_MOVE_DOWN = 32816,
        WM_FILES_DROPPED = WM_USER + 5,
    };
    // What a drop without audio files and a start without files say.
    enum : UINT { IDS_NO_AUDIO_IN_FOLDER = 2478, IDS_NOTHING_TO_CONVERT = 2479 };
    // The channel modes, the profile's label, the questions and refusals of a run.
    enum : UINT {
        IDS_ASK_REMOVE_PARTIAL = 2000, IDS_MONO = 2019, IDS_STEREO = 2020, IDS_JOINT_STEREO = 2021,
        IDS_PROFILE = 2050, IDS_NO_CODEC = 2460, IDS_FORMAT_NOT_SUPPORTED = 2461,
    };
    // The list's images.
    enum : int { kImageWaiting = 0, kImageConverted = 1, kImageFailed = 2 };

    // The values the controls show, kept between format switches.
    struct Values {
        int format = 1;
        int wmaProfile = 1;
        int channelMode = 2;
        int sampleRate = 44100;
        int bitRate = 192;
        int minimum = 0;
        int maximum = 0;
        int quality = 0; // 0 to 100; used by no conversion
        bool deleteSources = false;
        bool saveInSource = false;
        std::string destination;
    };

    CConvertForm();
    ~CConvertForm() override;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnUpdateCommand(CCmdUI& cmdUI) override;

    void AddFile(const std::string& path);
    void FillList();
    void RemoveSelected();
    void Move(int direction);
    // Converts every entry (or stops the running conversion).
    void Run();

    const std::vector<ConvertFileEntry>& Entries() const { return m_entries; }
    const Values& GetValues() const { return m_values; }
    CVRXFileDropTarget* DropTarget() const { return m_dropTarget.get(); }
    CToolBar& ToolBar() { return m_toolBar; }
    bool IsDraggingRows() const { return m_dragOut.IsDragging(); }
    int RowImage(int row) const;

protected:
    // Message boxes (tests answer them).
    virtual int Ask(UINT stringId, UINT type);
    virtual int Tell(const std::string& text, UINT type);

private:
    void SetUpList();
    void FillCombos();
    void SwitchFormat(int format, bool readFirst);
    void ReadControls();
    void WriteControls();
    bool ConfigureWriter();
    void SetRunning(bool running);
    void ConvertEntry(std::size_t index);
    // 0 when converted, else the string id of the reason.
    unsigned ConvertOneFile(const ConvertFileEntry& entry, const std::string& destination);
    // A file the run's cancel cut short: kept or dropped.
    void EndCancelledFile(const ConvertFileEntry& entry, const std::string& destination);
    void CarryTags();
    unsigned CopyBlocks();
    void ReadTagsInto(ConvertFileEntry& entry);
    void ShowProgress(int percent);
    void SetRowImage(int row, int image);
    std::vector<int> SelectedRows() const;
    void SelectOnly(int row);
    void OnAddFilesCommand();
    void OnFilesDropped();
    void OnSaveInSourceClicked();
    void OnDestinationChanged();
    void OnQualityChanged();
    void OnListNotify(const NMHDR& header);
    void ShowContextMenu();
    bool OnCommand(UINT id, UINT code);
    void Describe(ConvertFileEntry& entry);

    Values m_values;
    CToolBar m_toolBar;
    std::array<CVRXButton, 7> m_buttons;
    CVRXSkinButton m_convert;
    CAudioFilePtr m_writer;
    CAudioFilePtr m_reader;
    std::array<CVRXLabel, 3> m_sections;
    CVRXEditFileOrFolder m_destinationEdit;
    CVRXTextProgressCtrl m_progress;
    std::unique_ptr<CVRXFileDropTarget> m_dropTarget;
    CVrxListDragOut m_dragOut;
    std::string m_filterText;
    std::string m_channelLabel;
    std::string m_profileLabel;
    std::vector<ConvertFileEntry> m_entries;
    std::vector<int> m_rowImages;
    std::vector<AudioFileFailure> m_failures;
    bool m_cancel = false;
    // The cancel came from the program's end.
    bool m_ending = false;
    bool m_noCodecShown = false;
    bool m_ready = false;
};

void RegisterConvertForm();
