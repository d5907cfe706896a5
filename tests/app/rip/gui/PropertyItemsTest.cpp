// The ripping property list and its items on the X server: real presses
// on names, boxes and values, typed tag texts, and what the owner is sent.
#include "app/rip/BCGPropListCustom.h"
#include "app/rip/CheckBoxGroupCustom.h"
#include "app/rip/CheckBoxPropCustom.h"
#include "app/rip/EditPropCustom.h"
#include "app/rip/PropCheckBox.h"
#include "app/rip/PropertyMessages.h"
#include "platform/ui/SysColors.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/timer.h>

#include <utility>
#include <vector>

namespace {

// The owner window: what the list and its items send it, in order
// (kKitChanged for the list's own change notification).
constexpr WPARAM kKitChanged = 0xFFFF;

// Stands in for the real parent window: it records what arrives and answers nothing of its own.
// Both kinds of property message share one vector, so a test can check their order relative to
// each other as well as their content.
class Owner : public CWnd {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_RIP_PROPERTY || message == CBCGPropList::BCGM_PROPERTY_CHANGED) {
            // The kit's own wParam is dropped and kKitChanged stored in its place, which keeps its
            // entries distinct from the codes sent with WM_RIP_PROPERTY.
            received.emplace_back(message == WM_RIP_PROPERTY ? wParam : kKitChanged,
                                  reinterpret_cast<CBCGProp*>(lParam));
            *result = 0;
            // TRUE with a zero result ends the handling here, so the base class never sees these
            // messages.
            return TRUE;
        }
        // Only the low word holds the command id. Unlike the property messages, a command is noted
        // and still goes on to the base class.
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    // The item pointers are borrowed and serve only for comparison.
    std::vector<std::pair<WPARAM, CBCGProp*>> received;
    std::vector<UINT> commands;
};

POINT Middle(const RECT& r)
{
    // Integer division rounds an odd sum: a rectangle from 10 to 25 across gives 17.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool SameColour(const wxImage& shot, int x, int y, COLORREF colour)
{
    // An exact match on all three channels, so a blended edge pixel does not count.
    return shot.GetRed(x, y) == GetRValue(colour) && shot.GetGreen(x, y) == GetGValue(colour) &&
           shot.GetBlue(x, y) == GetBValue(colour);
}

// Whether any pixel of the square shows the colour.
bool ShowsColour(const wxImage& shot, const RECT& square, COLORREF colour)
{
    // Right and bottom are exclusive, as usual for a RECT. Pixels outside the shot are skipped, so
    // a square wholly off the image yields false.
    for (int y = square.top; y < square.bottom; ++y)
        for (int x = square.left; x < square.right; ++x)
            if (x >= 0 && y >= 0 && x < shot.GetWidth() && y < shot.GetHeight() && SameColour(shot, x, y, colour))
                return true;
    return false;
}

// Each test starts with a fresh list: an enabled title holding six items, then a disabled title
// holding one chapter. Tests drive it with real input and read the result from the items and from
// the owner's record.
class PropertyItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateEx(0, "", "Ripping items", WS_POPUP | WS_OVERLAPPEDWINDOW, RECT{40, 40, 640, 440},
                                     nullptr, 0));
        // The list is a child window, so the owner has to be created before it.
        ASSERT_TRUE(m_list.Create(WS_VISIBLE, RECT{0, 0, 600, 400}, &m_owner, IDC_RIP_PROPERTY_LIST));
        m_title = new CCheckBoxGroupCustom("Título 1 (00:00:10)", 0, FALSE, &m_owner);
        m_split = new CBCGProp("Splitting", "Por Capítulo", "", 0x10000);
        m_split->AddOption("Por programa");
        m_split->AddOption("Por Capítulo");
        // With typing off, the value can only be picked from the two options, which is why a click
        // on it opens a drop-down list.
        m_split->AllowEdit(FALSE);
        // The first argument is the length limit: 0 here means none, while the album below stops
        // at 5 characters.
        m_artist = new CEditPropCustom(0, "Artista", "");
        m_album = new CEditPropCustom(5, "Album", "");
        m_year = new CBCGProp("Año", "", "", 0, "DDDD", "____");
        m_chapter = new CCheckBoxPropCustom(" 01.  (00:00:04)", "First Tone", FALSE, &m_owner);
        m_disabledChapter = new CCheckBoxPropCustom(" 02.  (00:00:06)", "Second Tone", FALSE, &m_owner);
        m_disabledChapter->Enable(FALSE);
        for (CBCGProp* item : {static_cast<CBCGProp*>(m_split), static_cast<CBCGProp*>(m_artist),
                               static_cast<CBCGProp*>(m_album), m_year, static_cast<CBCGProp*>(m_chapter),
                               static_cast<CBCGProp*>(m_disabledChapter)})
            m_title->AddSubItem(item);
        m_disabledTitle = new CCheckBoxGroupCustom("Título 2 (00:00:04)", 1, FALSE, &m_owner);
        m_disabledTitle->AddSubItem(new CCheckBoxPropCustom(" 01.  (00:00:04)", "Only", FALSE, &m_owner));
        m_disabledTitle->Enable(FALSE);
        m_list.AddProperty(m_title);
        m_list.AddProperty(m_disabledTitle);
        m_owner.ShowWindow(SW_SHOW);
        // Gives the windows time to appear and paint before real clicks are aimed at them.
        pump(200);
    }

    void ClickAt(POINT p) { clickOn(m_list.m_hWnd, p.x, p.y); }
    void DoubleClickAt(POINT p)
    {
        // The simulator's double click takes no position, so this single click first brings the
        // pointer to the point.
        ClickAt(p);
        wxUIActionSimulator sim;
        sim.MouseDblClick();
        pump(100);
    }
    // A point of the name cell past its check box.
    static POINT NameText(const CBCGProp& item)
    {
        RECT name = item.GetNameRect();
        return POINT{name.left + 60, (name.top + name.bottom) / 2};
    }
    // Waits, because the message follows the click only once events are processed. The whole
    // record is searched, so an older match counts too; clear it first when a new message is
    // needed.
    bool Received(WPARAM code, CBCGProp* item)
    {
        return waitFor([&] {
            for (const auto& m : m_owner.received)
                if (m.first == code && m.second == item)
                    return true;
            return false;
        });
    }
    // Opens the editor with a click, types, commits with Return and returns the value the item
    // then holds. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::string TypeInto(CBCGProp& item, const char* text)
    {
        ClickAt(Middle(item.GetValueRect()));
        EXPECT_TRUE(waitFor([&] { return item.IsInPlaceEditing(); }));
        pump(100);
        wxUIActionSimulator sim;
        sim.Text(text);
        pump(100);
        pressKey(WXK_RETURN);
        EXPECT_TRUE(waitFor([&] { return !item.IsInPlaceEditing(); }));
        return item.GetValue();
    }

    // Declared before the list, which takes its address, and therefore destroyed after it.
    Owner m_owner;
    CBCGPropListCustom m_list{&m_owner};
    CCheckBoxGroupCustom* m_title = nullptr;
    CCheckBoxGroupCustom* m_disabledTitle = nullptr;
    CBCGProp* m_split = nullptr;
    CEditPropCustom* m_artist = nullptr;
    CEditPropCustom* m_album = nullptr;
    CBCGProp* m_year = nullptr;
    CCheckBoxPropCustom* m_chapter = nullptr;
    CCheckBoxPropCustom* m_disabledChapter = nullptr;
};

TEST_F(PropertyItemsTest, ANameClickNotifiesAndOnlyTheBoxToggles)
{
    ClickAt(NameText(*m_chapter));
    ASSERT_TRUE(Received(kRipItemNameClicked, m_chapter));
    EXPECT_EQ(0, m_chapter->m_bChecked) << "outside the box";
    ClickAt(Middle(propcheckbox::SquareOf(m_chapter->GetNameRect())));
    EXPECT_TRUE(waitFor([&] { return m_chapter->m_bChecked == 1; }));

    m_owner.received.clear();
    ClickAt(Middle(propcheckbox::SquareOf(m_title->GetNameRect())));
    ASSERT_TRUE(Received(kRipGroupNameClicked, m_title));
    // The title's box went from 0 to 1 by its own click.
    EXPECT_EQ(1, m_title->m_bChecked);
    EXPECT_EQ(1, m_chapter->m_bChecked) << "the owner, not the group, sets the chapters";
}

TEST_F(PropertyItemsTest, DisabledItemsNeitherToggleNorHideTheGroupBox)
{
    ClickAt(Middle(propcheckbox::SquareOf(m_disabledChapter->GetNameRect())));
    // Waiting for the notification first proves the click was handled, so the 0 below is not
    // merely read too early.
    ASSERT_TRUE(Received(kRipItemNameClicked, m_disabledChapter));
    EXPECT_EQ(0, m_disabledChapter->m_bChecked);
    ClickAt(Middle(propcheckbox::SquareOf(m_disabledTitle->GetNameRect())));
    ASSERT_TRUE(Received(kRipGroupNameClicked, m_disabledTitle));
    EXPECT_EQ(0, m_disabledTitle->m_bChecked);

    m_chapter->m_bChecked = 1;
    // Setting the member directly repaints nothing, hence the explicit redraw before the shot.
    m_chapter->Redraw();
    wxImage shot = ScreenShotOfClient(m_list.m_hWnd, 600, 400, artifactPath("rip-property-items.png"),
                                      [&](const wxImage& s) {
                                          // The shot is accepted once the tick's colour shows in
                                          // the chapter's box, so the frame checks below look at
                                          // the updated picture.
                                          return ShowsColour(s, propcheckbox::SquareOf(m_chapter->GetNameRect()),
                                                             GetSysColor(COLOR_WINDOWTEXT));
                                      });
    ASSERT_TRUE(shot.IsOk());
    COLORREF frame = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_TRUE(ShowsColour(shot, propcheckbox::SquareOf(m_chapter->GetNameRect()), frame));
    EXPECT_FALSE(ShowsColour(shot, propcheckbox::SquareOf(m_disabledChapter->GetNameRect()), frame))
        << "a disabled chapter has no box";
    EXPECT_TRUE(ShowsColour(shot, propcheckbox::SquareOf(m_disabledTitle->GetNameRect()), frame))
        << "a disabled title keeps its box";
}

TEST_F(PropertyItemsTest, ADoubleClickDoesNothingToAChapter)
{
    DoubleClickAt(NameText(*m_chapter));
    ASSERT_TRUE(Received(kRipItemNameClicked, m_chapter));
    // Leaves time for a late effect of the second press to show before the state is checked as
    // unchanged.
    pump(100);
    EXPECT_EQ(0, m_chapter->m_bChecked);
    EXPECT_EQ("First Tone", m_chapter->GetValue());
    // The kit's own items take their next option on a double click.
    DoubleClickAt(NameText(*m_split));
    // The value starts at the last option, "Por Capítulo", so the next one wraps round to the
    // first.
    EXPECT_TRUE(waitFor([&] { return m_split->GetValue() == "Por programa"; }));
}

TEST_F(PropertyItemsTest, EditsKeepTheirLimitAndChangesReachTheOwnerFirst)
{
    EXPECT_EQ("abcdefgh", TypeInto(*m_artist, "abcdefgh")) << "limit 0: any length";
    EXPECT_EQ("abcde", TypeInto(*m_album, "abcdefgh")) << "limit 5";
    // The comparison is exact: for each edit the owner's message precedes the kit's, and clicking
    // a value cell adds no name-click entry.
    std::vector<std::pair<WPARAM, CBCGProp*>> expected{{kRipPropertyChanged, m_artist},
                                                        {kKitChanged, m_artist},
                                                        {kRipPropertyChanged, m_album},
                                                        {kKitChanged, m_album}};
    EXPECT_EQ(expected, m_owner.received);
    // A chapter's title holds to its limit as the tags do.
    m_chapter->SetMaxLength(4);
    // Starts from an empty title so that only typed text counts; "Tone Row" is then cut to its
    // first four characters.
    m_chapter->SetValue("");
    EXPECT_EQ("Tone", TypeInto(*m_chapter, "Tone Row"));

    // A list-only item offers its options in a drop-down list.
    m_owner.received.clear();
    ClickAt(Middle(m_split->GetValueRect()));
    ASSERT_TRUE(waitFor([&] { return m_split->IsInPlaceEditing(); }));
    HWND combo = ::GetWindow(m_list.m_hWnd, GW_CHILD);
    ASSERT_NE(nullptr, combo);
    // Entry 0 differs from the current "Por Capítulo", so choosing it is a real change and gets
    // notified.
    chooseEntry(combo, 0);
    EXPECT_TRUE(waitFor([&] { return !m_split->IsInPlaceEditing(); }));
    EXPECT_EQ("Por programa", m_split->GetValue());
    EXPECT_TRUE(Received(kRipPropertyChanged, m_split));

    // The year takes four digits or nothing.
    EXPECT_EQ("", TypeInto(*m_year, "19x8"));
    EXPECT_EQ("1998", TypeInto(*m_year, "1998"));
}

TEST_F(PropertyItemsTest, ANewSizeDropsTheEdit)
{
    ClickAt(Middle(m_artist->GetValueRect()));
    ASSERT_TRUE(waitFor([&] { return m_artist->IsInPlaceEditing(); }));
    pump(100);
    wxUIActionSimulator sim;
    sim.Text("zz");
    pump(100);
    // The size changes while "zz" is typed but not committed. The editor closes, the value stays
    // empty and the owner hears nothing.
    m_list.MoveWindow(RECT{0, 0, 580, 380});
    EXPECT_TRUE(waitFor([&] { return !m_artist->IsInPlaceEditing(); }));
    EXPECT_EQ("", m_artist->GetValue());
    EXPECT_TRUE(m_owner.received.empty());
}

TEST_F(PropertyItemsTest, ARightClickOnATitleOffersSelectAll)
{
    POINT at = NameText(*m_title);
    // This left click places the pointer on the title, since the right click below takes no
    // position. Its own notification is then cleared away.
    clickOn(m_list.m_hWnd, at.x, at.y);
    m_owner.received.clear();
    // Chosen from inside the menu's own event loop, once it is open.
    wxTimer chooser;
    chooser.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Once a command has arrived, later ticks must not send more keys.
        if (!m_owner.commands.empty())
            return;
        wxUIActionSimulator keys;
        // Down moves to the menu's first entry and Return chooses it.
        keys.Char(WXK_DOWN);
        keys.Char(WXK_RETURN);
    });
    // The timer repeats, so a tick that comes before the menu is open is followed by another 400
    // ms later.
    chooser.Start(400);
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(waitFor([&] { return !m_owner.commands.empty(); }));
    // Stops the test here if no command came, because front() on an empty vector is undefined.
    ASSERT_FALSE(m_owner.commands.empty());
    EXPECT_EQ(ID_RIP_SELECT_ALL_TITLES, m_owner.commands.front());
}

} // namespace
