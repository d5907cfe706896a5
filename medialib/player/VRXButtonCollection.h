// A row of image buttons inside a window that paints itself: the host
// passes the mouse points, places the buttons and asks for painting; the
// collection keeps each button's state (normal, hover, pressed, disabled)
// and tells the host through one callback when to capture or release the
// mouse, when a button was clicked and when to repaint. Two neighbours can
// form a pair that shares one place and swaps on every click.
#pragma once

#include "platform/gdiplus/Graphics.h"
#include "platform/win/WinTypes.h"

#include <array>
#include <memory>
#include <vector>

struct ButtonCollectionEvent {
    enum Kind { Capture = 0, Release = 1, Click = 2, Repaint = 3 };
    int kind = Repaint;
    // The clicked button's place for a click, else -1.
    int place = -1;
    // The host repaints before acting (clicks and repaints).
    BYTE repaint = 0;
};

using ButtonCollectionCallback = int (*)(void* context, ButtonCollectionEvent* event);

struct CollectionButton {
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
    enum Role { NoPair = -1, FirstOfPair = 0, SecondOfPair = 1 };
    int place = 0;
    Gdiplus::Rect rect;
    int state = Normal;
    BYTE visible = 1;
    int role = NoPair;
    // Normal, hover, pressed and disabled.
    std::array<std::unique_ptr<Gdiplus::Bitmap>, 4> bitmaps;

    // The image of the resource: three equal states side by side.
    HRESULT LoadImages(UINT imageId);
};

class ButtonCollection {
public:
    ButtonCollection(ButtonCollectionCallback callback, void* context) : m_callback(callback), m_context(context) {}

    HRESULT AddButton(UINT imageId, bool secondOfPair);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    HRESULT SetEnabled(bool enabled, int place);
    HRESULT SetHidden(int place, bool hidden);
    // All zeros outside the collection.
    Gdiplus::Rect GetButtonRect(int place) const;
    void SetButtonRect(int place, const Gdiplus::Rect& rect);
    // Every first of a pair followed by its second takes the second's rectangle.
    void SharePairPlaces();
    // The first visible button under the point, or null.
    CollectionButton* HitTest(POINT point) const;
    // Null outside the collection.
    const CollectionButton* GetButton(int place) const;

    void MouseDown(POINT point);
    void MouseMove(POINT point);
    void MouseUp(POINT point);
    // 0, or the first failure: 8 for a state outside 0..3, 1 for a missing bitmap.
    int Paint(Gdiplus::Graphics& graphics) const;

private:
    bool Inside(int place) const { return place >= 0 && place < GetCount(); }
    // Every other visible button that is neither normal nor disabled
    // becomes normal; a pressed one is released first when asked. Whether
    // anything changed.
    bool NormaliseOthers(const CollectionButton* hit, bool releasePressed);
    HRESULT Send(int kind, int place = -1);

    std::vector<std::unique_ptr<CollectionButton>> m_buttons;
    ButtonCollectionCallback m_callback;
    void* m_context;
    CollectionButton* m_pressed = nullptr;
};
