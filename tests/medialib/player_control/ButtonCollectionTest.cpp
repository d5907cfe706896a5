// The button collection: mouse sequences to the events it sends and the
// states it leaves, pairs, disabled buttons, painting and its errors.
#include "medialib/player/DSGMediaPlayerResources.h"
#include "medialib/player/VRXButtonCollection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = ButtonCollectionEvent::Kind;

// A copy of the event fields the tests compare; the defaulted equality lets whole event lists be
// checked at once. The place is -1 for events that concern no single button, and Click carries the
// button's place.
struct Sent {
    int kind;
    int place;
    bool operator==(const Sent&) const = default;
};

// The callback given to the collection, with the test's event list as its context. It also checks
// each event's repaint flag, which must be 1 for Click and Repaint and 0 for the others.
int Record(void* context, ButtonCollectionEvent* event)
{
    auto* sent = static_cast<std::vector<Sent>*>(context);
    EXPECT_EQ(event->kind == Kind::Click || event->kind == Kind::Repaint ? 1 : 0, event->repaint);
    sent->push_back({event->kind, event->place});
    return 0;
}

// Play at place 0; sound on and muted (a pair) sharing place 1 and 2.
class ButtonCollectionTest : public ::testing::Test {
protected:
    // The order of adding fixes the places, and a button added with true pairs with the one just
    // before it. Only place 2 of the pair gets a rectangle, so SharePairPlaces must come last to
    // give place 1 the same one.
    void SetUp() override
    {
        RegisterMediaPlayerResources();
        ASSERT_EQ(S_OK, buttons.AddButton(IDB_MEDIAPLAYER_PLAY, false));
        ASSERT_EQ(S_OK, buttons.AddButton(IDB_MEDIAPLAYER_SOUND_ON, false));
        ASSERT_EQ(S_OK, buttons.AddButton(IDB_MEDIAPLAYER_MUTED, true));
        buttons.SetButtonRect(0, {0, 0, 26, 22});
        buttons.SetButtonRect(2, {40, 0, 26, 22});
        buttons.SharePairPlaces();
    }

    // Declared before the collection, which keeps its address, so the list is built first and
    // outlives it.
    std::vector<Sent> sent;
    ButtonCollection buttons{&Record, &sent};
};

enum Op { Down, Move, Up };
// Play covers x from 0 to 26 and the pair x from 40 to 66, so 10 and 50 hit them and 200 misses
// both.
constexpr POINT kPlay{10, 10}, kPair{50, 10}, kAway{200, 10};

// One mouse script with the events, states and visibility it should leave. In the states, 0 is
// idle, 1 is under the mouse and 3 is disabled.
struct Sequence {
    const char* name;
    std::function<void(ButtonCollection&)> prepare;
    std::vector<std::pair<Op, POINT>> steps;
    std::vector<Sent> events;
    std::vector<int> states; // places 0, 1, 2
    std::vector<int> visible;
};

// A click on the pair reports the place that was showing and then swaps which half is visible. The
// half that gets hidden keeps its last state, which is why two clicks leave 1 at both places. A
// second move inside the same button sends nothing, so three moves give two repaints.
TEST_F(ButtonCollectionTest, MouseSequencesGiveTheirEventsAndStates)
{
    const Sequence cases[] = {
        {"a click", {}, {{Down, kPlay}, {Up, kPlay}},
         {{Kind::Capture, -1}, {Kind::Repaint, -1}, {Kind::Release, -1}, {Kind::Click, 0}}, {1, 0, 0}, {1, 1, 0}},
        {"press, leave, release: no click, mouse released", {}, {{Down, kPlay}, {Move, kAway}, {Up, kAway}},
         {{Kind::Capture, -1}, {Kind::Repaint, -1}, {Kind::Repaint, -1}, {Kind::Release, -1}}, {0, 0, 0}, {1, 1, 0}},
        {"press, leave, come back, release clicks", {}, {{Down, kPlay}, {Move, kAway}, {Move, kPlay}, {Up, kPlay}},
         {{Kind::Capture, -1}, {Kind::Repaint, -1}, {Kind::Repaint, -1}, {Kind::Repaint, -1}, {Kind::Release, -1},
          {Kind::Click, 0}},
         {1, 0, 0}, {1, 1, 0}},
        {"press one, release over another", {}, {{Down, kPlay}, {Move, kPair}, {Up, kPair}},
         {{Kind::Capture, -1}, {Kind::Repaint, -1}, {Kind::Repaint, -1}, {Kind::Release, -1}}, {0, 1, 0}, {1, 1, 0}},
        {"hover comes and goes once", {}, {{Move, kPlay}, {Move, {11, 11}}, {Move, kAway}},
         {{Kind::Repaint, -1}, {Kind::Repaint, -1}}, {0, 0, 0}, {1, 1, 0}},
        {"a pair swaps on a click", {}, {{Down, kPair}, {Up, kPair}},
         {{Kind::Capture, -1}, {Kind::Repaint, -1}, {Kind::Release, -1}, {Kind::Click, 1}}, {0, 1, 0}, {1, 0, 1}},
        {"and swaps back on the next", {}, {{Down, kPair}, {Up, kPair}, {Down, kPair}, {Up, kPair}},
         {{Kind::Capture, -1}, {Kind::Repaint, -1}, {Kind::Release, -1}, {Kind::Click, 1}, {Kind::Capture, -1},
          {Kind::Repaint, -1}, {Kind::Release, -1}, {Kind::Click, 2}},
         {0, 1, 1}, {1, 1, 0}},
        {"a disabled button ignores the mouse", [](ButtonCollection& b) { b.SetEnabled(false, 0); },
         {{Move, kPlay}, {Down, kPlay}, {Up, kPlay}}, {}, {3, 0, 0}, {1, 1, 0}},
        {"a hidden button is not hit", [](ButtonCollection& b) { b.SetHidden(0, true); },
         {{Down, kPlay}, {Up, kPlay}}, {}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Cleared before prepare runs, so the cases that expect no events also show that
        // SetEnabled and SetHidden send none.
        sent.clear();
        if (c.prepare)
            c.prepare(buttons);
        for (auto [op, point] : c.steps)
            op == Down ? buttons.MouseDown(point) : op == Move ? buttons.MouseMove(point) : buttons.MouseUp(point);
        EXPECT_EQ(c.events, sent);
        for (int place = 0; place < 3; ++place) {
            EXPECT_EQ(c.states[std::size_t(place)], buttons.GetButton(place)->state) << "place " << place;
            EXPECT_EQ(c.visible[std::size_t(place)], buttons.GetButton(place)->visible) << "place " << place;
        }
        // Empties the collection so that the next round's SetUp adds its buttons from place 0
        // again.
        buttons.RemoveAll();
    }
}

TEST_F(ButtonCollectionTest, ErrorsOfAddingAndOfPlacesOutside)
{
    ButtonCollection other(&Record, &sent);
    EXPECT_EQ(E_UNEXPECTED, other.AddButton(IDB_MEDIAPLAYER_MUTED, true)); // no first of the pair
    EXPECT_EQ(E_UNEXPECTED, other.AddButton(4242, false));                 // no such image
    // A refused add leaves no half-made button behind.
    EXPECT_EQ(0, other.GetCount());
    EXPECT_EQ(E_UNEXPECTED, buttons.AddButton(IDB_MEDIAPLAYER_PAUSE, true)); // the one before is paired
    EXPECT_EQ(3, buttons.GetCount());
    for (int place : {-1, 3}) {
        EXPECT_EQ(E_INVALIDARG, buttons.SetEnabled(false, place));
        EXPECT_EQ(E_INVALIDARG, buttons.SetHidden(place, true));
        // Has no result to check, so the rectangle is read back: had it been stored, the sum below
        // would be 10 and not 0.
        buttons.SetButtonRect(place, {1, 2, 3, 4});
        Gdiplus::Rect r = buttons.GetButtonRect(place);
        EXPECT_EQ(0, r.X + r.Y + r.Width + r.Height);
    }
    ButtonCollection silent(nullptr, nullptr);
    ASSERT_EQ(S_OK, silent.AddButton(IDB_MEDIAPLAYER_PLAY, false));
    // The point hits although no rectangle was set, so adding a button already gives it an area at
    // the origin.
    silent.MouseDown({5, 5}); // no callback to tell: traced, nothing breaks
    EXPECT_EQ(CollectionButton::Pressed, silent.GetButton(0)->state);
    EXPECT_EQ(26, buttons.GetButtonRect(0).Width); // one third of the strip
}

} // namespace
