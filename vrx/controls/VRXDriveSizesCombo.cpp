/*
 * Keeps a combo box list and the vector m_sizes in step, so that the index of an entry leads to
 * its size in bytes. FillSizes reads a count and that many following strings from the string
 * table. Picking the last entry, when manual input is allowed, opens an editor; its
 * WM_SIZE_EDITOR_DONE message ends in OnEditorDone, which rewrites that entry, sets the selection
 * and tells the parent. Any change to the list must be made to the vector at the same index.
 */
#include "vrx/controls/VRXDriveSizesCombo.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/ControlColors.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/VRXControlResources.h"

#include <charconv>

namespace {

constexpr UINT IDS_MANUAL = 28066;
constexpr UINT IDS_MANUAL_BYTES = 30158;
constexpr UINT IDS_MANUAL_KB = 30175;
constexpr UINT IDS_MANUAL_MB = 30184;
constexpr UINT IDS_MANUAL_GB = 30211;

struct TableEntry {
    ULONGLONG size = 0;
    std::string label;
};

// "SIZE LABEL": a decimal size (a leading "+" allowed), a blank, the label.
TableEntry parseEntry(const std::string& text)
{
    TableEntry entry;
    std::size_t blank = text.find(' ');
    // std::from_chars rejects a leading "+", so it is stepped over here.
    std::size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
    std::size_t end = std::min(blank, text.size());
    if (start < end)
        std::from_chars(text.data() + start, text.data() + end, entry.size);
    if (blank != std::string::npos)
        entry.label = text.substr(blank + 1);
    return entry;
}

// The pattern's one "%d" replaced by the number, all 64 bits of it.
std::string withNumber(UINT patternId, ULONGLONG number)
{
    std::string pattern = LoadStringResource(patternId);
    std::size_t at = pattern.find("%d");
    return at == std::string::npos ? pattern : pattern.replace(at, 2, std::to_string(number));
}

} // namespace

CVRXDriveSizesCombo::CVRXDriveSizesCombo()
{
    RegisterControlResources();
}

CVRXDriveSizesCombo::~CVRXDriveSizesCombo() = default;

std::string CVRXDriveSizesCombo::FormatManualSize(ULONGLONG size)
{
    // This static method can run before any combo has been constructed, so it registers the
    // resources itself.
    RegisterControlResources();
    if (size == 0)
        return LoadStringResource(IDS_MANUAL);
    // The tests go from the smallest unit up and stop at the first that leaves a remainder.
    // 1572864 is a multiple of 1024 but not of 1048576, so it is shown as 1536 with the KB
    // pattern, never as a fraction of the next unit.
    if (size % 1024 != 0)
        return withNumber(IDS_MANUAL_BYTES, size);
    if (size % (1ull << 20) != 0)
        return withNumber(IDS_MANUAL_KB, size >> 10);
    if (size % (1ull << 30) != 0)
        return withNumber(IDS_MANUAL_MB, size >> 20);
    return withNumber(IDS_MANUAL_GB, size >> 30);
}

void CVRXDriveSizesCombo::AddEntry(const std::string& label, ULONGLONG size)
{
    SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
    m_sizes.push_back(size);
}

void CVRXDriveSizesCombo::FillSizes(UINT baseId, ULONGLONG currentSize, bool allowManual)
{
    m_bAllowManual = allowManual;
    m_ullCurrentSize = currentSize;
    SendMessage(CB_RESETCONTENT);
    m_sizes.clear();
    int remembered = -1;
    if (baseId == 0) {
        AddEntry(FormatManualSize(currentSize), currentSize);
    } else {
        int count = 0;
        std::string countText = LoadStringResource(baseId);
        // If the text holds no number, count stays 0 and the list stays empty.
        std::from_chars(countText.data(), countText.data() + countText.size(), count);
        for (int i = 0; i < count; ++i) {
            TableEntry entry = parseEntry(LoadStringResource(baseId + 1 + static_cast<UINT>(i)));
            bool manual = i == count - 1;
            // The last entry takes on a current size above 0, so a size that the table lacks can
            // still be shown and selected.
            if (manual && currentSize > 0)
                entry = TableEntry{currentSize, FormatManualSize(currentSize)};
            if (manual && !allowManual && currentSize == 0)
                continue;
            // The first match wins, so a table entry is preferred to the last one of equal size.
            // The index is the vector's length before AddEntry appends to it.
            if (remembered < 0 && entry.size == currentSize)
                remembered = static_cast<int>(m_sizes.size());
            AddEntry(entry.label, entry.size);
        }
    }
    m_nLastSel = remembered < 0 ? 0 : remembered;
    SendMessage(CB_SETCURSEL, static_cast<WPARAM>(m_nLastSel));
}

int CVRXDriveSizesCombo::GetCurSel() const
{
    int sel = static_cast<int>(SendMessage(CB_GETCURSEL));
    return sel >= 0 && sel < static_cast<int>(m_sizes.size()) ? sel : -1;
}

ULONGLONG CVRXDriveSizesCombo::GetSelectedSize() const
{
    int sel = GetCurSel();
    return sel < 0 ? 0 : m_sizes[static_cast<std::size_t>(sel)];
}

void CVRXDriveSizesCombo::OnEditorDone()
{
    // The size must be read before the editor is destroyed. With 0 the list stays as it was and
    // the former selection returns.
    ULONGLONG size = m_pEditor ? m_pEditor->GetSize() : 0;
    m_pEditor.reset();
    int last = static_cast<int>(m_sizes.size()) - 1;
    if (size > 0 && last >= 0) {
        std::string label = FormatManualSize(size);
        SendMessage(CB_DELETESTRING, static_cast<WPARAM>(last));
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(label.c_str()));
        m_sizes[static_cast<std::size_t>(last)] = size;
        m_nLastSel = last;
    }
    SendMessage(CB_SETCURSEL, static_cast<WPARAM>(m_nLastSel));
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_SIZE_EDITOR_DONE, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

BOOL CVRXDriveSizesCombo::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == OCM__BASE + WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE) {
        int sel = GetCurSel();
        // m_nLastSel is left alone here, so that OnEditorDone can go back to the earlier entry if
        // no size comes from the editor.
        if (m_bAllowManual && sel >= 0 && sel == static_cast<int>(m_sizes.size()) - 1) {
            m_pEditor = std::make_unique<CVRXInnerDriveSizesCombo>(m_nUnitPreset);
            if (!m_pEditor->Open(this))
                OnEditorDone();
        } else if (sel >= 0) {
            m_nLastSel = sel;
        }
        *result = 0;
        return TRUE;
    }
    if (message == WM_SIZE_EDITOR_DONE) {
        OnEditorDone();
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
