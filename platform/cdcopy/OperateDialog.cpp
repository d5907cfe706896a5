// The operate window on wxWidgets: the one file of the view module.
#include "platform/cdcopy/OperateView.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

const char* const kCancel = "Cancelar";
const char* const kClose = "Cerrar";
// How often the window shows the procedure's progress and looks whether it ended.
constexpr int kTickMs = 20;

struct Dialog : wxDialog {
    Dialog() : wxDialog(nullptr, wxID_ANY, "Copiar Audio CD", wxDefaultPosition, wxDefaultSize, wxCAPTION)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        title = new wxStaticText(this, wxID_ANY, "");
        title->SetFont(title->GetFont().Bold());
        gauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxSize(420, -1));
        status = new wxStaticText(this, wxID_ANY, "");
        button = new wxButton(this, wxID_CANCEL, wxString::FromUTF8(kCancel));
        sizer->Add(title, 0, wxALL, 12);
        sizer->Add(gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 12);
        sizer->Add(status, 0, wxALL | wxEXPAND, 12);
        sizer->Add(button, 0, wxALL | wxALIGN_RIGHT, 12);
        SetSizerAndFit(sizer);
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Press(); });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Press(); });
    }
    void Press()
    {
        if (!running)
            Hide();
        else if (job)
            job->cancel = true;
    }
    void SetCaption(bool close) { button->SetLabel(wxString::FromUTF8(close ? kClose : kCancel)); }

    wxStaticText* title;
    wxGauge* gauge;
    wxStaticText* status;
    wxButton* button;
    OperateWindow::Job* job = nullptr;
    bool running = false;
    bool closeCaption = false;
};

// The program's other windows take no input while a procedure runs: their
// contents are disabled, not the windows themselves, so that their close
// buttons still reach the program (which cancels the procedure through
// this window's close, then ends). Contents are enabled again as they were.
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(wxWindow* skip)
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (top != skip && top->IsShown())
                for (wxWindow* child : top->GetChildren())
                    if (!child->IsTopLevel() && child->IsThisEnabled()) {
                        child->Disable();
                        m_disabled.emplace_back(child);
                    }
    }
    ~OtherWindowsDisabled()
    {
        for (wxWeakRef<wxWindow>& child : m_disabled)
            if (child)
                child->Enable();
    }
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

private:
    std::vector<wxWeakRef<wxWindow>> m_disabled;
};

class DialogView : public OperateView {
public:
    bool Run(const std::string& title, const OperateWindow::Procedure& procedure, OperateWindow::Job& job,
             std::string& error) override
    {
        if (!m_dialog)
            m_dialog = std::make_unique<Dialog>();
        Dialog& w = *m_dialog;
        w.title->SetLabel(wxString::FromUTF8(title));
        w.status->SetLabel("");
        w.gauge->SetValue(0);
        w.job = &job;
        w.running = true;
        w.closeCaption = false;
        w.SetCaption(false);
        w.Fit();
        w.CentreOnScreen();
        w.Show();
        bool ok = false;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            ok = procedure(job, error);
            done = true;
        });
        RunUntil(done, job);
        worker.join();
        w.gauge->SetValue(ok ? 1000 : w.gauge->GetValue());
        w.running = false;
        w.job = nullptr;
        return ok;
    }
    void ShowStatus(const std::string& status) override
    {
        if (!m_dialog)
            return;
        m_dialog->status->SetLabel(wxString::FromUTF8(status));
        m_dialog->Fit();
    }
    void ToggleCancelClose() override
    {
        if (!m_dialog)
            return;
        m_dialog->closeCaption = !m_dialog->closeCaption;
        m_dialog->SetCaption(m_dialog->closeCaption);
    }
    void BringToTop() override
    {
        if (m_dialog)
            m_dialog->Raise();
    }

private:
    // A loop of its own keeps every event going, also when the procedure was
    // started from inside a yield (where another yield would do nothing).
    void RunUntil(const std::atomic<bool>& done, const OperateWindow::Job& job)
    {
        Dialog& w = *m_dialog;
        OtherWindowsDisabled others(&w);
        wxGUIEventLoop loop;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            w.gauge->SetValue(int(job.percent * 10));
            if (done)
                loop.Exit();
        });
        timer.Start(kTickMs);
        loop.Run();
    }

    // Deleted at once, not at the next idle time: the module that holds the
    // window's code is unloaded right after.
    std::unique_ptr<Dialog> m_dialog;
};

} // namespace

extern "C" __attribute__((visibility("default"))) OperateView* MakeOperateView()
{
    return wxTheApp ? new DialogView : nullptr;
}
