/*
 * Opens the station properties dialog on a record made for the test, works its controls with real
 * clicks and keys, and compares the record with what was entered. Station makes the record, Open
 * shows a dialog bound to it, and Ok clicks the button and waits for the window to go, so they are
 * called in that order and the record is read last. The checks cover which controls a split mode
 * enables and how shown values turn into stored ones.
 */
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/StationPropertyDlg.h"
#include "app/radio/StationRecord.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DateTimePicker.h"
#include "vrx/VRXImages.h"
#include "vrx/controls/VRXControlResources.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StationPropertyDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameworkImages();
        RegisterControlResources();
        RegisterStationPropertyDialog();
    }
    void TearDown() override
    {
        if (m_dialog && m_dialog->IsWindow())
            m_dialog->DestroyWindow();
        pump(50);
    }
    // Replaces the record and ends the former one, so an earlier dialog's window has to be closed
    // first, and a reference returned earlier no longer holds.
    StationRecord& Station(const std::string& url, LONG offset, LONG splitMode)
    {
        StationValues values;
        values.title = "Jazz Radio";
        values.url = url;
        values.offset = offset;
        values.splitMode = splitMode;
        values.blackList = "Anuncio|Noticias";
        m_station = std::make_unique<StationRecord>(values);
        return *m_station;
    }
    void Open()
    {
        m_dialog = std::make_unique<CStationPropertyDlg>(nullptr, *m_station);
        ASSERT_TRUE(m_dialog->Create(IDD_STATION_PROPERTIES, nullptr));
        m_dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(m_dialog->m_hWnd)->IsShownOnScreen(); }));
        pump(250);
    }
    HWND Item(UINT id) const { return ::GetDlgItem(m_dialog->m_hWnd, static_cast<int>(id)); }
    std::string Text(UINT id) const { return GetWindowTextString(Item(id)); }
    int Selection(UINT id) const { return static_cast<int>(::SendMessage(Item(id), CB_GETCURSEL, 0, 0)); }
    void Ok()
    {
        clickOn(Item(IDOK));
        ASSERT_TRUE(waitFor([&] { return !m_dialog->IsWindow(); }));
    }

    RadioTestEnv m_env;
    std::unique_ptr<StationRecord> m_station;
    std::unique_ptr<CStationPropertyDlg> m_dialog;
};

} // namespace

TEST_F(StationPropertyDlgTest, TheOffsetShowsAsMagnitudeAndSideAndIsStoredSo)
{
    struct Case {
        LONG offset;
        const char* magnitude;
        int side; // 0 "antes", 1 "después"
    };
    // A positive offset shows as "antes", a negative one as its magnitude with "después", and 0
    // goes with "después". OK must put the sign back: -5 shows as "5" and is stored as -5 again.
    for (const Case& c : {Case{0, "0", 1}, Case{5, "5", 0}, Case{-5, "5", 1}}) {
        Station("http://radio.example/jazz", c.offset, 3);
        Open();
        EXPECT_EQ(Text(IDC_TRACK_OFFSET), c.magnitude) << c.offset;
        EXPECT_EQ(Selection(IDC_TRACK_OFFSET_SIGN), c.side) << c.offset;
        EXPECT_TRUE(::IsWindowEnabled(Item(IDC_TRACK_OFFSET)));
        EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SPLIT_DURATION)));
        Ok();
        EXPECT_EQ(m_station->offset, c.offset);
        EXPECT_EQ(m_station->blackList, "Anuncio|Noticias");
    }
}

TEST_F(StationPropertyDlgTest, SplittingByTimeTakesThePickedTimeInSeconds)
{
    StationRecord& station = Station("http://radio.example/jazz", 2, 0);
    station.player = new StationPlayer(&station);
    Open();
    clickOn(Item(IDC_SPLIT_TIME), 8);
    ASSERT_TRUE(waitFor([&] { return ::IsWindowEnabled(Item(IDC_SPLIT_DURATION)); }));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SPLIT_SIZES)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_TRACK_OVERLAP)));
    ui::DateTimeFieldRects hours = ui::DateTimeFieldLayout(Item(IDC_SPLIT_DURATION), 0);
    clickOn(Item(IDC_SPLIT_DURATION), hours.box.left + 4, (hours.box.top + hours.box.bottom) / 2);
    // The six digits run through hours, minutes and seconds with no key between the fields: 1 *
    // 3600 + 2 * 60 + 3 = 3723.
    for (int key : {'0', '1', '0', '2', '0', '3'})
        pressKey(key);
    RECT client{};
    m_dialog->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(m_dialog->m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("radio-station-properties.png"),
                                      [](const wxImage& s) { return s.IsOk(); });
    EXPECT_TRUE(shot.IsOk());
    Ok();
    EXPECT_EQ(station.splitMode, 1);
    EXPECT_EQ(station.splitSize, 3723);
    EXPECT_EQ(station.player->m_offset, 2) << "the player follows the station";
    EXPECT_EQ(station.player->m_title, "Jazz Radio");
}

TEST_F(StationPropertyDlgTest, SplittingBySizeStoresKilobytes)
{
    StationRecord& station = Station("http://radio.example/jazz", 0, 0);
    Open();
    clickOn(Item(IDC_SPLIT_SIZE), 8);
    ASSERT_TRUE(waitFor([&] { return ::IsWindowEnabled(Item(IDC_SPLIT_SIZES)); }));
    chooseEntry(Item(IDC_SPLIT_SIZES), 3); // "1 GB", 1050000384 bytes
    Ok();
    EXPECT_EQ(station.splitMode, 2);
    // The division leaves no remainder: 1025391 kilobytes.
    EXPECT_EQ(station.splitSize, 1050000384 / 1024);
}

TEST_F(StationPropertyDlgTest, WindowsMediaStreamsCannotSplitByTrack)
{
    // The extension counts in capitals too, and the mms scheme counts without any extension. A
    // folder called wma does not count, as the last check shows.
    for (const char* url : {"http://radio.example/live.WMA", "mms://radio.example/live"}) {
        Station(url, 0, 3);
        Open();
        EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SPLIT_TRACK))) << url;
        for (UINT id : {IDC_TRACK_OFFSET, IDC_TRACK_OFFSET_SIGN, IDC_TRACK_OVERLAP, IDC_TRACK_IGNORE})
            EXPECT_FALSE(::IsWindowEnabled(Item(id))) << url << " " << id;
        // Closed without OK, and before the next Station call destroys the record this dialog was
        // opened on.
        m_dialog->DestroyWindow();
    }
    EXPECT_FALSE(IsWindowsMediaUrl("http://radio.example/wma/live.mp3"));
}

TEST_F(StationPropertyDlgTest, AnOverlapBeyond300IsRefused)
{
    StationRecord& station = Station("http://radio.example/jazz", 0, 3);
    Open();
    ::SetWindowText(Item(IDC_TRACK_OVERLAP), "301");
    {
        // Must exist before the click: the message box comes up while the click on OK is being
        // handled, and has to be answered for the dialog to go on.
        BoxAnswerer answerer;
        clickOn(Item(IDOK));
        ASSERT_TRUE(waitFor([&] { return !answerer.text.empty(); }));
        EXPECT_EQ(answerer.text, "Por favor, introduzca un número entero entre 0 y 300.");
    }
    pump(200);
    EXPECT_TRUE(m_dialog->IsWindow());
    // 10 is what the record holds when the test sets no overlap, so the refused 301 did not reach
    // it.
    EXPECT_EQ(station.overlap, 10);
    clickOn(Item(IDCANCEL));
    ASSERT_TRUE(waitFor([&] { return !m_dialog->IsWindow(); }));
    EXPECT_EQ(station.overlap, 10);
}
