/*
 * Holds the one process-wide pointer to the radio form and passes wake requests on to the
 * visualisation.
 */
#include "app/IRadioForm.h"

#include "app/TasksPaneView.h"
#include "app/WndVisu.h"

namespace {

CIRadioForm* g_radioForm = nullptr;

} // namespace

CIRadioForm::CIRadioForm() : CRivoFormView(IDD_IRADIO_FORM)
{
    g_radioForm = this;
}

CIRadioForm::~CIRadioForm()
{
    // A form built later may have taken the pointer over.
    if (g_radioForm == this)
        g_radioForm = nullptr;
}

CIRadioForm* CIRadioForm::GetInstance()
{
    return g_radioForm;
}

void CIRadioForm::WakeVisualization()
{
    CTasksPaneView* view = CTasksPaneView::GetInstance();
    if (CWndVisu* visualization = view ? view->GetVisualization() : nullptr)
        visualization->Wake();
}
