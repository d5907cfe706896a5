// The framework's message box: skinned buttons, an icon in the background,
// an optional check box not to be told or asked again, a size that follows
// the text, and answers remembered for registered messages (in the profile
// section "MessageBoxes" when the registration says so).
#pragma once

#include "vrx/VRXLabel.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXSkinButton.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

constexpr UINT VRXMB_DONTASKAGAIN = 0x01000000;
constexpr UINT VRXMB_DONTTELLAGAIN = 0x02000000;
constexpr UINT VRXMB_YESTOALL = 0x04000000;
constexpr UINT VRXMB_NOTOALL = 0x08000000;
constexpr UINT VRXMB_ENGLISH = 0x10000000;
constexpr UINT VRXMB_PERSIST = 0x20000000;
constexpr UINT VRXMB_NOBEEP = 0x80000000;
constexpr int IDYESTOALL = 12;
constexpr int IDNOTOALL = 13;

constexpr UINT IDD_VRX_MESSAGEBOX = 28058;
constexpr UINT IDC_VRXMB_BUTTON1 = 50035; // to 50040
constexpr UINT IDC_VRXMB_TEXT = 50041;
constexpr UINT IDC_VRXMB_CHECK = 50043;
constexpr UINT IDC_VRXMB_SEPARATOR = 50044;
constexpr UINT IDC_VRXMB_LINK = 50046;
constexpr int IDCUSTOM_FIRST = 1000; // the n-th custom caption answers 1000 + n

struct MessageBoxAutoAnswer {
    int id = 0;
    UINT flags = 0;
    int storedAnswer = 0;
    int forcedAnswer = 0;
    std::string text;
};
using MessageBoxAutoAnswers = std::vector<std::unique_ptr<MessageBoxAutoAnswer>>;

class CVrxMessageBox : public CVRXResizeableDialog {
public:
    explicit CVrxMessageBox(CWnd* owner = nullptr);

    // The remembered answer of a registered message, else the box run
    // modally; IDCANCEL at once for a button set of 7 or more.
    int Show(const std::string& text, UINT type, int messageId);

    static void RegisterAutoAnswer(MessageBoxAutoAnswers& list, int messageId, UINT flags, int forcedAnswer);
    static void SaveAutoAnswers(MessageBoxAutoAnswers& list);
    static std::string GetButtonCaption(bool english, int result);
    static std::string GetAnswerName(int answer, bool english);
    // Button captions of the program's own choosing for every box of the
    // process, from the first up to the first empty one; none at start.
    static void SetCustomCaptions(const std::array<std::string, 6>& captions);
    // A link under the text, shown when the target is set.
    void SetLink(const std::string& caption, const std::string& target);
    // A text shown in place of the message.
    void SetReplacementText(const std::string& text) { m_replacementText = text; }
    // The application's registrations (none without a framework application).
    static MessageBoxAutoAnswers* AutoAnswers();

    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int GetButtonCount() const { return m_buttonCount; }
    int GetButtonResult(int index) const { return m_results[static_cast<std::size_t>(index)]; }
    int GetDefaultButton() const { return m_defaultButton; }

private:
    void ChooseButtons();
    std::string CaptionOfButton(int index) const;
    void SetUpButtons(int& widthSum);
    void SetUpCheckBox();
    void Layout(int widthSum);
    void GreyCloseWithoutOkOrCancel();
    void SetUpCaption();
    void AddLink();
    void Press(int index);

    std::string m_text, m_caption;
    UINT m_type = 0;
    int m_messageId = 0;
    int m_buttonCount = 0;
    int m_defaultButton = 0;
    std::array<int, 6> m_results{};
    int m_kind = -1;
    int m_checkKind = 0;
    bool m_yesToAll = false, m_noToAll = false, m_hasCancel = false;
    std::array<std::string, 6> m_customCaptions;
    std::string m_linkCaption, m_linkTarget, m_replacementText;
    CVRXSkinButton m_link;
    CVRXLabel m_separator;
    std::array<CVRXSkinButton, 6> m_buttons;
    CFont m_boldFont;
};

// The type with the icon of its button set when it names none.
UINT WithDefaultIcon(UINT type);
// Every message box of the program: the default icon for the button set,
// the box on the UI thread (a worker waits for the answer there).
int VrxDoMessageBox(const std::string& text, UINT type, int messageId);
// The program's AfxMessageBox: a text or a string-table id (which is then
// also the message id).
int AfxMessageBox(const std::string& text, UINT type = MB_OK, int helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, int helpId = -1);
