#include "platform/cdcopy/OperateWindow.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const char* const kCancel = "Cancelar";
const char* const kClose = "Cerrar";

}  // namespace

struct OperateWindow::Window : wxDialog {
    Window() : wxDialog(nullptr, wxID_ANY, "Copiar Audio CD", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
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
    void Press() {
        if (!running) Hide();
        else if (job) job->cancel = true;
    }
    void SetCaption(bool close) { button->SetLabel(wxString::FromUTF8(close ? kClose : kCancel)); }

    wxStaticText* title;
    wxGauge* gauge;
    wxStaticText* status;
    wxButton* button;
    Job* job = nullptr;
    bool running = false;
    bool closeCaption = false;
};

OperateWindow::OperateWindow() = default;

// Deleted at once, not at the next idle time: the module that holds the
// window's code may be unloaded right after.
OperateWindow::~OperateWindow() = default;

bool OperateWindow::Run(const std::string& title, const Procedure& procedure) {
    Job job;
    std::string error;
    bool ok = false;
    if (!wxTheApp) {
        ok = procedure(job, error);
    } else {
        if (!m_window) m_window = std::make_unique<Window>();
        Window& w = *m_window;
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
        std::atomic<bool> done{false};
        std::thread worker([&] {
            ok = procedure(job, error);
            done = true;
        });
        while (!done) {
            w.gauge->SetValue(int(job.percent * 10));
            wxSafeYield(&w, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        worker.join();
        w.gauge->SetValue(ok ? 1000 : w.gauge->GetValue());
        w.running = false;
        w.job = nullptr;
    }
    m_status = ok ? "Completado" : job.cancel ? "Cancelado" : "Error: " + error;
    if (m_window) {
        m_window->status->SetLabel(wxString::FromUTF8(m_status));
        m_window->Fit();
    }
    else if (!ok) std::fprintf(stderr, "mxparser: %s: %s\n", title.c_str(), m_status.c_str());
    return ok;
}

void OperateWindow::ToggleCancelClose() {
    if (!m_window) return;
    m_window->closeCaption = !m_window->closeCaption;
    m_window->SetCaption(m_window->closeCaption);
}

void OperateWindow::BringToTop() {
    if (m_window) m_window->Raise();
}

std::string OperateWindow::Status() const { return m_status; }
