// A framework application that raises message 2458 (no MP3 encoder) as the
// program does: registered with the persist flag and the forced answer OK.
// With "--tick" the box is answered with real keys: Tab to the check box,
// Space ticks it, Enter confirms. Prints "result N" with the box's answer.
#include "platform/win/StringTable.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXWinApp.h"
#include "vrx/VrxMessageBox.h"

#include <wx/checkbox.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMessageId = 2458;
constexpr UINT kType = 0x22000030;
constexpr const char* kCaption = "Melodara prueba";

// Answers the box once it is on screen; gives up after about ten seconds.
class KeyDriver : public wxTimer {
public:
    void Notify() override
    {
        if (++m_ticks > 100)
            return Stop();
        wxTopLevelWindow* box = ShownBox();
        if (!box)
            return;
        wxUIActionSimulator keys;
        if (m_step == 0) {
            box->Raise();
            keys.MouseMove(box->ClientToScreen(wxPoint(10, 10)));
        } else if (!dynamic_cast<wxCheckBox*>(wxWindow::FindFocus())) {
            keys.Char(WXK_TAB);
        } else if (!static_cast<wxCheckBox*>(wxWindow::FindFocus())->GetValue()) {
            keys.Char(' ');
        } else {
            keys.Char(WXK_RETURN);
            Stop();
        }
        ++m_step;
    }

private:
    static wxTopLevelWindow* ShownBox()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShownOnScreen() && static_cast<wxTopLevelWindow*>(w)->GetTitle() == kCaption)
                return static_cast<wxTopLevelWindow*>(w);
        return nullptr;
    }
    int m_ticks = 0;
    int m_step = 0;
};

class BoxApp : public CVRXWinApp {
public:
    BoxApp()
    {
        m_strCompany = "Varnholt Media";
        m_strProduct = "Melodara Box Runs";
        m_strAppTitle = kCaption;
        m_bUseDriveList = FALSE;
    }
    BOOL InitInstance() override
    {
        RegisterFrameworkImages();
        RegisterStringTable({{kMessageId, "No se ha encontrado ningún codificador MP3"}});
        CVrxMessageBox::RegisterAutoAnswer(m_MessageBoxAutoAnswers, kMessageId, kType, IDOK);
        KeyDriver driver;
        if (m_argv.size() > 1 && m_argv[1] == "--tick")
            driver.Start(100);
        int result = VrxDoMessageBox(LoadStringResource(kMessageId), kType, kMessageId);
        std::printf("result %d\n", result);
        std::fflush(stdout);
        return FALSE;
    }
};

BoxApp theApp;

} // namespace

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
