/*
 * Shows message boxes as a resizeable dialog with up to six skinned buttons, an optional check box
 * and an optional link. AfxMessageBox and VrxDoMessageBox lead to Show on the UI thread, which
 * first looks for a remembered answer and returns it without opening a dialog. Otherwise Show
 * settles the kind of box, and OnInitDialog creates the buttons, measures the text and sizes the
 * box around it. Press ends the dialog and, when the check box is ticked, stores the answer in the
 * application's list. That list must be filled with RegisterAutoAnswer beforehand, as answers to
 * unregistered messages are not kept.
 */
#include "vrx/VrxMessageBox.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/TitleBar.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WindowDC.h"
#include "platform/ui/WindowIcon.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWinApp.h"
#include "vrx/VRXWndTools.h"
#include "vrx/VrxBmpCaptionMgr.h"

#include <algorithm>
#include <mutex>

namespace {

// The profile section of the stored answers; each key is a message id written in decimal.
constexpr const char* kSection = "MessageBoxes";

// The comma expression registers the strings while static objects are initialised and then yields
// true; the constant exists for that side effect.
const bool kStrings = (RegisterStringTable({
                           {30185, "&Cancelar"},
                           {30186, "&Omitir"},
                           {30187, "&Reintentar"},
                           {30188, "&Anular"},
                           {30189, "&Ayuda"},
                           {30190, "&Sí"},
                           {30191, "&No"},
                           {30192, "&Continuar"},
                           {30193, "No volver a preguntar"},
                           {30194, "No volver a mostrar"},
                           {30195, "Sí a &todo"},
                           {30196, "No a t&odo"},
                           {30300, "&Aceptar"},
                           {30301, "&Volver a intentar"},
                           {30303, "[Preguntar siempre]"},
                       }),
                       true);

// Shared by the boxes of the whole program. The mutex is needed because captions may be set on one
// thread while Show copies them on another.
struct CustomCaptions {
    std::mutex mutex;
    std::array<std::string, 6> captions;
};

// Created on first use, so a call from another unit's static initialisation finds it ready.
CustomCaptions& customCaptions()
{
    static CustomCaptions shared;
    return shared;
}

// The initialiser of the static runs once, so later boxes reuse the template. It holds six buttons
// with consecutive ids, which the code relies on when it turns an index into an id and back;
// SetUpButtons removes the surplus ones. The texts are placeholders that are replaced before the
// box shows.
void RegisterTemplate()
{
    static const bool registered = [] {
        constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
        RegisterDialogTemplate(DialogTemplate{
            IDD_VRX_MESSAGEBOX, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 360, 93, "VRXMessageBox",
            {{IDC_VRXMB_BUTTON1, "Button", "__Btn1", push, 7, 72, 50, 14},
             {IDC_VRXMB_BUTTON1 + 1, "Button", "__Btn2", push, 66, 72, 50, 14},
             {IDC_VRXMB_BUTTON1 + 2, "Button", "__Btn3", push, 125, 72, 50, 14},
             {IDC_VRXMB_BUTTON1 + 3, "Button", "__Btn4", push, 184, 72, 50, 14},
             {IDC_VRXMB_BUTTON1 + 4, "Button", "__Btn5", push, 243, 72, 50, 14},
             {IDC_VRXMB_BUTTON1 + 5, "Button", "__Btn6", push, 303, 72, 50, 14},
             {IDC_VRXMB_TEXT, "Static", "__THE_MESSAGE_TEXT", SS_LEFT, 49, 7, 304, 34},
             {IDC_VRXMB_SEPARATOR, "Static", "", SS_LEFT, 49, 41, 304, 8},
             {IDC_VRXMB_CHECK, "Button", "__DONT_ASK_OR_TELL_ME_AGAIN", BS_AUTOCHECKBOX | WS_TABSTOP, 49, 52, 304,
              10}}});
        return true;
    }();
    (void)registered;
}

struct Caption {
    int result;
    const char* english;
    UINT stringId;
};
// There is no row for result 8, and GetButtonCaption returns an empty string for a result without
// a row.
constexpr Caption kCaptions[] = {{1, "&Ok", 30300},         {2, "&Cancel", 30185},     {3, "&Abort", 30188},
                                 {4, "&Retry", 30187},      {5, "&Ignore", 30186},     {6, "&Yes", 30190},
                                 {7, "&No", 30191},         {9, "&Help", 30189},       {10, "&Try Again", 30301},
                                 {11, "&Continue", 30192},  {12, "&Yes to All", 30195}, {13, "&No to All", 30196}};

// The table's text, the English one when asked for or when the table has
// none.
std::string Choose(bool english, const char* text, UINT id)
{
    std::string found;
    return !english && FindStringResource(id, found) ? found : text;
}

// A null list, from an application that keeps none, counts as not found. The records are held by
// pointer, so the result stays valid while the list grows, until SaveAutoAnswers clears it.
MessageBoxAutoAnswer* Find(MessageBoxAutoAnswers* list, int id)
{
    if (!list)
        return nullptr;
    for (auto& record : *list)
        if (record->id == id)
            return record.get();
    return nullptr;
}

// In client coordinates of the dialog, as SetWindowPos expects for a child; a control that does
// not exist gives an empty rectangle.
RECT ChildRect(CWnd& dialog, int id)
{
    RECT r{};
    if (CWnd* child = dialog.GetDlgItem(id)) {
        child->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
    }
    return r;
}

int TextWidth(HDC hdc, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32(hdc, text, &size);
    return size.cx;
}

} // namespace

CVrxMessageBox::CVrxMessageBox(CWnd* owner) : CVRXResizeableDialog(IDD_VRX_MESSAGEBOX, owner, TRUE) {}

// Null when the application object is absent or of another class; then no answer is remembered and
// each message opens its box.
MessageBoxAutoAnswers* CVrxMessageBox::AutoAnswers()
{
    auto* app = dynamic_cast<CVRXWinApp*>(AfxGetApp());
    return app ? &app->m_MessageBoxAutoAnswers : nullptr;
}

std::string CVrxMessageBox::GetButtonCaption(bool english, int result)
{
    for (const Caption& c : kCaptions)
        if (c.result == result)
            return Choose(english, c.english, c.stringId);
    return {};
}

// Zero means that no answer is stored. Other answers use the button's caption without its shortcut
// marks, so "&Try Again" becomes "Try Again".
std::string CVrxMessageBox::GetAnswerName(int answer, bool english)
{
    if (answer == 0)
        return Choose(english, "[Always Ask]", 30303);
    std::string name = GetButtonCaption(english, answer);
    name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
    return name;
}

// The captions stay in force for the boxes that follow until they are set again, since Show copies
// them without clearing them. They count up to the first empty one, so an empty first caption
// brings back the standard buttons.
void CVrxMessageBox::SetCustomCaptions(const std::array<std::string, 6>& captions)
{
    CustomCaptions& shared = customCaptions();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.captions = captions;
}

// Takes effect when called before Show, because the link is created while the dialog starts up.
void CVrxMessageBox::SetLink(const std::string& caption, const std::string& target)
{
    m_linkCaption = caption;
    m_linkTarget = target;
}

void CVrxMessageBox::RegisterAutoAnswer(MessageBoxAutoAnswers& list, int messageId, UINT flags, int forcedAnswer)
{
    // The first registration of an id wins, and a repeated one keeps the answer stored so far.
    if (Find(&list, messageId))
        return;
    auto record = std::make_unique<MessageBoxAutoAnswer>();
    record->id = messageId;
    record->flags = flags;
    record->forcedAnswer = forcedAnswer;
    // The message id is also the id of its text in the string table.
    record->text = LoadStringResource(static_cast<UINT>(messageId));
    // A missing profile entry reads as 0, so the question is asked.
    if (flags & VRXMB_PERSIST)
        record->storedAnswer = static_cast<int>(GetProfileInt(kSection, std::to_string(messageId).c_str(), 0));
    list.push_back(std::move(record));
}

// Writes the records marked as persistent and then empties the list; the other answers last until
// then. After this call no message is answered automatically.
void CVrxMessageBox::SaveAutoAnswers(MessageBoxAutoAnswers& list)
{
    for (const auto& record : list)
        if (record->flags & VRXMB_PERSIST)
            WriteProfileInt(kSection, std::to_string(record->id).c_str(), record->storedAnswer);
    list.clear();
}

int CVrxMessageBox::Show(const std::string& text, UINT type, int messageId)
{
    if (MessageBoxAutoAnswer* record = Find(AutoAnswers(), messageId); record && record->storedAnswer) {
        // A forced answer replaces whichever answer was stored, in the record too. With IDNO
        // stored and IDYES forced, the call returns IDYES, and SaveAutoAnswers later writes IDYES.
        if (record->forcedAnswer)
            record->storedAnswer = record->forcedAnswer;
        theTrace.Trace(0xFFFFFFFF, "CVrxMessageBox AUTO-Answer for %d '%s': '%s' (Default would be '%s')\n",
                       messageId, record->text.c_str(), GetAnswerName(record->storedAnswer, true).c_str(),
                       GetAnswerName(record->forcedAnswer, true).c_str());
        return record->storedAnswer;
    }
    m_text = text;
    m_caption = CVRXVisualManager::GetInstance().GetMessageBoxCaption();
    if (m_caption.empty())
        if (CVRXWinAppBase* app = GetVRXApp())
            m_caption = app->GetAppTitle();
    m_type = type;
    m_messageId = messageId;
    int custom = 0;
    {
        CustomCaptions& shared = customCaptions();
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Copied while the lock is held, so the dialog later works on its own captions and needs
        // no lock.
        while (custom < 6 && !shared.captions[static_cast<std::size_t>(custom)].empty()) {
            m_customCaptions[static_cast<std::size_t>(custom)] = shared.captions[static_cast<std::size_t>(custom)];
            ++custom;
        }
    }
    // Turns the MB_ button set into the kind that ChooseButtons switches on: MB_OK (0) becomes 2,
    // MB_YESNOCANCEL (3) becomes 6 and MB_YESNO (4) becomes 5.
    static const int kindOfSet[] = {2, 3, 0, 6, 5, 4, 1};
    if (custom) {
        // Custom captions override the button set in type. Three of them give kind 9, from which
        // ChooseButtons gets back 9 - 6 = 3 buttons.
        m_kind = 6 + custom;
    } else {
        // Sets beyond the table's seven entries return IDCANCEL without showing a box.
        if ((type & MB_TYPEMASK) >= 7)
            return IDCANCEL;
        m_kind = kindOfSet[type & MB_TYPEMASK];
        m_yesToAll = (type & VRXMB_YESTOALL) != 0;
        m_noToAll = (type & VRXMB_NOTOALL) != 0;
    }
    // When both flags are set, "don't ask" wins over "don't tell".
    m_checkKind = (type & VRXMB_DONTASKAGAIN) ? 2 : (type & VRXMB_DONTTELLAGAIN) ? 1 : 0;
    // MB_DEFBUTTON2 is 0x100 and gives index 1. Whether the box has that many buttons is checked
    // later, in SetUpButtons.
    int defaultBits = static_cast<int>((type & MB_DEFMASK) >> 8);
    m_defaultButton = defaultBits >= 1 && defaultBits <= 5 ? defaultBits : 0;
    RegisterTemplate();
    // The splash would stand over the box.
    if (CVRXWinAppBase* app = GetVRXApp())
        app->CloseSplash();
    return static_cast<int>(DoModal());
}

// Fills m_results from the front, in the order the buttons stand in the row. Entries from
// m_buttonCount on are not set here, so readers must stop at the count. The largest standard set
// has five buttons: yes, yes to all, no, no to all and cancel.
void CVrxMessageBox::ChooseButtons()
{
    std::vector<int> results;
    switch (m_kind) {
    case 0: results = {IDABORT, IDRETRY, IDIGNORE}; break;
    case 1: results = {IDCANCEL, IDTRYAGAIN, IDCONTINUE}; break;
    case 2: results = {IDOK}; break;
    case 3: results = {IDOK, IDCANCEL}; break;
    case 4: results = {IDRETRY, IDCANCEL}; break;
    case 5:
    case 6: // yes / no with the extra buttons, 6 with cancel
        results = {IDYES};
        if (m_yesToAll)
            results.push_back(IDYESTOALL);
        results.push_back(IDNO);
        if (m_noToAll)
            results.push_back(IDNOTOALL);
        if (m_kind == 6)
            results.push_back(IDCANCEL);
        break;
    default: // 7 to 12: the custom captions
        // Custom buttons return consecutive results: the second caption gives IDCUSTOM_FIRST + 1.
        for (int n = 0; n < m_kind - 6; ++n)
            results.push_back(IDCUSTOM_FIRST + n);
    }
    m_buttonCount = static_cast<int>(results.size());
    std::copy(results.begin(), results.end(), m_results.begin());
}

std::string CVrxMessageBox::CaptionOfButton(int index) const
{
    if (m_kind >= 7)
        return m_customCaptions[static_cast<std::size_t>(index)];
    return GetButtonCaption((m_type & VRXMB_ENGLISH) != 0, m_results[static_cast<std::size_t>(index)]);
}

// Turns the template's buttons into the ones this box needs and returns the sum of their widths,
// without gaps, for Layout. It also sets m_results, m_buttonCount and m_hasCancel, on which
// closing and cancelling depend.
void CVrxMessageBox::SetUpButtons(int& widthSum)
{
    ChooseButtons();
    HDC hdc = GetDC(m_hWnd);
    widthSum = 0;
    UINT skin = CVRXVisualManager::GetInstance().GetButtonSkinId();
    for (int i = 0; i < 6; ++i) {
        int id = static_cast<int>(IDC_VRXMB_BUTTON1) + i;
        if (i >= m_buttonCount) {
            if (CWnd* unused = GetDlgItem(id))
                unused->DestroyWindow();
            continue;
        }
        std::string caption = CaptionOfButton(i);
        CVRXSkinButton& button = m_buttons[static_cast<std::size_t>(i)];
        button.SubclassDlgItem(static_cast<UINT>(id), this);
        button.SetWindowText(caption);
        button.SetSkin(skin, 7);
        RECT r = ChildRect(*this, id);
        std::string shown = caption;
        // The shortcut mark is not drawn as a character, so it is left out of the measured width.
        shown.erase(std::remove(shown.begin(), shown.end(), '&'), shown.end());
        // A button grows to fit its caption plus 10 pixels but does not get narrower than in the
        // template.
        int width = std::max<int>(RectWidth(r), TextWidth(hdc, shown) + 10);
        if (width > RectWidth(r))
            button.SetWindowPos(nullptr, r.left, r.top, width, RectHeight(r), SWP_NOZORDER);
        widthSum += width;
        if (m_results[static_cast<std::size_t>(i)] == IDCANCEL)
            m_hasCancel = true;
    }
    ReleaseDC(m_hWnd, hdc);
    // A default button the box does not have falls back to the first, such as MB_DEFBUTTON3 on a
    // box with two buttons.
    if (m_defaultButton >= m_buttonCount)
        m_defaultButton = 0;
    LOGFONT lf{};
    HFONT textFont = GetDlgItem(IDC_VRXMB_TEXT)->GetFont();
    // The default button stands out by a bold version of the text's font. A control does not copy
    // its font, so the font is kept in a member that lives as long as the box.
    if (GetObject(textFont ? textFont : GetStockFont(DEFAULT_GUI_FONT), sizeof lf, &lf)) {
        lf.lfWeight = FW_BOLD;
        if (m_boldFont.CreateFontIndirect(&lf))
            m_buttons[static_cast<std::size_t>(m_defaultButton)].SetFont(m_boldFont);
    }
}

// Must run before Layout, which measures this text. Without a check kind the placeholder stays,
// and Layout destroys the control.
void CVrxMessageBox::SetUpCheckBox()
{
    bool english = (m_type & VRXMB_ENGLISH) != 0;
    if (m_checkKind == 1)
        SetDlgItemText(IDC_VRXMB_CHECK, Choose(english, "Don't tell me again", 30194).c_str());
    else if (m_checkKind == 2)
        SetDlgItemText(IDC_VRXMB_CHECK, Choose(english, "Don't ask me again", 30193).c_str());
}

// Measures the text and applies the difference from the template's text area to the text control
// and the box. The width is the largest of what the text, the button row, the check box and the
// title need. widthSum comes from SetUpButtons, which must have run.
void CVrxMessageBox::Layout(int widthSum)
{
    CWnd* text = GetDlgItem(IDC_VRXMB_TEXT);
    RECT textRect = ChildRect(*this, IDC_VRXMB_TEXT);
    // The text's size, wrapped at five eighths of the work area.
    RECT area{0, 0, 1024, 768};
    GetWorkArea(&area);
    HDC hdc = GetDC(m_hWnd);
    SelectObject(hdc, text->GetFont() ? text->GetFont() : GetStockFont(DEFAULT_GUI_FONT));
    // On a work area 1920 pixels wide, lines wrap at 1200.
    RECT measured{0, 0, RectWidth(area) * 5 / 8, 0};
    UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
    DrawText(hdc, m_text, &measured, format);
    int width = RectWidth(measured);
    int buttons = m_buttonCount;
    // Three buttons of 90 pixels need 18 + 270 + 6 = 294.
    width = std::max(width, 6 * buttons + widthSum + 6);
    SIZE line{};
    GetTextExtentPoint32(hdc, "Ag", &line);
    // The height of a line plus 5 pixels makes room for the box's square beside its text.
    if (m_checkKind)
        width = std::max<int>(width, TextWidth(hdc, GetDlgItemText(IDC_VRXMB_CHECK)) + line.cy + 5);
    // The title bar shows the caption beside the icon and a close box.
    width = std::max(width, TextWidth(hdc, m_caption) + GetSystemMetrics(SM_CXSMICON) + GetSystemMetrics(SM_CXSIZE) + 10);
    ReleaseDC(m_hWnd, hdc);

    int dx = width - RectWidth(textRect);
    // Keeps a short message from making the box very narrow: a reduction of 250 pixels becomes one
    // of 100.
    if (dx < -200)
        dx = -100;
    int dy = RectHeight(measured) - RectHeight(textRect);
    RECT label = ChildRect(*this, IDC_VRXMB_SEPARATOR), check = ChildRect(*this, IDC_VRXMB_CHECK);
    int strip = check.bottom - label.top;
    int removed = 0;
    // Without a check box the separator and the check box go, and the height they took is
    // subtracted from the box.
    if (!m_checkKind) {
        GetDlgItem(IDC_VRXMB_SEPARATOR)->DestroyWindow();
        GetDlgItem(IDC_VRXMB_CHECK)->DestroyWindow();
        removed = strip;
        strip = 0;
    }
    RECT client;
    GetClientRect(&client);
    int clientWidth = RectWidth(client) + dx;
    int clientHeight = RectHeight(client) + dy - removed;
    // Room for the buttons with 6 pixels between them and at both ends.
    clientWidth = std::max(clientWidth, 6 * (buttons + 1) + widthSum);
    m_pendingExtraWidth += clientWidth - RectWidth(client);
    m_pendingExtraHeight += clientHeight - RectHeight(client);
    ShiftChildCtrls(this, dy - removed, textRect.bottom, false, false);
    text->SetWindowPos(nullptr, textRect.left, textRect.top, RectWidth(textRect) + dx, RectHeight(textRect) + dy,
                       SWP_NOZORDER);
    SetWindowPos(nullptr, 0, 0, clientWidth, clientHeight, SWP_NOMOVE | SWP_NOZORDER);
    // The buttons in a row, centred.
    RECT first = ChildRect(*this, IDC_VRXMB_BUTTON1);
    // Counted up from the bottom edge: the check box strip if there is one, a gap of 10, then the
    // button's height.
    int y = clientHeight - strip - 10 - RectHeight(first);
    // Two buttons of 80 in a client 400 wide start at (400 - 160 - 6) / 2 = 117, and the second
    // stands at 117 + 80 + 6 = 203.
    int x = (clientWidth - widthSum - 6 * (buttons - 1)) / 2;
    for (int i = 0; i < buttons; ++i) {
        RECT r = ChildRect(*this, static_cast<int>(IDC_VRXMB_BUTTON1) + i);
        m_buttons[static_cast<std::size_t>(i)].SetWindowPos(nullptr, x, y, RectWidth(r), RectHeight(r), SWP_NOZORDER);
        x += RectWidth(r) + 6;
    }
    if (m_checkKind) {
        // The separator starts 5 pixels below the buttons, which end 10 above the strip.
        int labelTop = clientHeight - strip - 5;
        GetDlgItem(IDC_VRXMB_SEPARATOR)->SetWindowPos(nullptr, 10, labelTop, RectWidth(label) + dx, RectHeight(label), SWP_NOZORDER);
        GetDlgItem(IDC_VRXMB_CHECK)->SetWindowPos(nullptr, 10, labelTop + RectHeight(label), RectWidth(check) + dx, RectHeight(check), SWP_NOZORDER);
    }
}

// The steps depend on one another: the buttons come first because the close box and the layout
// need their results and widths, and the check box text must be set before it is measured. The
// caption and the link follow the layout, as they work from the sizes it leaves.
BOOL CVrxMessageBox::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    auto argb = [](COLORREF c) {
        // The marker SysColor stands for the system's button shadow colour, which is looked up
        // when the box opens.
        return Gdiplus::ArgbFromColorref(c == CVRXVisualManager::SysColor ? GetSysColor(COLOR_BTNSHADOW) : c);
    };
    m_separator.SubclassDlgItem(IDC_VRXMB_SEPARATOR, this);
    m_separator.SetGradient(2, argb(look.m_msgSeparator1), argb(look.m_msgSeparator2), 2, 0);
    m_separator.SetNoBackground(true, false);
    // A replacement text takes precedence over the one passed to Show and is set before the layout
    // measures it.
    if (!m_replacementText.empty())
        m_text = m_replacementText;
    SetDlgItemText(IDC_VRXMB_TEXT, m_text.c_str());
    static const UINT icons[] = {0, IDB_VRX_ICON_ERROR, IDB_VRX_ICON_QUESTION, IDB_VRX_ICON_WARNING,
                                 IDB_VRX_ICON_INFORMATION};
    // The icon flags count in steps of 0x10, so MB_ICONWARNING (0x30) gives index 3. Values
    // without an entry show no icon.
    UINT iconBits = (m_type & MB_ICONMASK) >> 4;
    UINT icon = iconBits < 5 ? icons[iconBits] : 0;
    // The icon is a layer of the background, not a control. It is placed 9 pixels below the
    // banner, whose height is found before the layer is added; the layer's own banner flag is 0.
    if (icon)
        Background().m_info.AddPngLayer(static_cast<int>(icon), 0, 22, Background().GetBannerHeight(nullptr) + 9, 0,
                                        0xFFFF00FF);
    Background().ResetCache();
    SetWindowIcon(m_hWnd, CVrxBmpCaptionMgr::kProgramIconId);
    int widthSum = 0;
    SetUpButtons(widthSum);
    GreyCloseWithoutOkOrCancel();
    SetUpCheckBox();
    Layout(widthSum);
    SetUpCaption();
    AddLink();
    BindCtl(IDC_VRXMB_TEXT, 0, 0, 1, 1);
    // Layout has destroyed these two controls when there is no check kind, so they are bound just
    // when they exist.
    if (m_checkKind) {
        BindCtl(IDC_VRXMB_SEPARATOR, 0, 1, 1, 0);
        BindCtl(IDC_VRXMB_CHECK, 0, 1, 1, 0);
    }
    for (int i = 0; i < m_buttonCount; ++i)
        BindCtl(static_cast<int>(IDC_VRXMB_BUTTON1) + i, 0.5, 1, 0, 0);
    m_buttons[static_cast<std::size_t>(m_defaultButton)].SetFocus();
    if (!(m_type & VRXMB_NOBEEP))
        MessageBeep(m_type & MB_ICONMASK);
    // FALSE keeps the focus set above; TRUE would let the dialog manager give it to the first
    // control in tab order.
    return FALSE;
}

// A skin with a dialog caption bitmap draws the title bar with its close
// box; else a blank caption gives way to the program's title.
void CVrxMessageBox::SetUpCaption()
{
    // Taken before the skinned caption is switched on, so that the height it adds can be read as a
    // difference.
    RECT before;
    GetClientRect(&before);
    if (CVRXVisualManager::GetInstance().GetCaptionBitmapId(false) &&
        SUCCEEDED(EnableBmpCaption(false, false, false, true, 1, nullptr, nullptr, true)) && GetBmpCaption()) {
        SetBmpCaptionTitle(m_caption);
        // The strip is part of the size the box is laid out from.
        RECT after;
        GetClientRect(&after);
        m_pendingExtraHeight += RectHeight(after) - RectHeight(before);
    } else if (m_caption.empty() || m_caption == " ")
        if (CVRXWinAppBase* app = GetVRXApp())
            m_caption = app->GetAppTitle();
    SetWindowText(m_caption);
}

// Without an OK or Cancel button the box has no answer for Esc or the
// close box.
void CVrxMessageBox::GreyCloseWithoutOkOrCancel()
{
    // The search ends at the buttons in use, because the entries behind them hold no chosen
    // results. It therefore has to run after SetUpButtons.
    auto shown = m_results.begin() + m_buttonCount;
    if (std::find(m_results.begin(), shown, IDOK) == shown && std::find(m_results.begin(), shown, IDCANCEL) == shown)
        EnableSystemMenuClose(m_hWnd, FALSE);
}

// The link spans the client area right under the text.
void CVrxMessageBox::AddLink()
{
    if (m_linkTarget.empty())
        return;
    // The text's rectangle is read after Layout has given it its final size.
    RECT client, text = ChildRect(*this, IDC_VRXMB_TEXT);
    GetClientRect(&client);
    HWND hwnd = CreateWindowEx(0, "Button", m_linkCaption.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, client.left,
                               text.bottom, RectWidth(client), 12, m_hWnd, IDC_VRXMB_LINK, nullptr);
    // If the link cannot be created, the box works on without it.
    if (!hwnd || !m_link.SubclassWindow(hwnd))
        return;
    m_link.SetTextColors();
    m_link.SetLink(true, m_linkTarget);
    BindCtl(static_cast<int>(IDC_VRXMB_LINK), 0, 0, 1, 1);
}

// The common end of the box for clicks, Return and cancelling. An index outside the row counts as
// the default button, and the button's result becomes the return value of DoModal.
void CVrxMessageBox::Press(int index)
{
    if (index < 0 || index >= m_buttonCount)
        index = m_defaultButton;
    int result = m_results[static_cast<std::size_t>(index)];
    HWND check = ::GetDlgItem(m_hWnd, static_cast<int>(IDC_VRXMB_CHECK));
    // The answer is remembered just for a ticked check box and a registered message, whichever
    // button was pressed. A remembered IDCANCEL thus makes the next Show return IDCANCEL at once.
    if (m_checkKind && check && ::SendMessage(check, BM_GETCHECK, 0, 0) == BST_CHECKED)
        if (MessageBoxAutoAnswer* record = Find(AutoAnswers(), m_messageId))
            record->storedAnswer = result;
    EndDialog(result);
}

// Cancelling presses the Cancel button, or the one button of an OK box, so a ticked check box is
// honoured as with a click. In other boxes nothing happens and the box stays open, because the
// base class is not called.
void CVrxMessageBox::OnCancel()
{
    for (int i = 0; i < m_buttonCount; ++i)
        if ((m_hasCancel && m_results[static_cast<std::size_t>(i)] == IDCANCEL) || m_kind == 2)
            return Press(i);
}

BOOL CVrxMessageBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        Press(m_defaultButton);
        *result = TRUE;
        return TRUE;
    }
    // A non-zero lParam means that the command comes from a control and not from a menu or
    // accelerator.
    if (message == WM_COMMAND && lParam && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        int id = LOWORD(static_cast<DWORD>(wParam));
        // The position in the row is the distance from the first button's id; commands of other
        // controls go on to the base class.
        if (id >= static_cast<int>(IDC_VRXMB_BUTTON1) && id < static_cast<int>(IDC_VRXMB_BUTTON1) + 6) {
            Press(id - static_cast<int>(IDC_VRXMB_BUTTON1));
            return TRUE;
        }
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

// An icon the caller chose is kept; otherwise the button set decides. MB_YESNO (0x04) becomes 0x44
// with the information icon, and a set not listed here stays without one.
UINT WithDefaultIcon(UINT type)
{
    if (type & MB_ICONMASK)
        return type;
    switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return type | MB_ICONINFORMATION;
    case MB_OKCANCEL:
        return type | MB_ICONWARNING;
    case MB_ABORTRETRYIGNORE:
    case MB_RETRYCANCEL:
        return type | MB_ICONERROR;
    }
    return type;
}

int VrxDoMessageBox(const std::string& text, UINT type, int messageId)
{
    type = WithDefaultIcon(type);
    // The answer if the box does not get to run.
    int result = IDCANCEL;
    // The box belongs to the UI thread; a worker waits for its answer.
    ui::Send([&] {
        CVrxMessageBox box;
        result = box.Show(text, type, messageId);
    });
    return result;
}

// The help id serves as the message id under which a remembered answer is looked up.
int AfxMessageBox(const std::string& text, UINT type, int helpId)
{
    return VrxDoMessageBox(text, type, helpId);
}

int AfxMessageBox(UINT stringId, UINT type, int helpId)
{
    // Without a help id the string's own id identifies the message, matching RegisterAutoAnswer,
    // which loads a message's text by the same id. String 500 with -1 is looked up as message 500.
    return VrxDoMessageBox(LoadStringResource(stringId), type, helpId == -1 ? static_cast<int>(stringId) : helpId);
}
