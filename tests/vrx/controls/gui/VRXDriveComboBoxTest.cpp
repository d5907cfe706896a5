/*
 * Checks which drive a drive list selects after it is refilled, made anew or told of an arriving
 * device. Image files stand for the drives: Drives() replaces the whole set and rescans, and a
 * combo shows the new set only after FillDevices or a device change passed to its handler. A
 * choice by the user is stored in the profile under a key made from the owner's number and the
 * control's id, and a refill selects that address again if it still exists. Selections are
 * compared as packed addresses.
 */
#include "vrx/controls/VRXDriveComboBox.h"

#include "platform/discdevice/DiscFixtures.h"
#include "platform/win/Profile.h"
#include "support/RegistryEnv.h"
#include "vrx/discdevice/Devices.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/choice.h>

#include <memory>

using namespace discfixtures;

namespace {

// What Selected() gives for an empty list.
constexpr DWORD kNone = 0xFFFFFFFF;

class DriveComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Test"));
        ASSERT_TRUE(form.CreateEx(0, "DriveForm", "Copiar", WS_POPUP | WS_CAPTION, RECT{0, 0, 360, 120}, nullptr, 0));
        // The order decides the addresses: the first drive packs to 0x01000000, the second to
        // 0x01000100 and the third to 0x01000200.
        Drives("writer:" + dir.file("a.iso") + ";writer:" + dir.file("b.iso") + ";reader:" + dir.file("c.iso"));
    }
    void TearDown() override { form.DestroyWindow(); }
    void Drives(const std::string& entries)
    {
        UseImageDrives(entries);
        Dravix::theDevices().Rescan();
    }
    std::unique_ptr<CVRXDriveComboBox> Combo(UINT owner, UINT id = 1109)
    {
        auto combo = std::make_unique<CVRXDriveComboBox>(owner, 0, &handler);
        EXPECT_TRUE(combo->Create(RECT{10, 10 + 30 * static_cast<int>(id % 2), 340, 30}, &form, id));
        return combo;
    }
    // What the user's choice in the list does.
    static void Choose(CVRXDriveComboBox& combo, int index)
    {
        auto* choice = static_cast<wxChoice*>(WxWidgetOf(combo.m_hWnd));
        choice->SetSelection(index);
        // SetSelection sends no event of its own, so the choice event is built by hand and passed
        // to the control as if the user had picked the entry.
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->ProcessWindowEvent(event);
    }
    static DWORD Selected(const CVRXDriveComboBox& combo)
    {
        Dravix::DeviceAddress address;
        combo.GetSelectedDevice(address);
        return Dravix::PackAddress(address);
    }

    // Declared first, so it is set up before the other members and is the last to go.
    RegistryEnv env;
    TempDir dir;
    CWnd form;
    CVRXDeviceChangeHandler handler;
};

} // namespace

TEST_F(DriveComboTest, NoDrivesGiveAnEmptyList)
{
    Drives("");
    auto combo = Combo(134);
    EXPECT_EQ(combo->FillDevices(), 0);
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(Selected(*combo), kNone);
}

TEST_F(DriveComboTest, TheChosenDriveIsSelectedAgain)
{
    auto combo = Combo(134);
    ASSERT_EQ(combo->FillDevices(), 3);
    EXPECT_EQ(Selected(*combo), 0x01000000u) << "nothing remembered: the first drive";
    EXPECT_EQ(combo->GetText(1), "(" + dir.file("b.iso") + ") Melodara Image Writer");
    combo->SendMessage(CB_SETCURSEL, 2);
    // The key holds both numbers in hex: 134 is 0086 and 1109 is 0455. Getting back the default of
    // 7 shows that nothing has been stored yet.
    EXPECT_EQ(GetProfileInt("MRU", "CTRL_0086_0455", 7), 7u) << "a selection by code is no choice";

    Choose(*combo, 1);
    EXPECT_EQ(GetProfileInt("MRU", "CTRL_0086_0455", 0), 0x01000100u);
    combo->FillDevices();
    EXPECT_EQ(Selected(*combo), 0x01000100u);

    // As after a restart: a new control on the same form.
    combo.reset();
    combo = Combo(134);
    combo->FillDevices();
    EXPECT_EQ(Selected(*combo), 0x01000100u);

    // The remembered drive is gone: the first one.
    Drives("writer:" + dir.file("a.iso"));
    // The stored address 0x01000100 belonged to the second drive, and only one is left.
    combo->FillDevices();
    EXPECT_EQ(Selected(*combo), 0x01000000u);
}

TEST_F(DriveComboTest, AnArrivalRefillsAndKeepsTheChoice)
{
    auto combo = Combo(134);
    combo->FillDevices();
    Choose(*combo, 2);
    // The new reader comes first and moves the others down one place, so the third address now
    // belongs to b.iso instead of c.iso.
    Drives("reader:" + dir.file("d.iso") + ";writer:" + dir.file("a.iso") + ";writer:" + dir.file("b.iso") +
           ";reader:" + dir.file("c.iso"));
    DEV_BROADCAST_VOLUME volume = MakeVolumeHeader(dir.file("b.iso"), dbt::DBTF_MEDIA);
    // There is no FillDevices call here: the handler given to the combo's constructor brings about
    // the refill.
    handler.OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(Selected(*combo), 0x01000200u) << "the same address, now another drive's";
}

TEST_F(DriveComboTest, TwoFormsKeepTheirOwnChoice)
{
    auto copy = Combo(134, 1109);
    // This one's key is made from 133 and 1110, that is 0085 and 0456. Both choices are made
    // before either list is refilled, so a shared key would show up as a wrong selection.
    auto burn = Combo(133, 1110);
    copy->FillDevices();
    burn->FillDevices();
    Choose(*copy, 2);
    Choose(*burn, 1);
    copy->FillDevices();
    burn->FillDevices();
    EXPECT_EQ(Selected(*copy), 0x01000200u);
    EXPECT_EQ(Selected(*burn), 0x01000100u);
}
