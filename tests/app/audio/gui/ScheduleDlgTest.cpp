/*
 * Drives the schedule dialog through its window, with clicks on buttons and picker arrows and
 * messages to its combo, and compares the result with the stored schedule. A test first saves a
 * schedule, then opens the dialog on an object that loads it, acts, waits for the window to go,
 * and reads the result back through a newly built CScheduleData of the same kind. So the save has
 * to come before the object the dialog edits is built. The fixture owns the station list, the
 * schedule and the dialog, and the dialog works on the first two by reference.
 */
#include "app/audio/ScheduleDlg.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DateTimePicker.h"
#include "vrx/VRXImages.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A time in March 2026, so tests give only day, hour and minute. Seconds stay zero, which lets
// differences between two such times come out as whole minutes.
SYSTEMTIME At(int day, int hour, int minute)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    return t;
}

class ScheduleDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameworkImages();
        RegisterScheduleDialog();
        m_stations = std::make_unique<CStationList>(m_env.File("Station.pls"));
        // The titles are added out of alphabetical order, so list order and sorted order differ.
        // Each URL ends in the first letter of its title: Z, A and R, which is how a test tells
        // the stations apart.
        for (const char* name : {"Zeta Jazz", "Alfa Clásica", "Radio Centro"}) {
            StationValues values;
            values.title = name;
            values.url = std::string("http://radio.example/") + name[0];
            m_stations->AddStation(values, false, false);
        }
    }
    void TearDown() override
    {
        // A test that closed its dialog leaves the object without a window, and one that stopped
        // early may have no dialog at all; both cases skip the destroy.
        if (m_dialog && m_dialog->IsWindow())
            m_dialog->DestroyWindow();
        pump(50);
    }
    // A radio schedule from 14 March 10:00 to the given end, in the mode.
    void SaveSchedule(int mode, const SYSTEMTIME& end, int kind = CScheduleData::Radio)
    {
        // Both the URL and the device are filled in whatever the kind: a radio dialog finds "Radio
        // Centro" by the URL, a capture dialog finds its source by device 65537.
        CScheduleData schedule(kind);
        schedule.m_mode = mode;
        schedule.m_start = At(14, 10, 0);
        schedule.m_end = end;
        schedule.m_url = "http://radio.example/R";
        schedule.m_device = 65537;
        schedule.Save();
    }
    // Takes ownership of the dialog. The reset deletes the one before it, so a test that opens a
    // second dialog first waits for the first to close.
    void Open(CScheduleDlg* dialog)
    {
        m_dialog.reset(dialog);
        ASSERT_TRUE(m_dialog->Create(IDD_SCHEDULE, nullptr));
        m_dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(m_dialog->m_hWnd)->IsShownOnScreen(); }));
        pump(300);
    }
    void OpenRadio()
    {
        // Built anew on each call, so it picks up what was last saved, including what an earlier
        // dialog in the same test stored.
        m_schedule = std::make_unique<CScheduleData>(CScheduleData::Radio);
        Open(new CScheduleDlg(nullptr, *m_schedule, *m_stations));
    }
    HWND Item(UINT id) const { return ::GetDlgItem(m_dialog->m_hWnd, static_cast<int>(id)); }
    void Click(UINT id) { clickOn(Item(id), 8); }
    SYSTEMTIME Picked(UINT id) const
    {
        SYSTEMTIME t{};
        DateTime_GetSystemtime(Item(id), &t);
        return t;
    }
    // A click on a field's arrow of a picker (up > 0, down < 0).
    void Step(UINT id, int field, int direction)
    {
        // Fields count from 0: hours, minutes, seconds. Only the sign of direction matters, and
        // one call is one click, so two hours down takes two calls.
        ui::DateTimeFieldRects r = ui::DateTimeFieldLayout(Item(id), field);
        const RECT& arrow = direction > 0 ? r.up : r.down;
        clickOn(Item(id), (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
    }
    std::string ComboText(HWND combo, int index) const
    {
        char text[256] = {};
        ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Waits for the window to go, not the object: m_dialog stays valid and can still be asked.
    bool Closed() { return waitFor([&] { return !m_dialog->IsWindow(); }); }

    // Members are destroyed in reverse order, so the dialog goes before the schedule and the
    // station list it refers to.
    RadioTestEnv m_env;
    std::unique_ptr<CStationList> m_stations;
    std::unique_ptr<CScheduleData> m_schedule;
    std::unique_ptr<CScheduleDlg> m_dialog;
};

} // namespace

TEST_F(ScheduleDlgTest, EqualStartAndEndShowOneHourMoreAndOkSavesIt)
{
    SaveSchedule(CScheduleData::Off, At(14, 10, 0));
    OpenRadio();
    EXPECT_EQ(Picked(IDC_SCHEDULE_END_TIME).wHour, 11);
    EXPECT_EQ(Picked(IDC_SCHEDULE_END_DATE).wDay, 14);
    EXPECT_EQ(Picked(IDC_SCHEDULE_START_TIME).wHour, 10);
    EXPECT_EQ(Picked(IDC_SCHEDULE_DURATION).wHour, 1) << "one hour on first start";
    // The stations sorted by title, the schedule's own one chosen.
    HWND combo = Item(IDC_SCHEDULE_SOURCE);
    EXPECT_EQ(ComboText(combo, 0), "Alfa Clásica");
    EXPECT_EQ(ComboText(combo, ::SendMessage(combo, CB_GETCURSEL, 0, 0)), "Radio Centro");
    EXPECT_FALSE(::IsWindowEnabled(combo)) << "mode 0 enables nothing";
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SCHEDULE_DURATION)));

    Click(IDC_SCHEDULE_TIMED);
    // The mode changes only once the click has been processed, so the enabled states are checked
    // after this wait.
    ASSERT_TRUE(waitFor([&] { return m_dialog->GetWorkingMode() == CScheduleData::Scheduled; }));
    EXPECT_TRUE(::IsWindowEnabled(combo));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_SCHEDULE_END_TIME)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SCHEDULE_DURATION)));
    chooseEntry(combo, 2); // "Zeta Jazz"
    RECT client{};
    m_dialog->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(m_dialog->m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("radio-schedule.png"), [](const wxImage& s) { return s.IsOk(); });
    EXPECT_TRUE(shot.IsOk());

    // In place before the click, so a message box would leave its text here; an empty text means
    // OK raised none.
    BoxAnswerer answerer;
    Click(IDOK);
    ASSERT_TRUE(Closed());
    EXPECT_TRUE(answerer.text.empty()) << answerer.text;
    CScheduleData saved(CScheduleData::Radio);
    EXPECT_EQ(saved.m_mode, CScheduleData::Scheduled);
    EXPECT_EQ(CScheduleData::Seconds(saved.m_end) - CScheduleData::Seconds(saved.m_start), 3600);
    EXPECT_EQ(saved.m_url, "http://radio.example/Z");
    // Sorted entry 2 is "Zeta Jazz", which was added first and so is station 0 of the list: the
    // choice is mapped back from the sorted position.
    EXPECT_EQ(m_schedule->m_station, m_stations->GetStationAt(0));
}

TEST_F(ScheduleDlgTest, AnEndBeforeTheStartIsRefusedAndCancelKeepsTheSchedule)
{
    SaveSchedule(CScheduleData::Scheduled, At(14, 10, 30));
    OpenRadio();
    // 10:30 two hours down: 08:30, before the start at 10:00.
    Step(IDC_SCHEDULE_END_TIME, 0, -1);
    Step(IDC_SCHEDULE_END_TIME, 0, -1);
    ASSERT_EQ(Picked(IDC_SCHEDULE_END_TIME).wHour, 8);
    {
        BoxAnswerer answerer;
        Click(IDOK);
        ASSERT_TRUE(waitFor([&] { return !answerer.text.empty(); }));
        EXPECT_EQ(answerer.text, "Fecha final anterior a fecha de inicio:\nPor favor, revise su configuración");
    }
    // Gives a pending close time to happen; without it the next check could pass too early.
    pump(200);
    ASSERT_TRUE(m_dialog->IsWindow()) << "the dialog stays open";
    EXPECT_EQ(wxWindow::FindFocus(), WxWidgetOf(Item(IDC_SCHEDULE_START_DATE)));

    // Off and Cancel: the schedule keeps its mode and its end.
    Click(IDC_SCHEDULE_OFF);
    ASSERT_TRUE(waitFor([&] { return m_dialog->GetWorkingMode() == CScheduleData::Off; }));
    Click(IDCANCEL);
    ASSERT_TRUE(Closed());
    // Neither the object in memory nor the stored copy takes the changes: the end is still 10:30,
    // not the 8:30 left in the picker.
    EXPECT_EQ(m_schedule->m_mode, CScheduleData::Scheduled);
    CScheduleData saved(CScheduleData::Radio);
    EXPECT_EQ(saved.m_mode, CScheduleData::Scheduled);
    EXPECT_EQ(saved.m_end.wHour, 10);
    EXPECT_EQ(saved.m_end.wMinute, 30);
}

TEST_F(ScheduleDlgTest, AQuickRecordingTakesThePickedDuration)
{
    // The end lies after the start, so the one-hour correction for equal times plays no part here.
    SaveSchedule(CScheduleData::Off, At(15, 9, 0));
    OpenRadio();
    Click(IDC_SCHEDULE_QUICK);
    ASSERT_TRUE(waitFor([&] { return ::IsWindowEnabled(Item(IDC_SCHEDULE_DURATION)); }));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SCHEDULE_START_DATE)));
    // 01:00:00: minutes up to 30 by keys, seconds down once (59).
    Step(IDC_SCHEDULE_DURATION, 1, 1);
    // The click on the minutes arrow also selects that field, so the typed digits replace its 01
    // with 30.
    for (int key : {'3', '0'})
        pressKey(key);
    // Seconds wrap from 00 to 59 without borrowing from the minutes: 01:30:59, or 5459 seconds.
    Step(IDC_SCHEDULE_DURATION, 2, -1);
    Click(IDOK);
    ASSERT_TRUE(Closed());
    CScheduleData saved(CScheduleData::Radio);
    EXPECT_EQ(saved.m_mode, CScheduleData::Quick);
    EXPECT_EQ(saved.m_duration, 3600 + 30 * 60 + 59);
    EXPECT_EQ(saved.GetDescription(), "Grabando 01:30:59 (hrs:min:seg).");
    EXPECT_EQ(saved.m_end.wDay, 15) << "the dates are saved as they stand";
}

// A quick recording of more than a day: the picker edits its hours,
// minutes and seconds, and the whole days stay.
TEST_F(ScheduleDlgTest, AQuickRecordingOfDaysKeepsItsDaysThroughTheDialog)
{
    constexpr LONGLONG kDays = 2 * 24 * 3600;
    {
        CScheduleData schedule(CScheduleData::Radio);
        schedule.m_mode = CScheduleData::Quick;
        schedule.m_duration = kDays + 3600;
        schedule.Save();
    }
    OpenRadio();
    // 176400 seconds are two days and one hour; the picker shows just the hour.
    EXPECT_EQ(Picked(IDC_SCHEDULE_DURATION).wHour, 1);
    Step(IDC_SCHEDULE_DURATION, 1, 1); // 01:01:00
    Click(IDOK);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(CScheduleData(CScheduleData::Radio).m_duration, kDays + 3600 + 60);
    // Hours stepped down past midnight wrap within the day: the days stay.
    OpenRadio();
    // 01 goes to 00 and then to 23, giving 172800 + 82800 + 60 = 255660 seconds.
    Step(IDC_SCHEDULE_DURATION, 0, -1);
    Step(IDC_SCHEDULE_DURATION, 0, -1); // 23:01:00
    Click(IDOK);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(CScheduleData(CScheduleData::Radio).m_duration, kDays + 23 * 3600 + 60);
}

TEST_F(ScheduleDlgTest, TheCaptureVariantOffersTheFormsSourcesInTheirOrder)
{
    SaveSchedule(CScheduleData::Scheduled, At(14, 12, 0), CScheduleData::Capture);
    // The recording form's source combo (not sorted): A, then B.
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "Static", "", WS_POPUP, RECT{0, 0, 200, 40}, nullptr, 0));
    CWnd sources;
    ASSERT_TRUE(sources.Create("ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 180, 100}, &host, 1));
    for (auto [text, data] : {std::pair{"Micrófono", 65536}, std::pair{"Entrada de línea", 65537}}) {
        // The returned index ties the device number to the entry just added.
        auto index = ::SendMessage(sources.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        ::SendMessage(sources.m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    }
    ::SendMessage(sources.m_hWnd, CB_SETCURSEL, 0, 0);
    m_schedule = std::make_unique<CScheduleData>(CScheduleData::Capture);
    Open(new CScheduleDlg(nullptr, *m_schedule, sources));
    EXPECT_EQ(GetWindowTextString(Item(IDC_SCHEDULE_SOURCE_LABEL)), "Dispositivo:");
    HWND combo = Item(IDC_SCHEDULE_SOURCE);
    EXPECT_EQ(ComboText(combo, 0), "Micrófono");
    // The form has entry 0 selected, but the schedule's own device takes precedence.
    EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), 1) << "the schedule's device 65537";
    Click(IDOK);
    ASSERT_TRUE(Closed());
    CScheduleData saved(CScheduleData::Capture);
    EXPECT_EQ(saved.m_device, 65537);
    EXPECT_EQ(saved.m_deviceName, "Entrada de línea");

    // Without a device the form's own choice is taken.
    m_schedule->m_device = -1;
    Open(new CScheduleDlg(nullptr, *m_schedule, sources));
    EXPECT_EQ(::SendMessage(Item(IDC_SCHEDULE_SOURCE), CB_GETCURSEL, 0, 0), 0);
    Click(IDCANCEL);
    ASSERT_TRUE(Closed());
    // Kept until now because both dialogs were given its child combo, which is destroyed along
    // with it.
    host.DestroyWindow();
}
