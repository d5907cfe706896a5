// The visual manager's drawing of the task pane: background, group
// captions with their collapse buttons, group interiors and borders, tasks
// and scroll buttons; and the bars: tool bars' background, popup menus'
// colours and report lists' headers. The colours are its
// settings' (a setting left at NotSet gives the built-in look).
#include "vrx/VRXVisualManager.h"

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <cstring>

namespace {

COLORREF Or(COLORREF setting, COLORREF builtIn)
{
    return setting == CVRXVisualManager::NotSet ? builtIn : setting;
}

// A COLORREF holds red in its low byte: 0xF5E7DD is red 0xDD, green 0xE7 and blue 0xF5. The result
// is fully opaque.
Gdiplus::Color ArgbOf(COLORREF c)
{
    return Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c));
}

void Gradient(HDC hdc, const RECT& r, COLORREF from, COLORREF to, Gdiplus::LinearGradientMode mode)
{
    Gdiplus::Graphics g(hdc);
    Gdiplus::Rect rect{r.left, r.top, RectWidth(r), RectHeight(r)};
    Gdiplus::LinearGradientBrush brush(rect, ArgbOf(from), ArgbOf(to), mode);
    g.FillRectangle(&brush, rect);
}

void VerticalGradient(HDC hdc, const RECT& r, COLORREF top, COLORREF bottom)
{
    Gradient(hdc, r, top, bottom, Gdiplus::LinearGradientModeVertical);
}

// Copies the image's pixels into a temporary bitmap at each call; an image without pixels draws
// nothing.
void DrawListImage(HDC hdc, HIMAGELIST list, int index, int x, int y)
{
    ImagePixels px = ImageList_GetImage(list, index);
    if (px.width <= 0 || px.pixels.empty())
        return;
    Gdiplus::Bitmap bitmap;
    bitmap.Assign(px.width, px.height, std::vector<Gdiplus::ARGB>(px.pixels.begin(), px.pixels.end()));
    Gdiplus::Graphics g(hdc);
    g.DrawImage(&bitmap, x, y);
}

// Creates the font on the first call and returns at once while it has a handle. If the default GUI
// font cannot be read, the font stays empty and the next drawing tries again.
void MakeFont(CFont& font, LONG weight)
{
    if (font.GetSafeHandle())
        return;
    LOGFONT lf{};
    if (!GetDefaultGuiLogFont(&lf))
        return;
    lf.lfWeight = weight;
    font.CreateFontIndirect(&lf);
}

} // namespace

// Looks for the id as a bitmap first and then as a PNG. The old list is destroyed only once a
// usable resource is found, so a failed load keeps the earlier images.
void CVRXVisualManager::LoadTaskGroupImages(UINT bitmapId, COLORREF mask)
{
    ImageResource res;
    if ((!FindImageResource(bitmapId, RT_BITMAP_NAME, res) && !FindImageResource(bitmapId, RT_PNG_NAME, res)) ||
        !res.generator)
        return;
    if (m_taskGroupImages)
        ImageList_Destroy(m_taskGroupImages);
    m_taskGroupImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    // The picture is a strip cut into images 16 pixels wide, in which pixels of the mask colour
    // become transparent.
    ImageList_AddMasked(m_taskGroupImages, res.generator(), mask);
}

void CVRXVisualManager::OnFillTasksPaneBackground(HDC hdc, const RECT& rect)
{
    const COLORREF c1 = Or(m_taskPaneBk1, 0xF5E7DD);
    const COLORREF c2 = Or(m_taskPaneBk2, 0xEBD2C0);
    // A pane set to a single colour arrives here with equal ends and gets a plain fill.
    if (c1 == c2)
        FillSolidRect(hdc, rect, c1);
    else
        VerticalGradient(hdc, rect, c1, c2);
}

void CVRXVisualManager::OnDrawTasksGroupCaption(HDC hdc, const RECT& r, const std::string& caption,
                                                bool highlighted, bool collapsed, bool canCollapse)
{
    // The second colour of the pair is the top one and the first the bottom one; style 1 uses the
    // bottom colour alone.
    const COLORREF top = Or(m_normalGroup2, 0xC47A3A);
    const COLORREF bottom = Or(m_normalGroup1, 0xA65314);
    if (m_groupCaptionStyle == 1)
        FillSolidRect(hdc, r, bottom);
    else
        VerticalGradient(hdc, r, top, bottom);
    if (m_bevelledCaptions && m_groupCaptionStyle == 0) {
        // The bevelled top-left corner: what lies outside it shows the pane.
        const COLORREF pane = Or(m_taskPaneBk1, 0xF5E7DD);
        // The top row loses 4 pixels, the next one 2 and the two below it 1 each, which rounds the
        // corner.
        FillSolidRect(hdc, RECT{r.left, r.top, r.left + 4, r.top + 1}, pane);
        FillSolidRect(hdc, RECT{r.left, r.top + 1, r.left + 2, r.top + 2}, pane);
        FillSolidRect(hdc, RECT{r.left, r.top + 2, r.left + 1, r.top + 4}, pane);
    }
    MakeFont(m_taskCaptionFont, FW_BOLD);
    HFONT old = SelectObject(hdc, m_taskCaptionFont.GetSafeHandle());
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, Or(m_groupCaptionText, 0xFFFFFF));
    const int height = RectHeight(r);
    // Leaves room for the collapse button on the right. A caption from 0 to 200 and 25 high has
    // its text between 6 and 179; on a very narrow one the maximum keeps the right edge from
    // falling left of the text's start.
    RECT text{r.left + 6, r.top, std::max<LONG>(r.right - height + 4, r.left + 6), r.bottom};
    DrawText(hdc, caption, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Done before the early returns below, so that no path leaves the kept font selected in the
    // caller's device context.
    SelectObject(hdc, old);
    if (!canCollapse || caption.empty() || !m_taskGroupImages)
        return;
    // Centres a 16 pixel image half the caption's height in from the right. With a right edge of
    // 200, a top of 0 and a height of 25, half is rounded up to 13, so x is 179 and y is 4. A
    // caption too small for the whole image shows no button.
    const int x = std::max<int>(r.right - (height + 1) / 2 - 8, r.left);
    const int y = std::max<int>(r.bottom - (height + 1) / 2 - 8, r.top);
    if (x + 16 > r.right || y + 16 > r.bottom)
        return;
    // Entries 0 and 1 are the collapsed group's normal and highlighted images, 2 and 3 the
    // expanded group's; an expanded, highlighted one takes entry 3.
    const int image = m_captionButtonImages[(collapsed ? 0 : 2) + (highlighted ? 1 : 0)];
    DrawListImage(hdc, m_taskGroupImages, image, x, y);
}

void CVRXVisualManager::OnFillTasksGroupInterior(HDC hdc, const RECT& rect, bool /*special*/)
{
    const COLORREF c1 = Or(m_groupInterior1, 0xFFFFFF);
    const COLORREF c2 = Or(m_groupInterior2, 0xF7EFE9);
    VerticalGradient(hdc, rect, c1, c2);
}

void CVRXVisualManager::OnDrawTasksGroupAreaBorder(HDC hdc, const RECT& rect, bool /*special*/, bool /*noTitle*/)
{
    const COLORREF c1 = Or(m_normalGroup1, 0xA65314);
    const COLORREF c2 = Or(m_normalGroup2, 0xC47A3A);
    RECT r = rect;
    // Each round draws a frame; the top stays, so the top line is single.
    for (int i = 0; i < std::max(m_groupBorderThickness, 1); ++i) {
        Draw3dRect(hdc, r, c2, c1);
        ++r.left;
        --r.right;
        --r.bottom;
    }
}

void CVRXVisualManager::OnDrawTask(HDC hdc, const RECT& r, const std::string& caption, HIMAGELIST images, int icon,
                                   bool highlighted)
{
    // The pane is narrow: the icon and the text sit close, and the text
    // keeps clear of the group's right border.
    int textLeft = r.left + 2;
    // An index outside the list leaves the text at r.left + 2. An icon 16 wide moves it to r.left
    // + 20.
    if (images && icon >= 0 && icon < ImageList_GetImageCount(images)) {
        SIZE size = ImageList_GetIconSize(images);
        DrawListImage(hdc, images, icon, textLeft, r.top + (RectHeight(r) - size.cy) / 2);
        textLeft += size.cx + 2;
    }
    LOGFONT lf{};
    MakeFont(m_taskFont, FW_NORMAL);
    HFONT font = m_taskFont.GetSafeHandle();
    CFont underlined;
    // The underline goes on a local copy, so m_taskFont stays plain for tasks that are not
    // highlighted.
    if (highlighted && GetObject(font, sizeof lf, &lf)) {
        lf.lfUnderline = 1;
        underlined.CreateFontIndirect(&lf);
        font = underlined.GetSafeHandle();
    }
    HFONT old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    const COLORREF text = Or(m_taskText, 0x8B3D00);
    // The highlight colour is fixed; m_taskText affects only tasks that are not highlighted.
    SetTextColor(hdc, highlighted ? 0xC0702A : text);
    // A caption wider than the pane ends in an ellipsis rather than cut.
    RECT rect{textLeft, r.top, r.right - 3, r.bottom};
    DrawText(hdc, caption, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Must happen before underlined goes out of scope, since a font may not be deleted while it is
    // selected into a device context.
    SelectObject(hdc, old);
}

void CVRXVisualManager::OnDrawScrollButtons(HDC hdc, const RECT& r, bool up, bool highlighted)
{
    FillSolidRect(hdc, r, highlighted ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    Draw3dRect(hdc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    // A small triangle pointing the way the pane scrolls.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Rows are 1, 3, 5 and 7 pixels wide, starting at the tip. With cy at 10, the up arrow runs
    // from y 8 down to 11 and the down arrow from 11 up to 8.
    for (int i = 0; i < 4; ++i) {
        int y = up ? cy - 2 + i : cy + 1 - i;
        FillSolidRect(hdc, RECT{cx - i, y, cx + i + 1, y + 1}, 0x000000);
    }
}

void CVRXVisualManager::OnFillBarBackground(HDC hdc, const RECT& rect)
{
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The test is strict, so a square bar is treated as a row.
    if (RectHeight(rect) > RectWidth(rect)) {
        // The second pair is kept the other way round.
        if (m_toolbarSecond2 == NotSet)
            FillSolidRect(hdc, rect, face);
        else
            Gradient(hdc, rect, m_toolbarSecond2, Or(m_toolbarSecond1, face), Gdiplus::LinearGradientModeHorizontal);
    } else if (m_toolbar2 == NotSet) {
        FillSolidRect(hdc, rect, face);
    } else {
        // A missing first colour is replaced by the button face, so the gradient runs from the
        // system's colour to the set one.
        VerticalGradient(hdc, rect, Or(m_toolbar1, face), m_toolbar2);
    }
}

bool CVRXVisualManager::GetPopupMenuColors(COLORREF& top, COLORREF& bottom) const
{
    // On false, top and bottom are left as the caller passed them.
    if (m_popupBar2 == NotSet)
        return false;
    top = Or(m_popupBar1, GetSysColor(COLOR_BTNFACE));
    bottom = m_popupBar2;
    return true;
}

void CVRXVisualManager::OnFillHeaderCtrlBackground(HDC hdc, const RECT& rect)
{
    // The look test given to the toolkit in the constructor is false while m_headerColor is
    // NotSet; the button face serves a call made in that state.
    FillSolidRect(hdc, rect, Or(m_headerColor, GetSysColor(COLOR_BTNFACE)));
}

void CVRXVisualManager::OnDrawHeaderCtrlBorder(HDC hdc, const RECT& rect, bool pressed, bool)
{
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // A raised header is light at the top and left and dark at the bottom and right; a pressed one
    // takes the shadow colour on all four sides.
    Draw3dRect(hdc, rect, pressed ? shadow : GetSysColor(COLOR_BTNHIGHLIGHT), shadow);
}
