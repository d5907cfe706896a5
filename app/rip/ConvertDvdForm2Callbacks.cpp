/*
 * Relays the engine's four callbacks from its worker to the form's handlers. Start, errors and the
 * end hold the worker until the form has answered or the wait is released, while progress is only
 * queued. The context pointer is the form that registered the callbacks.
 */
#include "app/rip/ConvertDvdForm2.h"

#include "platform/ui/UiDispatcher.h"
#include "vrx/discdevice/UiQuestion.h"

#include <memory>

// The engine calls these on its worker thread; each reaches the form on the
// UI thread, and none once the run was abandoned.

int CConvertDvdForm2::StartCallback(int, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    const std::shared_ptr<VRX::RunControl> run = form->m_run;
    ui::Send([form, run] {
        if (!run->abandoned)
            form->OnRunStarted();
    }, &run->abandoned);
    return 0;
}

int CConvertDvdForm2::ProgressCallback(DvdAudioProgress progress, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    const std::shared_ptr<VRX::RunControl> run = form->m_run;
    // The queued call holds its own reference to the run, and tests the flag before it touches the
    // form, which may be gone by then.
    ui::Post([form, run, progress] {
        if (!run->abandoned && form->m_running)
            form->OnProgress(progress);
    });
    return 0;
}

int CConvertDvdForm2::ErrorCallback(DvdAudioError error, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    const int answer = Dravix::AskOnUiThread([form, error] { return form->OnError(error); }, &form->m_questions);
    // No and Cancel become -1, other answers 0.
    return answer == IDNO || answer == IDCANCEL ? -1 : 0;
}

int CConvertDvdForm2::EndCallback(int result, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    Dravix::AskOnUiThread([form, result] {
        form->OnRunEnded(result);
        return IDOK;
    }, &form->m_questions);
    return result;
}
