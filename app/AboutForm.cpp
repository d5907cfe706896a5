/*
 * Builds the about form from one dialog template whose blocks partly share the same space, and
 * lets a branding number decide which of them stay visible. OnInitialUpdate takes that number from
 * the application object and hands it to the text, block and logo steps, then styles the labels.
 * The captions of the link buttons double as the addresses to open: the text step writes them, and
 * a later click on the button or on the logo beside it reads them back. The version text is not
 * part of this set-up; it is filled when the form receives its show message.
 */
#include "app/AboutForm.h"

#include "app/Aurivo.h"
#include "app/AurivoAbout.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "platform/win/ShellOpen.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXWndTools.h"
#include "vrx/controls/VRXControlResources.h"
#include "vrx/controls/VrxAboutDialog.h"
#include "vrx/controls/VrxAboutLogos.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr const char* kPartnerCopyright = "© 2026 Varnholt Media. Distribuido por sus socios autorizados.";

// Gives a control's rectangle in the parent's client coordinates, so that two controls can be
// compared and moved. A missing control gives an all-zero rectangle.
RECT ChildRect(const CWnd* parent, UINT id)
{
    RECT r{};
    if (CWnd* child = parent->GetDlgItem(static_cast<int>(id))) {
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
    }
    return r;
}

void RegisterAboutFormResources()
{
    RegisterControlResources();
    RegisterGeneratedImage(CAboutForm::IDB_ABOUT_LOGO, RT_BITMAP_NAME, &DrawProductLogo);
    using F = CAboutForm;
    // SS_NOTIFY makes the logos report clicks through WM_COMMAND. A static's click code has the
    // same value as BN_CLICKED, 0, so the one test in OnWndMsg serves buttons and logos alike.
    constexpr DWORD link = BS_PUSHBUTTON | BS_LEFT | WS_TABSTOP, logo = SS_BITMAP | SS_NOTIFY;
    // The support contacts and the developer block overlap: IDC_SUPPORT_SECTION and IDC_DEVELOPER
    // both start at y 96, and SetUpBlocks hides one group or the other. A control added to either
    // block needs its id in the matching Hide list, or it shows through the other block.
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Información", SS_LEFT, 143, 6, 139, 14},
            {F::IDC_LOGO_PRODUCT, "Static", "", logo, 15, 24, 75, 28},
            {F::IDC_COPYRIGHT, "Static", "", SS_LEFT, 106, 26, 177, 20},
            {F::IDC_LINK_PRODUCT, "Button", "", link, 106, 44, 151, 12},
            {F::IDC_LEGAL, "Static",
             "Advertencia: este programa está protegido por las leyes de derechos de autor y por tratados "
             "internacionales. Su reproducción o distribución no autorizadas, totales o parciales, pueden ser "
             "perseguidas conforme a la ley.",
             SS_LEFT, 15, 62, 267, 28},
            {F::IDC_SUPPORT_SECTION, "Static", "Información de soporte", SS_LEFT, 8, 96, 275, 14},
            {F::IDC_PHONE, "Static", "Teléfono: +34 900 000 000", SS_LEFT, 15, 112, 188, 12},
            {F::IDC_MAIL, "Static", "Correo: soporte@melodara.example", SS_LEFT, 15, 124, 188, 12},
            {F::IDC_HOURS, "Static", "Horario: de lunes a viernes, de 9:00 a 18:00", SS_LEFT, 15, 135, 188, 12},
            {F::IDC_DEVELOPER, "Static", "Partes de este programa han sido desarrolladas por Varnholt Media.",
             SS_LEFT, 15, 96, 267, 12},
            {F::IDC_LOGO_SECOND, "Static", "", logo, 15, 109, 75, 28},
            {F::IDC_MORE_INFO, "Static", "Puede encontrar información adicional aquí:", SS_LEFT, 15, 143, 267, 12},
            {F::IDC_LINK_SUPPORT, "Button", "", link, 15, 154, 151, 12},
            {F::IDC_LINK_DEVELOPER, "Button", "", link, 15, 166, 151, 12},
            {F::IDC_PRODUCT_SECTION, "Static", "Información del producto", SS_LEFT, 8, 185, 275, 14},
            {F::IDC_VERSION_LABEL, "Static", "Versión:", SS_LEFT, 15, 202, 45, 12},
            {F::IDC_VERSION, "Static", "", SS_LEFT, 64, 202, 113, 12},
        }});
}

} // namespace

CAboutForm::CAboutForm() : CRivoFormView(IDD)
{
}

void CAboutForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    SetDlgItemText(IDC_FORM_TITLE, LoadStringResource(IDS_ABOUT_TITLE).c_str());
    const CAurivoApp* app = GetAurivoApp();
    // Without the application object the branding is 0, which the steps below treat like any value
    // other than 1 and 2: the developer block shows and the support contacts are hidden.
    const DWORD branding = app ? app->m_nAboutInfo : 0;
    SetUpLinkButton(m_links[0], IDC_LINK_SUPPORT, this);
    SetUpLinkButton(m_links[1], IDC_LINK_DEVELOPER, this);
    SetUpLinkButton(m_links[2], IDC_LINK_PRODUCT, this);
    SetUpTexts(branding);
    SetUpBlocks(branding);
    SetUpLogos(branding);
    SetUpLabels();
    std::vector<double> none;
    for (UINT id : {IDC_LEGAL, IDC_DEVELOPER, IDC_MORE_INFO, IDC_SUPPORT_SECTION})
        BindCtlGeometry(static_cast<int>(id), "CX", none);
}

// Ids that have no control are passed over.
void CAboutForm::Hide(std::initializer_list<UINT> ids)
{
    for (UINT id : ids)
        if (CWnd* child = GetDlgItem(static_cast<int>(id)))
            child->ShowWindow(SW_HIDE);
}

void CAboutForm::SetUpTexts(DWORD branding)
{
    // With branding 2 the product link carries the maker's site. The developer link gets no text
    // here because SetUpLogos hides that button.
    if (branding == 2) {
        SetDlgItemText(IDC_LINK_PRODUCT, LoadStringResource(IDS_MAKER_SITE).c_str());
        SetDlgItemText(IDC_COPYRIGHT, kPartnerCopyright);
    } else {
        SetDlgItemText(IDC_LINK_PRODUCT, LoadStringResource(IDS_ABOUT_SITE).c_str());
        SetDlgItemText(IDC_LINK_DEVELOPER, LoadStringResource(IDS_MAKER_SITE).c_str());
        SetDlgItemText(IDC_COPYRIGHT, LoadStringResource(IDS_ABOUT_COPYRIGHT).c_str());
    }
    SetDlgItemText(IDC_LINK_SUPPORT, LoadStringResource(IDS_SUPPORT_SITE).c_str());
}

void CAboutForm::SetUpBlocks(DWORD branding)
{
    // Branding 2 leaves through here too; SetUpLogos then takes the developer credit away for it.
    if (branding != 1) {
        Hide({IDC_SUPPORT_SECTION, IDC_PHONE, IDC_MAIL, IDC_HOURS});
        return;
    }
    Hide({IDC_DEVELOPER, IDC_MORE_INFO, IDC_LOGO_SECOND, IDC_LINK_DEVELOPER, IDC_LINK_SUPPORT});
    // The product block follows 10 pixels under the support contacts.
    const RECT hours = ChildRect(this, IDC_HOURS), product = ChildRect(this, IDC_PRODUCT_SECTION);
    // The shift is negative when the product block has to move up. With the hours line ending at
    // 240 and the product block starting at 300 it is 240 - 300 + 10 = -50, which brings the
    // block's top to 250.
    ShiftChildCtrls(this, static_cast<int>(hours.bottom - product.top + 10), hours.bottom, false, false);
}

void CAboutForm::SetUpLogos(DWORD branding)
{
    m_logos[0].SubclassDlgItem(IDC_LOGO_PRODUCT, this);
    m_logos[1].SubclassDlgItem(IDC_LOGO_SECOND, this);
    // Branding 2 swaps the two pictures, so the maker's logo stands beside the link to which
    // SetUpTexts gave the maker's site. GetLogoId answers from this choice.
    m_logoIds = branding == 2 ? std::array<UINT, 2>{CVrxAboutDialog::IDB_DEVELOPER_LOGO, IDB_ABOUT_LOGO}
                              : std::array<UINT, 2>{IDB_ABOUT_LOGO, CVrxAboutDialog::IDB_DEVELOPER_LOGO};
    for (std::size_t i = 0; i < m_logos.size(); ++i) {
        m_logos[i].m_bAutoSize = true;
        m_logos[i].m_bTransparent = true;
        m_logos[i].m_crTransparent = kMagenta;
        m_logos[i].SetBitmap(m_logoIds[i]);
    }
    // Partner branding drops the developer credit but keeps the line that leads to the support
    // link. Unlike Hide, the two SW_SHOW calls use the controls without a null check, so both ids
    // must stay in the template.
    if (branding == 2) {
        Hide({IDC_DEVELOPER, IDC_LOGO_SECOND, IDC_LINK_DEVELOPER});
        GetDlgItem(IDC_MORE_INFO)->ShowWindow(SW_SHOW);
        GetDlgItem(IDC_LINK_SUPPORT)->ShowWindow(SW_SHOW);
    }
    // Without a support address there is nothing to point at.
    if (LoadStringResource(IDS_SUPPORT_SITE).empty())
        Hide({IDC_LINK_SUPPORT, IDC_MORE_INFO});
}

// Places in m_labels are fixed: 0 and 1 are the section headings, 2 to 4 the contact lines, 5 the
// version caption.
void CAboutForm::SetUpLabels()
{
    const CAurivoApp* app = GetAurivoApp();
    const COLORREF header = app ? app->m_clrHeadingText : 0;
    SetUpSectionLabel(m_labels[0], IDC_SUPPORT_SECTION, this, 0);
    SetUpSectionLabel(m_labels[1], IDC_PRODUCT_SECTION, this, 0);
    // The second number is the id of the line's picture. 0 stands for none, so the hours line gets
    // neither picture nor indent.
    const std::pair<UINT, UINT> plain[] = {{IDC_PHONE, 224}, {IDC_MAIL, 226}, {IDC_HOURS, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        CVRXLabel& label = m_labels[2 + i];
        if (!label.SubclassDlgItem(plain[i].first, this))
            continue;
        label.SetNoBackground(true, false)
            .SetTextColors(header, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), false);
        if (plain[i].second) {
            label.SetIndent(2, false);
            label.SetPngImage(plain[i].second);
        }
    }
    if (m_labels[5].SubclassDlgItem(IDC_VERSION_LABEL, this))
        m_labels[5].SetNoBackground(true, false).SetPngImage(223);
}

// The caption is itself the target, so changing a link's text changes what it opens. An empty
// caption opens nothing.
void CAboutForm::OpenCaptionOf(UINT id)
{
    const std::string target = GetDlgItemText(static_cast<int>(id));
    if (!target.empty())
        ShellOpen(target);
}

BOOL CAboutForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The base class handles the message first and its answer is passed on unchanged. Copying the
    // version here means that a form shown again picks up the application's current value.
    if (message == WM_SHOWWINDOW) {
        const BOOL handled = CRivoFormView::OnWndMsg(message, wParam, lParam, result);
        if (const CAurivoApp* app = GetAurivoApp())
            SetDlgItemText(IDC_VERSION, app->m_strVersionNo.c_str());
        return handled;
    }
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        const UINT id = LOWORD(static_cast<DWORD>(wParam));
        // A logo click is turned into a click on its link: IDC_LOGO_SECOND, for example, becomes
        // IDC_LINK_DEVELOPER. Other ids keep their value and, unless they are links themselves, go
        // on to the base class.
        const UINT source = id == IDC_LOGO_PRODUCT ? IDC_LINK_PRODUCT : id == IDC_LOGO_SECOND ? IDC_LINK_DEVELOPER : id;
        if (source == IDC_LINK_SUPPORT || source == IDC_LINK_DEVELOPER || source == IDC_LINK_PRODUCT) {
            OpenCaptionOf(source);
            *result = 0;
            return TRUE;
        }
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

void RegisterAboutForm()
{
    RegisterAboutFormResources();
    RegisterTaskForm(TASK_ABOUT, [] { return std::make_unique<CAboutForm>(); });
}
