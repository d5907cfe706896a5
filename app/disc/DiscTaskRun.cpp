/*
 * Runs a disc form's task in a modeless progress dialog and words its outcome. Start replaces a
 * run still held, Stop ends the run but leaves the dialog object in place, and Finish reads the
 * final state and frees the dialog. RunOutcomeText turns that state into the form's status line.
 */
#include "app/disc/DiscTaskRun.h"

#include "app/Aurivo.h"
#include "platform/win/StringTable.h"

#include <algorithm>

namespace {

constexpr COLORREF kChartBackground = 0x000000;

std::string WithName(UINT id, const std::string& name)
{
    std::string text = LoadStringResource(id);
    // Just the first marker is filled; a text without one comes back unchanged.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name.empty() ? LoadStringResource(IDS_TASK_NAME) : name);
    return text;
}

} // namespace

bool DiscTaskRun::Start(CWnd* owner, VRX::Task* task, const std::string& title, const std::string& taskName,
                        CVRXTextProgressCtrl& ownerBar)
{
    Finish();
    m_dialog = std::make_unique<CVRXTaskProgressDialog>(owner, 28023);
    m_dialog->m_bSingleTask = true;
    m_dialog->m_bNoHeader = true;
    const CAurivoApp* app = GetAurivoApp();
    if (app && app->m_clrTitleText != kChartBackground)
        m_dialog->m_crChartGrid = app->m_clrTitleText;
    m_dialog->SetTitle(title);
    m_dialog->SetOwnerBar(&ownerBar);
    m_dialog->AddTask(task, 100, taskName, title);
    // On failure the dialog object stays held until the next Finish.
    if (!m_dialog->CreateModeless())
        return false;
    m_dialog->ShowWindow(SW_SHOW);
    return true;
}

void DiscTaskRun::Stop()
{
    if (m_dialog)
        m_dialog->Stop();
}

CVRXTaskProgressDialog::RunState DiscTaskRun::Finish()
{
    // Without a run the answer is Failed, so a second Finish does not repeat the first one's
    // state.
    if (!m_dialog)
        return CVRXTaskProgressDialog::Failed;
    // Read first, as the dialog is gone after the reset.
    const CVRXTaskProgressDialog::RunState state = m_dialog->GetRunState();
    if (m_dialog->IsWindow())
        m_dialog->DestroyWindow();
    m_dialog.reset();
    return state;
}

std::string WithoutAmpersands(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

std::string RunOutcomeText(CVRXTaskProgressDialog::RunState state, UINT doneId, UINT cancelledId,
                           const std::string& taskName)
{
    switch (state) {
    case CVRXTaskProgressDialog::Done:
        return LoadStringResource(doneId);
    case CVRXTaskProgressDialog::Cancelled:
        return WithName(cancelledId, taskName);
    default:
        return WithName(IDS_TASK_FAILED, taskName);
    }
}
