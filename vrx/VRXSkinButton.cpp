/*
 * Paints an owner-drawn button from a skin and turns mouse, click and timer messages into looks.
 * LoadSkin cuts the skin into the per-state images, regions and layout rectangles of m_states. A
 * paint enters through DrawOwnerItem, which takes the state from ChooseState and the position from
 * PlaceState, then draws image, caption and focus frame in that order. Message handlers set flags
 * and call Redraw, leaving the drawing to the next paint. The low four bits of m_style choose the
 * placement; bit 0x10 chooses how the icon is drawn.
 */
#include "vrx/VRXSkinButton.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/ControlColors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SysColors.h"
#include "platform/win/ShellOpen.h"
#include "platform/win/StringTable.h"
#include "vrx/GdiPlusText.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWinAppBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Gdiplus;

namespace {

// Opaque magenta: pixels of this colour are left out when the state image is drawn, so the
// parent's background shows there.
constexpr ARGB kColorKey = 0xFFFF00FF;
constexpr const char* kGenericFamily = "Sans";

// A copy of one column of the skin.
std::unique_ptr<Bitmap> CopyColumn(const Bitmap& source, int x, int width)
{
    int height = static_cast<int>(source.GetHeight());
    auto out = std::make_unique<Bitmap>(width, height);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            out->SetPixel(col, row, source.GetPixel(x + col, row));
    return out;
}

// Reads "TAG=n,n,n,n" (any one separator after the tag); false when the
// tag is missing or has fewer numbers.
bool ReadTag(const std::string& layout, const char* tag, int count, int* values)
{
    // The first occurrence counts, wherever it stands in the string. On failure some of the values
    // may already be overwritten, so callers use them only after true.
    std::size_t at = layout.find(tag);
    if (at == std::string::npos || at + 3 > layout.size())
        return false;
    // Skips the two letters and the separator: in "NT=4,2,60,20" the scan starts at the 4.
    const char* numbers = layout.c_str() + at + 3;
    int read = count == 4 ? std::sscanf(numbers, "%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3])
                          : std::sscanf(numbers, "%d,%d", &values[0], &values[1]);
    return read == count;
}

// Fills every second pixel along the four edges. GetRight and GetBottom lie just outside the
// rectangle, hence the - 1: with X 4 and width 10 the dots fall at 4, 6, 8, 10 and 12, and the
// right edge is drawn at 13.
void DrawDottedRect(Graphics& g, const Rect& r, const Color& colour)
{
    SolidBrush dot{colour};
    for (int x = r.X; x < r.GetRight(); x += 2) {
        g.FillRectangle(&dot, x, r.Y, 1, 1);
        g.FillRectangle(&dot, x, r.GetBottom() - 1, 1, 1);
    }
    for (int y = r.Y; y < r.GetBottom(); y += 2) {
        g.FillRectangle(&dot, r.X, y, 1, 1);
        g.FillRectangle(&dot, r.GetRight() - 1, y, 1, 1);
    }
}

} // namespace

// Scales from state-image to client coordinates, multiplying before dividing to keep precision: x
// 10 in an image 50 wide, placed 100 wide at 20, becomes 20 + 10 * 100 / 50 = 40. A placement
// without an image has zero size and returns the input unchanged.
Rect CVRXSkinButton::Placement::Map(const Rect& r) const
{
    if (width <= 0 || height <= 0)
        return r;
    return Rect{dest.X + r.X * dest.Width / width, dest.Y + r.Y * dest.Height / height, r.Width * dest.Width / width,
                r.Height * dest.Height / height};
}

Point CVRXSkinButton::Placement::Map(const Point& p) const
{
    if (width <= 0 || height <= 0)
        return p;
    return Point{dest.X + p.X * dest.Width / width, dest.Y + p.Y * dest.Height / height};
}

CVRXSkinButton::CVRXSkinButton()
{
    for (auto& s : m_states)
        s.textColour = 0xFF000000;
    // SetTextColors leaves this light grey alone, so a disabled link keeps it.
    m_states[StateDisabled].textColour = 0xFFD3D3D3;
}

CVRXSkinButton::~CVRXSkinButton()
{
    RemoveToolTip();
}

// The styles and the font can be changed only once the window is attached, so the preparation
// follows the base call.
BOOL CVRXSkinButton::SubclassWindow(HWND hwnd)
{
    if (!CWnd::SubclassWindow(hwnd))
        return FALSE;
    PreSubclassWindow();
    return TRUE;
}

BOOL CVRXSkinButton::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

void CVRXSkinButton::PreSubclassWindow()
{
    // The button type is a number in the low style bits, not a set of flags, so the whole mask is
    // cleared before the new type goes in.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    CWnd* parent = GetParent();
    // The family is remembered apart from the font: a resize may drop m_font, and CaptionFont then
    // builds a new one from the name.
    m_font.reset(GdiPlusFontFromHFont(parent ? parent->GetFont() : nullptr));
    if (m_font)
        m_fontFamily = m_font->m_family;
}

void CVRXSkinButton::SetSkin(UINT skinId, int style, UINT iconId)
{
    LoadSkin(skinId, style, iconId, RT_PNG_NAME, RT_PNG_NAME);
}

void CVRXSkinButton::SetSkinBitmap(UINT skinId, int style, UINT iconId)
{
    LoadSkin(skinId, style, iconId, RT_BITMAP_NAME, RT_BITMAP_NAME);
}

// Replaces all that depends on the skin. The order matters: the state size and the icon must be
// known before ParseLayout computes its defaults, and the state images must exist before
// LayNineParts composes them.
void CVRXSkinButton::LoadSkin(UINT skinId, int style, UINT iconId, const char* skinType, const char* iconType)
{
    // A skin loaded while blinking is temporary and is not recorded, so StopBlinking can return to
    // the one before it.
    if (!m_blinkPhase)
        m_remembered = Remembered{std::strcmp(skinType, RT_BITMAP_NAME) == 0 ? 1 : 2, skinId, iconId};
    m_style = style;
    m_textMode = false;
    m_skin = std::make_unique<ResBitmap>(nullptr, skinId, skinType);
    LoadIcon(iconId, iconType);
    // Old images go before the new skin is checked: after a failed load the button has no image
    // rather than that of the previous skin.
    for (auto& s : m_states) {
        s.image.reset();
        s.region = PixelRegion{};
        s.nine = CVRXNinePartLayout{};
    }
    bool loaded = m_skin->GetLastStatus() == Ok && !m_skin->IsEmpty();
    // A skin of 300 by 40 gives states of 100 by 40; columns left over by the division are unused.
    // Less than 3 pixels of width gives 0, which counts as not loaded.
    m_stateWidth = loaded ? static_cast<int>(m_skin->GetWidth()) / 3 : 0;
    m_stateHeight = loaded ? static_cast<int>(m_skin->GetHeight()) : 0;
    if (m_stateWidth <= 0) {
        Redraw();
        return;
    }
    // Style 1 fits the window to the image instead of placing the image in the window.
    if ((m_style & 0xF) == 1)
        SetWindowPos(nullptr, 0, 0, m_stateWidth, m_stateHeight, SWP_NOZORDER | SWP_NOMOVE);
    for (int i = StateNormal; i <= StatePressed; ++i)
        m_states[i].image = CopyColumn(*m_skin, i * m_stateWidth, m_stateWidth);
    m_states[StateDisabled].image.reset(CreateGrayedBitmap(*m_states[StateNormal].image, kColorKey, kColorKey));
    // Style 7 takes its region from the composed nine parts, as the shape of the raw column does
    // not fit the stretched button.
    if ((m_style & 0xF) != 7) {
        for (int i = StateNormal; i <= StatePressed; ++i)
            BuildColorKeyRegion(m_states[i].region, *m_states[i].image, kColorKey, false);
        // The grey copy has no magenta left; it is shaped as the normal look.
        m_states[StateDisabled].region = m_states[StateNormal].region;
    }
    ParseLayout(skinId);
    if ((m_style & 0xF) == 7)
        LayNineParts();
    if (m_fontFamily.empty())
        m_fontFamily = kGenericFamily;
    Redraw();
}

// The icon is a strip of three columns like the skin. If it cannot be loaded the per-state icons
// stay null and the drawing skips them.
void CVRXSkinButton::LoadIcon(UINT iconId, const char* iconType)
{
    m_iconImage.reset();
    for (auto& s : m_states)
        s.icon.reset();
    if (!iconId)
        return;
    m_iconImage = std::make_unique<ResBitmap>(nullptr, iconId, iconType);
    int width = static_cast<int>(m_iconImage->GetWidth()) / 3;
    if (m_iconImage->GetLastStatus() != Ok || width <= 0)
        return;
    for (int i = StateNormal; i <= StatePressed; ++i)
        m_states[i].icon = CopyColumn(*m_iconImage, i * width, width);
    m_states[StateDisabled].icon.reset(CreateGrayedBitmap(*m_states[StateNormal].icon, kColorKey, kColorKey));
}

// Reads the rectangles from the string resource with the same id as the skin, in coordinates of
// one column. Each missing or short tag gets its own default, so a skin works without a layout
// string.
void CVRXSkinButton::ParseLayout(UINT skinId)
{
    std::string layout = LoadStringResource(skinId);
    int w = m_stateWidth, h = m_stateHeight;
    static const char* const tags[3][3] = {{"NT", "NF", "NO"}, {"HT", "HF", "HO"}, {"PT", "PF", "PO"}};
    for (int i = StateNormal; i <= StatePressed; ++i) {
        SkinState& s = m_states[i];
        int v[4];
        if (ReadTag(layout, tags[i][0], 4, v))
            s.text = Rect{v[0], v[1], v[2], v[3]};
        else
            s.text = m_drawCaption ? Rect{0, h / 4, w, h / 2} : Rect{};
        s.focus = ReadTag(layout, tags[i][1], 4, v) ? Rect{v[0], v[1], v[2], v[3]} : Rect{4, 4, w - 8, h - 8};
        s.iconCentre = m_iconImage && ReadTag(layout, tags[i][2], 2, v) ? Point{v[0], v[1]} : Point{w / 2, h / 2};
    }
    // Disabled has no tags of its own and shares the normal layout, just as its image is made from
    // the normal one.
    SkinState& disabled = m_states[StateDisabled];
    disabled.text = m_states[StateNormal].text;
    disabled.focus = m_states[StateNormal].focus;
    disabled.iconCentre = m_states[StateNormal].iconCentre;
}

// The composed images depend on the client size, so this runs after a skin is loaded and again on
// each WM_SIZE. Without a window the client size is taken as 0 by 0.
void CVRXSkinButton::LayNineParts()
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    for (auto& s : m_states) {
        s.nine.SetStateSize(m_stateWidth, m_stateHeight);
        s.nine.SetClientSize(RectWidth(client), RectHeight(client));
        if (s.image)
            s.nine.Compose(*s.image);
    }
}

Rect CVRXSkinButton::PlacedTextRect(int state) const
{
    RECT client{};
    GetClientRect(&client);
    Rect r{0, 0, RectWidth(client), RectHeight(client)};
    return MapStateRect(state, m_states[state].text, PlaceState(state, r));
}

// Computes where the state image goes for the current style. Without an image the result is a zero
// placement, whose Map changes nothing.
CVRXSkinButton::Placement CVRXSkinButton::PlaceState(int state, const Rect& client) const
{
    Placement p;
    const Bitmap* image = m_states[state].image.get();
    if (!image)
        return p;
    p.width = static_cast<int>(image->GetWidth());
    p.height = static_cast<int>(image->GetHeight());
    int w = p.width, h = p.height;
    switch (m_style & 0xF) {
    case 0:
        // An image 60 wide in a client area 100 wide starts at 20; one wider than the area starts
        // at a negative offset and is cut on both sides.
        p.dest = Rect{client.X + (client.Width - w) / 2, client.Y + (client.Height - h) / 2, w, h};
        break;
    case 1:
        p.dest = Rect{client.X, client.Y, w, h};
        break;
    case 2:
        p.dest = Rect{client.GetRight() - w, client.GetBottom() - h, w, h};
        break;
    case 4:
    case 5:
    case 6:
        // The rectangle goes in with the image's own size and is fitted to the client area; styles
        // 4, 5 and 6 differ only in the argument 1, 0 or 2.
        p.dest = Rect{0, 0, w, h};
        AspectFitGdiPlusRect(client, p.dest, (m_style & 0xF) == 4 ? 1 : (m_style & 0xF) == 5 ? 0 : 2, 0);
        break;
    default: // 3 stretched; 7 is laid out by its nine parts
        p.dest = client;
        break;
    }
    return p;
}

// With nine parts the layout object does the mapping and only the offset is added here; the other
// styles scale linearly.
Rect CVRXSkinButton::MapStateRect(int state, const Rect& rect, const Placement& place) const
{
    if ((m_style & 0xF) == 7) {
        Rect r = m_states[state].nine.MapRect(rect);
        return Rect{r.X + place.dest.X, r.Y + place.dest.Y, r.Width, r.Height};
    }
    return place.Map(rect);
}

// The order is the priority. Blinking beats even the disabled look, disabled beats pressed, and an
// open menu or a toggled button looks pressed whether or not the mouse is over it.
int CVRXSkinButton::ChooseState(UINT itemState) const
{
    if (m_blinkPhase == 1)
        return StateNormal;
    if (m_blinkPhase == 2)
        return StateHot;
    if (itemState & ODS_DISABLED)
        return StateDisabled;
    if ((itemState & ODS_SELECTED) || m_menuOpen || (m_toggleMode && m_toggled))
        return StatePressed;
    return m_hovering ? StateHot : StateNormal;
}

// The parent's background comes first, since keyed-out pixels and a text-only button leave it
// visible. In text mode, or without an image, no region, image or focus frame is drawn.
void CVRXSkinButton::DrawOwnerItem(Graphics& g, const Rect& item, UINT, UINT, UINT itemState, UINT_PTR)
{
    CUxTheme::DrawParentBackground(m_hWnd, g, item);
    int state = ChooseState(itemState);
    const SkinState& s = m_states[state];
    bool withImage = !m_textMode && s.image;
    // Styles from 8 up have no placement here: just the background is painted, without a caption.
    if (withImage && (m_style & 0xF) >= 8)
        return;
    Placement place;
    if (withImage) {
        place = PlaceState(state, item);
        ApplyRegion(place);
        DrawStateImage(g, state, place);
    }
    DrawCaption(g, state, item, withImage ? &place : nullptr);
    if ((itemState & ODS_FOCUS) && m_focusFrame && withImage)
        DrawFocus(g, MapStateRect(state, s.focus, place));
}

// Gives the window the shape of the skin's opaque parts during the paint, when the placement for
// the current size is known.
void CVRXSkinButton::ApplyRegion(const Placement& place)
{
    if (!m_hWnd)
        return;
    std::vector<RECT> rects;
    if ((m_style & 0xF) == 7) {
        for (const Rect& r : m_states[StateNormal].nine.Region().rects)
            rects.push_back(RECT{place.dest.X + r.X, place.dest.Y + r.Y, place.dest.X + r.GetRight(),
                                 place.dest.Y + r.GetBottom()});
    } else {
        // The regions of all states are joined, so the window keeps one shape when the look
        // changes between them.
        for (const SkinState& s : m_states)
            for (const Rect& r : s.region.rects) {
                Rect m = place.Map(r);
                rects.push_back(RECT{m.X, m.Y, m.GetRight(), m.GetBottom()});
            }
    }
    // Without rectangles the window keeps the region it has. FALSE asks for no redraw, as this
    // already runs within a paint.
    if (!rects.empty())
        SetWindowRgn(m_hWnd, ExtCreateRegion(rects), FALSE);
}

// Draws the state image through up to two temporary copies, one greyed and one carrying the icon.
// The stored images stay untouched because later paints use them again; the copies live until the
// function ends, as image may point into them.
void CVRXSkinButton::DrawStateImage(Graphics& g, int state, const Placement& place)
{
    const SkinState& s = m_states[state];
    bool nine = (m_style & 0xF) == 7;
    const Bitmap* image = nine ? s.nine.Composed() : s.image.get();
    if (!image)
        return;
    std::unique_ptr<Bitmap> grey;
    // The inactive look changes only the normal state: hot, pressed and disabled are drawn as
    // usual.
    if (m_greyed && state == StateNormal) {
        grey.reset(CreateGrayedBitmap(*image, kColorKey, kColorKey));
        // The brightness is in per cent of the full channel range: 20 adds 51 to each channel.
        int add = static_cast<int>(CVRXVisualManager::GetInstance().GetGreyBrightness(m_greyFrameVariant) * 255 / 100);
        for (int i = 0; i < static_cast<int>(grey->GetWidth() * grey->GetHeight()); ++i) {
            ARGB p = grey->Pixels()[i];
            // In a grey pixel the channels are equal, so the lowest byte stands for all three.
            // With 51 added, 230 would give 281 and is held at 255; alpha is kept.
            int v = std::clamp(static_cast<int>(p & 0xFF) + add, 0, 255);
            grey->Pixels()[i] = (p & 0xFF000000) | (ARGB(v) << 16) | (ARGB(v) << 8) | ARGB(v);
        }
        image = grey.get();
    }
    std::unique_ptr<Bitmap> withIcon;
    // For nine parts the icon centre is moved into the composed image; otherwise it stays in
    // column coordinates until the placement maps it.
    Point centre = nine ? s.nine.MapPoint(s.iconCentre) : s.iconCentre;
    if (s.icon && (m_style & 0x10)) {
        // The icon goes into a copy of the state image and is placed with it.
        withIcon = std::make_unique<Bitmap>(static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()));
        std::copy(image->Pixels(), image->Pixels() + image->GetWidth() * image->GetHeight(), withIcon->Pixels());
        {
            Graphics ig(withIcon.get());
            ig.DrawImage(s.icon.get(), centre.X - static_cast<int>(s.icon->GetWidth()) / 2,
                         centre.Y - static_cast<int>(s.icon->GetHeight()) / 2);
        }
        image = withIcon.get();
    }
    ImageAttributes keyed;
    keyed.SetColorKey(Color(kColorKey), Color(kColorKey));
    // The composed nine-part image already has its final size and is drawn unscaled; other images
    // are scaled into the placement.
    Rect dest = nine ? Rect{place.dest.X, place.dest.Y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())}
                     : place.dest;
    g.DrawImage(image, dest, 0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()), &keyed);
    // Without bit 0x10 the icon is drawn on top at its own size, and only its centre follows the
    // placement, so a stretched button does not stretch its icon.
    if (s.icon && !(m_style & 0x10)) {
        Point at = nine ? Point{place.dest.X + centre.X, place.dest.Y + centre.Y} : place.Map(centre);
        int iw = static_cast<int>(s.icon->GetWidth()), ih = static_cast<int>(s.icon->GetHeight());
        g.DrawImage(s.icon.get(), Rect{at.X - iw / 2, at.Y - ih / 2, iw, ih}, 0, 0, iw, ih, &keyed);
    }
}

// Returns the cached font or makes one on demand; the object keeps ownership, and the pointer
// holds until m_font is reset. A font from the window or SetFont comes first, so the rectangle
// matters only when a skinned caption has to make its own.
const Font* CVRXSkinButton::CaptionFont(const Rect& rect)
{
    if (m_font)
        return m_font.get();
    if (!m_textMode) {
        // The size follows the caption rectangle: a height of 20 gives 18, and never less than 1.
        m_font = std::make_unique<Font>(m_fontFamily.empty() ? kGenericFamily : m_fontFamily.c_str(),
                                        static_cast<REAL>(std::max(rect.Height - 2, 1)));
        return m_font.get();
    }
    Font* made = nullptr;
    std::string family = kGenericFamily;
    REAL size = 12;
    if (CVRXWinAppBase* app = GetVRXApp()) {
        CVRXFontTool::CreateGdiPlusFont(app->m_DefaultFont, &made, 0, 0, 0);
        if (made) {
            family = made->m_family;
            size = made->m_size;
        }
        delete made;
    }
    // The window's own font overrides the size but not the family. lfHeight is negative when it
    // gives the character height, so -13 becomes 13.
    LOGFONT own{};
    if (GetObject(GetFont(), sizeof own, &own) && own.lfHeight)
        size = static_cast<REAL>(std::abs(own.lfHeight));
    m_font = std::make_unique<Font>(family.c_str(), size, FontStyleBold | FontStyleUnderline);
    return m_font.get();
}

// Text mode uses the whole item. With a skin the state's caption rectangle is used, and without a
// placement or with an empty rectangle no caption is drawn.
void CVRXSkinButton::DrawCaption(Graphics& g, int state, const Rect& item, const Placement* place)
{
    Rect rect = item;
    if (!m_textMode) {
        if (!m_drawCaption || !place)
            return;
        rect = MapStateRect(state, m_states[state].text, *place);
        if (rect.Width <= 0 || rect.Height <= 0)
            return;
    }
    const std::string text = m_hWnd ? GetWindowText() : std::string();
    if (text.empty())
        return;
    const Font* font = CaptionFont(rect);
    StringFormat format;
    format.SetLineAlignment(StringAlignmentCenter);
    int align = m_textAlignment;
    if (align == -1) {
        // BS_CENTER is BS_LEFT and BS_RIGHT together, so the mask picks out both bits. Both set,
        // or neither, means centred.
        DWORD bs = GetStyle() & BS_CENTER;
        align = bs == BS_LEFT ? 0 : bs == BS_RIGHT ? 2 : 1;
    }
    format.SetAlignment(align == 0 ? StringAlignmentNear : align == 2 ? StringAlignmentFar : StringAlignmentCenter);
    SolidBrush brush{Color(m_states[state].textColour)};
    // "&x" underlines its mnemonic, "&&" is one "&".
    DrawMnemonicString(g, text, font, RectF{REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)}, format,
                       brush);
}

void CVRXSkinButton::DrawFocus(Graphics& g, const Rect& frame)
{
    if (frame.Width > 0 && frame.Height > 0)
        DrawDottedRect(g, frame, Color(m_focusColour));
}

// Switches to text mode until a skin is loaded again. The mode is set before the width is fitted,
// because CaptionFont chooses the link font by it.
void CVRXSkinButton::SetTextColors(ARGB normal, ARGB hot, ARGB pressed, bool keepFont)
{
    m_textMode = true;
    // Resolved first, since a default pressed colour follows the hot colour actually used, not the
    // fixed default.
    ARGB hotColour = hot == kDefaultColour ? 0xFF0000CD : hot;
    m_states[StateNormal].textColour = normal == kDefaultColour ? 0xFF000000 : normal;
    m_states[StateHot].textColour = hotColour;
    m_states[StatePressed].textColour = pressed == kDefaultColour ? hotColour : pressed;
    if (!keepFont) {
        // Dropping the font makes CaptionFont build the bold, underlined one; with keepFont an
        // existing font stays and is measured as it is.
        m_font.reset();
        m_fontSetExplicitly = false;
    }
    m_focusFrame = false;
    if (!m_cursor)
        m_cursor = LoadCursorResource(IDC_VRX_HAND_CURSOR);
    FitWidthToCaption();
    Redraw();
}

// A link's font is bold and underlined, wider than the one its template
// was laid out for: the link grows to its caption rather than cut it,
// away from the side it is aligned to.
void CVRXSkinButton::FitWidthToCaption()
{
    // Mnemonic marks are not drawn as characters, so they are removed before measuring. Without a
    // window the text is empty and the width stays as it is.
    const std::string text = m_hWnd ? StripMnemonics(GetWindowText()) : std::string();
    if (text.empty())
        return;
    RECT r;
    GetWindowRect(&r);
    // MoveWindow expects a child's position in parent coordinates, while GetWindowRect gives
    // screen coordinates. The rectangle is converted as two points.
    if (HWND parent = ::GetParent(m_hWnd))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    MemoryDC scratch(1, 1);
    Graphics g(scratch.GetHDC());
    RectF box;
    g.MeasureString(text, CaptionFont(Rect{0, 0, RectWidth(r), RectHeight(r)}), PointF{0, 0}, nullptr, &box);
    // Rounded up with 2 pixels to spare: a measured width of 80.3 needs 83. The link only grows; a
    // shorter caption does not shrink it.
    const int needed = static_cast<int>(std::ceil(box.Width)) + 2;
    if (needed <= RectWidth(r))
        return;
    // A right-aligned link keeps its right edge and grows to the left.
    if ((GetStyle() & BS_CENTER) == BS_RIGHT)
        r.left = r.right - needed;
    else
        r.right = r.left + needed;
    MoveWindow(r, FALSE);
}

// A font set here survives WM_SIZE. If the copy fails, the flag stays false and CaptionFont makes
// a font when one is needed.
void CVRXSkinButton::SetFont(const CFont& font)
{
    m_font.reset(GdiPlusFontFromCFont(&font));
    m_fontSetExplicitly = m_font != nullptr;
    if (m_font)
        m_fontFamily = m_font->m_family;
    Redraw();
}

void CVRXSkinButton::SetToolTip(UINT stringId, bool activate)
{
    SetToolTipText(LoadStringResource(stringId), activate);
}

// The text is kept even when there is no window yet: the first mouse move over the button then
// creates the tip. An empty text just removes the old one.
void CVRXSkinButton::SetToolTipText(const std::string& text, bool activate)
{
    RemoveToolTip();
    m_tooltipText = text;
    m_tooltipActive = activate;
    if (!text.empty())
        CreateToolTip();
}

void CVRXSkinButton::CreateToolTip()
{
    if (!m_hWnd || m_tooltipText.empty())
        return;
    RemoveToolTip();
    m_tooltip = std::make_unique<CToolTipCtrl>();
    m_tooltip->Create(m_hWnd);
    m_tooltip->SetMaxTipWidth(GetSystemMetrics(SM_CXSCREEN) / 4);
    // The global switch is read when the tip is built. As the tip is rebuilt on each new hover, a
    // changed setting takes effect then.
    m_tooltip->Activate(m_tooltipActive && CVRXVisualManager::GetInstance().m_tooltipsEnabled);
    m_tooltip->AddTool(m_hWnd, m_tooltipText.c_str());
}

void CVRXSkinButton::RemoveToolTip()
{
    if (!m_tooltip)
        return;
    m_tooltip->Activate(FALSE);
    m_tooltip.reset();
}

void CVRXSkinButton::StartBlinking(UINT skinId, UINT ms, const char* skinType, const char* iconType)
{
    // Set before the skin is loaded: a phase other than 0 keeps LoadSkin from recording the
    // blinking skin as the one to return to. With skinId 0 the current skin blinks.
    m_blinkPhase = 1;
    if (skinId)
        LoadSkin(skinId, m_style, 0, skinType, iconType);
    SetTimer(VRX_BLINK_TIMER, ms);
    Redraw();
}

void CVRXSkinButton::StopBlinking()
{
    KillTimer(VRX_BLINK_TIMER);
    // Cleared before the reload, so the restored skin is recorded again and ChooseState returns to
    // the real state. Kind 0 means no skin was ever recorded, and a redraw is enough.
    m_blinkPhase = 0;
    if (m_remembered.kind == 1)
        SetSkinBitmap(m_remembered.skinId, m_style, m_remembered.iconId);
    else if (m_remembered.kind == 2)
        SetSkin(m_remembered.skinId, m_style, m_remembered.iconId);
    else
        Redraw();
}

// The frame variant is taken over only when the look changes; a call with the same active value
// returns early.
void CVRXSkinButton::SetActiveLook(bool active, bool frameVariant)
{
    if (m_greyed == !active)
        return;
    m_greyed = !active;
    m_greyFrameVariant = frameVariant;
    Redraw();
}

// With an empty target a press opens the caption text itself.
void CVRXSkinButton::SetLink(bool on, const std::string& target)
{
    m_linkMode = on;
    m_linkTarget = on ? target : std::string();
}

// Takes an index from 0, shows the item as the caption and tells the parent with NM_CLICK. The
// index is stored first, so the parent can read it while handling the notification.
bool CVRXSkinButton::SelectMenuItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_menuItems.size()))
        return false;
    m_selectedItem = index;
    SetWindowText(m_menuItems[static_cast<std::size_t>(index)]);
    if (CWnd* parent = GetParent()) {
        NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), NM_CLICK};
        // Sent, not posted: the header lives on the stack and must remain valid until the parent
        // has handled it.
        parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    return true;
}

void CVRXSkinButton::Redraw()
{
    ResetCache();
    if (m_hWnd)
        Invalidate(TRUE);
}

// The cursor is set on every move, but the hot look and the tip only on the first one, until
// WM_MOUSELEAVE clears m_hovering.
void CVRXSkinButton::OnMouseMove()
{
    if (m_cursor)
        SetWindowCursor(m_hWnd, m_cursor);
    if (m_hovering)
        return;
    m_hovering = true;
    Redraw();
    CreateToolTip();
}

// A button with menu items opens its menu and never toggles, even in toggle mode. m_menuOpen keeps
// the pressed look while the menu is up.
void CVRXSkinButton::OnClicked()
{
    if (!m_menuItems.empty()) {
        m_menuOpen = true;
        Redraw();
        RECT r;
        GetWindowRect(&r);
        UINT command = TrackPopupMenuItems(m_hWnd, m_menuItems, POINT{r.left, r.bottom});
        // Commands count from 1 and 0 means nothing was chosen: the third item is command 3 and
        // index 2.
        if (command)
            SelectMenuItem(static_cast<int>(command) - 1);
        m_menuOpen = false;
        Redraw();
        if (command && GetParent())
            GetParent()->PostMessage(WM_COMMAND, command, 0);
        return;
    }
    if (m_toggleMode) {
        m_toggled = !m_toggled;
        // Without this a button just toggled off would look hot under the mouse; it looks normal
        // until the next move.
        m_hovering = false;
        Redraw();
    }
}

BOOL CVRXSkinButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (HandleWndMsg(m_hWnd, message, result))
        return TRUE;
    switch (message) {
    case WM_SETTEXT:
        // The new text is stored before the redraw, so the paint reads the new caption. An
        // unchanged text goes to the base without a redraw.
        if (m_drawCaption && GetWindowText() != (lParam ? reinterpret_cast<const char*>(lParam) : "")) {
            *result = DefWindowProc(message, wParam, lParam);
            Redraw();
            return TRUE;
        }
        break;
    case WM_SETFONT:
        // This font is not marked as explicit, so the next WM_SIZE drops it, though its family
        // name is kept.
        if (m_drawCaption && wParam) {
            m_font.reset(GdiPlusFontFromHFont(reinterpret_cast<HFONT>(wParam)));
            if (m_font)
                m_fontFamily = m_font->m_family;
        }
        break;
    // The parent sends its owner-draw and command messages back to the button, which handles them
    // here itself.
    case OCM__BASE + WM_DRAWITEM:
        HandleDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        *result = TRUE;
        return TRUE;
    case OCM__BASE + WM_COMMAND:
        if (HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED)
            OnClicked();
        *result = 0; // the parent hears of the click too
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove();
        break;
    case WM_MOUSELEAVE:
        m_hovering = false;
        Redraw();
        break;
    case WM_LBUTTONDOWN:
        Redraw();
        if (m_linkMode)
            ShellOpen(m_linkTarget.empty() ? GetWindowText() : m_linkTarget);
        break;
    case WM_LBUTTONUP:
        Redraw();
        break;
    case WM_SIZE:
        // A font made for the old caption height no longer fits, so it is made anew at the next
        // paint unless SetFont chose it.
        if (!m_fontSetExplicitly)
            m_font.reset();
        if (m_tooltip)
            CreateToolTip();
        // The state width is 0 when no skin is loaded, and then there is nothing to compose.
        if ((m_style & 0xF) == 7 && m_stateWidth > 0)
            LayNineParts();
        break;
    case WM_TIMER:
        // A tick already queued when the timer is killed can still arrive. Without the phase check
        // it would turn 0 into 1 and hold the button in the blinking look.
        if (wParam == VRX_BLINK_TIMER && m_blinkPhase) {
            m_blinkPhase = m_blinkPhase == 1 ? 2 : 1;
            Redraw();
        }
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
