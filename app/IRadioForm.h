// What the shell uses of the internet radio form (task 0, template 139):
// its entry points and the process-wide pointer that is set while it
// exists. The radio module derives the form from this class.
#pragma once

#include "app/RivoFormView.h"

#include <string>

class CDSLibHttpRadio2;

constexpr UINT IDD_IRADIO_FORM = 139;

class CIRadioForm : public CRivoFormView {
public:
    CIRadioForm();
    ~CIRadioForm() override;

    // The radio's settings record (app/radio/RadioSettings.h).
    class CSettings;

    // The form while it exists, else null.
    static CIRadioForm* GetInstance();

    // Saves the station list when it has changed: the save's result, 1
    // when there is nothing to save.
    virtual int OnIdle() = 0;
    // Imports a ".pls", ".m3u" or ".asx" file into the station list and
    // plays its first station; E_FAIL when the import fails.
    virtual HRESULT OpenStationFile(const std::string& path) = 0;
    // Starts or stops recording the current title when the stream allows.
    virtual void ToggleRecording() = 0;
    // Stops the current station and clears its display.
    virtual void OnStop() = 0;
    // The HTTP radio object the visualisation shows, or null.
    virtual CDSLibHttpRadio2* GetVisualizationSource() = 0;

protected:
    // Tells the visualisation under the task pane that a station may have
    // begun to play (its stream's events come before its sound).
    static void WakeVisualization();
};
