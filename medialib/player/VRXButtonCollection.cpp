/*
 * Cuts each button's images from one strip resource, then turns mouse points into state changes
 * and callback events. The three mouse methods work alike: HitTest finds the button under the
 * point, NormaliseOthers resets the rest, then the hit button changes state and Send reports to
 * the host. m_pressed ties a press to the moves and the release that follow; it points into
 * m_buttons, which owns the buttons. Paint draws from the states these calls leave behind.
 */
#include "medialib/player/VRXButtonCollection.h"

#include "platform/gdiplus/ResBitmap.h"
#include "vrx/GdiPlusTools.h"
#include "vrx/VRXTrace.h"

namespace {

constexpr const char* kSource = ".\\VRXButtonCollection.cpp";
constexpr Gdiplus::ARGB kColorKey = 0xFFFF00FF;

// The columns [left, left + width) of the strip as a bitmap of their own.
std::unique_ptr<Gdiplus::Bitmap> CopyColumns(const Gdiplus::Bitmap& strip, int left, int width)
{
    int height = static_cast<int>(strip.GetHeight());
    auto part = std::make_unique<Gdiplus::Bitmap>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            part->SetPixel(x, y, strip.GetPixel(left + x, y));
    return part;
}

bool Contains(const Gdiplus::Rect& r, POINT p)
{
    // Right and bottom edges are exclusive, so touching rectangles never both match: with X 0 and
    // width 10, x = 9 is inside and x = 10 belongs to the neighbour.
    return p.x >= r.X && p.x < r.X + r.Width && p.y >= r.Y && p.y < r.Y + r.Height;
}

} // namespace

HRESULT CollectionButton::LoadImages(UINT imageId)
{
    Gdiplus::ResBitmap strip;
    if (!strip.LoadFromResource(nullptr, imageId, "PNG") || strip.GetWidth() < 3)
        return E_UNEXPECTED;
    // Rounds down, so a strip 100 wide gives three images of 33 and its last column is unused. The
    // check for at least 3 columns keeps this from being 0.
    int width = static_cast<int>(strip.GetWidth()) / 3;
    rect = Gdiplus::Rect{0, 0, width, static_cast<int>(strip.GetHeight())};
    state = Normal;
    for (int i = 0; i < 3; ++i)
        bitmaps[std::size_t(i)] = CopyColumns(strip, i * width, width);
    // The strip has no disabled image; it is derived from the normal one, which must already have
    // been copied.
    bitmaps[Disabled].reset(CreateGrayedBitmap(*bitmaps[Normal], kColorKey, kColorKey));
    return S_OK;
}

HRESULT ButtonCollection::AddButton(UINT imageId, bool secondOfPair)
{
    auto button = std::make_unique<CollectionButton>();
    // Taken before the push, so place equals the button's index in m_buttons. It stays true
    // because buttons are only appended or cleared together; MouseUp relies on it to find a
    // partner.
    button->place = GetCount();
    if (FAILED(button->LoadImages(imageId)))
        return ReportError(theTrace, kSource, 118, E_UNEXPECTED);
    if (secondOfPair) {
        // The partner is the button added just before, and it must still be unpaired. After A and
        // B form a pair, adding C as a second fails, because B already has a role.
        if (m_buttons.empty() || m_buttons.back()->role != CollectionButton::NoPair)
            return ReportError(theTrace, kSource, 127, E_UNEXPECTED);
        m_buttons.back()->role = CollectionButton::FirstOfPair;
        button->role = CollectionButton::SecondOfPair;
        // Only one of a pair shows at a time; the second waits hidden until the first is clicked.
        button->visible = 0;
    }
    m_buttons.push_back(std::move(button));
    return S_OK;
}

void ButtonCollection::RemoveAll()
{
    // Points into a button that the next line destroys.
    m_pressed = nullptr;
    m_buttons.clear();
}

HRESULT ButtonCollection::SetEnabled(bool enabled, int place)
{
    if (!Inside(place))
        return ReportError(theTrace, kSource, 164, E_INVALIDARG);
    CollectionButton& button = *m_buttons[std::size_t(place)];
    button.state = enabled ? CollectionButton::Normal : CollectionButton::Disabled;
    if (m_pressed == &button && !enabled)
        m_pressed = nullptr;
    return S_OK;
}

HRESULT ButtonCollection::SetHidden(int place, bool hidden)
{
    if (!Inside(place))
        return ReportError(theTrace, kSource, 178, E_INVALIDARG);
    m_buttons[std::size_t(place)]->visible = hidden ? 0 : 1;
    return S_OK;
}

Gdiplus::Rect ButtonCollection::GetButtonRect(int place) const
{
    return Inside(place) ? m_buttons[std::size_t(place)]->rect : Gdiplus::Rect{0, 0, 0, 0};
}

void ButtonCollection::SetButtonRect(int place, const Gdiplus::Rect& rect)
{
    if (Inside(place))
        m_buttons[std::size_t(place)]->rect = rect;
}

void ButtonCollection::SharePairPlaces()
{
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty collection. The
    // host sets the second's rectangle before calling this, since the first's own is overwritten.
    for (std::size_t i = 0; i + 1 < m_buttons.size(); ++i)
        if (m_buttons[i]->role == CollectionButton::FirstOfPair &&
            m_buttons[i + 1]->role == CollectionButton::SecondOfPair)
            m_buttons[i]->rect = m_buttons[i + 1]->rect;
}

CollectionButton* ButtonCollection::HitTest(POINT point) const
{
    for (const auto& button : m_buttons)
        if (button->visible && Contains(button->rect, point))
            return button.get();
    return nullptr;
}

const CollectionButton* ButtonCollection::GetButton(int place) const
{
    return Inside(place) ? m_buttons[std::size_t(place)].get() : nullptr;
}

bool ButtonCollection::NormaliseOthers(const CollectionButton* hit, bool releasePressed)
{
    bool changed = false;
    for (const auto& button : m_buttons) {
        CollectionButton& b = *button;
        if (&b == hit || !b.visible || b.state == CollectionButton::Normal || b.state == CollectionButton::Disabled)
            continue;
        // The host is called while the loop still walks m_buttons, so its Release handling must
        // not add or remove buttons.
        if (releasePressed && b.state == CollectionButton::Pressed)
            Send(ButtonCollectionEvent::Release);
        b.state = CollectionButton::Normal;
        changed = true;
    }
    return changed;
}

void ButtonCollection::MouseDown(POINT point)
{
    CollectionButton* hit = HitTest(point);
    bool changed = NormaliseOthers(hit, false);
    // A disabled button swallows the press; one that is already pressed does not capture the mouse
    // a second time.
    if (hit && hit->state != CollectionButton::Disabled && hit->state != CollectionButton::Pressed) {
        hit->state = CollectionButton::Pressed;
        m_pressed = hit;
        Send(ButtonCollectionEvent::Capture);
        Send(ButtonCollectionEvent::Repaint);
        return;
    }
    if (changed)
        Send(ButtonCollectionEvent::Repaint);
}

void ButtonCollection::MouseMove(POINT point)
{
    CollectionButton* hit = HitTest(point);
    bool changed = NormaliseOthers(hit, false);
    // Dragging off a pressed button turns it normal but keeps m_pressed, so coming back shows it
    // pressed again. Any other enabled button passed on the way only gets the hover state.
    if (hit && m_pressed == hit) {
        changed |= hit->state != CollectionButton::Pressed;
        hit->state = CollectionButton::Pressed;
    } else if (hit && hit->state != CollectionButton::Disabled && hit->state != CollectionButton::Hover) {
        hit->state = CollectionButton::Hover;
        changed = true;
    }
    if (changed)
        Send(ButtonCollectionEvent::Repaint);
}

// A press that ends away from its button still releases the mouse.
void ButtonCollection::MouseUp(POINT point)
{
    CollectionButton* hit = HitTest(point);
    // Must be worked out before NormaliseOthers, which sends Release for such a button and resets
    // the state tested here.
    bool released = m_pressed && m_pressed != hit && m_pressed->state == CollectionButton::Pressed;
    bool changed = NormaliseOthers(hit, true);
    if (hit && hit->state != CollectionButton::Disabled) {
        // A click needs the press and the release on the same button, still shown as pressed.
        if (hit == m_pressed && hit->state == CollectionButton::Pressed) {
            hit->state = CollectionButton::Hover;
            Send(ButtonCollectionEvent::Release);
            released = true;
            if (hit->role != CollectionButton::NoPair) {
                // Partners are neighbours: for a pair at places 2 and 3, a click on 2 shows 3, and
                // the next click on 3 shows 2 again.
                std::size_t partner = std::size_t(hit->role == CollectionButton::FirstOfPair ? hit->place + 1
                                                                                              : hit->place - 1);
                hit->visible = 0;
                m_buttons[partner]->visible = 1;
            }
            m_pressed = nullptr;
            // Sent last, with the pair swapped and m_pressed cleared, so a host that queries the
            // collection from its callback sees the finished state. The event carries the button
            // that was clicked, not the partner now visible.
            Send(ButtonCollectionEvent::Click, hit->place);
        } else if (hit->state != CollectionButton::Hover) {
            hit->state = CollectionButton::Hover;
            Send(ButtonCollectionEvent::Repaint);
        }
    } else if (changed) {
        Send(ButtonCollectionEvent::Repaint);
    }
    // Covers a press dragged off its button: MouseMove has already made it normal, so neither path
    // above sent the Release that balances the Capture.
    if (m_pressed && !released)
        Send(ButtonCollectionEvent::Release);
    m_pressed = nullptr;
}

int ButtonCollection::Paint(Gdiplus::Graphics& graphics) const
{
    Gdiplus::ImageAttributes key;
    // Low and high key are equal, so only pixels of exactly this colour are left out and the
    // background shows through.
    key.SetColorKey(Gdiplus::Color(kColorKey), Gdiplus::Color(kColorKey));
    for (const auto& button : m_buttons) {
        if (!button->visible)
            continue;
        if (button->state < 0 || button->state > 3)
            return 8;
        const Gdiplus::Bitmap* image = button->bitmaps[std::size_t(button->state)].get();
        if (!image)
            return 1;
        graphics.DrawImage(image, button->rect, 0, 0, static_cast<INT>(image->GetWidth()),
                           static_cast<INT>(image->GetHeight()), &key);
    }
    return 0;
}

HRESULT ButtonCollection::Send(int kind, int place)
{
    if (!m_callback)
        return ReportError(theTrace, kSource, 452, E_UNEXPECTED);
    ButtonCollectionEvent event;
    event.kind = kind;
    event.place = place;
    event.repaint = kind == ButtonCollectionEvent::Click || kind == ButtonCollectionEvent::Repaint ? 1 : 0;
    return m_callback(m_context, &event);
}
