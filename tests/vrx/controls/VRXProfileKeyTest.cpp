/*
 * Builds profile keys from dialog, control and prefix ids, then stores and reads values through
 * them. The ids decide the entry name under the section "MRU", so two keys share a value just when
 * their names are equal, and a key without ids has no name to store under.
 */
#include "vrx/controls/VRXProfileKey.h"

#include "platform/win/Profile.h"
#include "support/RegistryEnv.h"

#include <gtest/gtest.h>

TEST(ProfileKey, NamesFollowTheIds)
{
    struct Case {
        UINT dlg, ctl, pre;
        const char* entry;
    };
    // The parts are prefix, dialog, control, in hex with at least four digits, and a part of 0 is
    // left out. So 28056 (0x6D98) with prefix 138 (0x8A) gives "DLG_008A_6D98". A nonzero control
    // id makes it "CTRL_", otherwise "DLG_".
    const Case cases[] = {
        {200, 1001, 0, "CTRL_00C8_03E9"},
        {28056, 0, 138, "DLG_008A_6D98"},
        {200, 1001, 133, "CTRL_0085_00C8_03E9"},
        {200, 0, 0, "DLG_00C8"},
        {0, 7, 0, "CTRL_0007"},
        {0, 0, 0, ""},
        {0, 7, 133, "CTRL_0085_0007"},
        {0, 0, 133, "DLG_0085"},
        {0x12345, 7, 0, "CTRL_12345_0007"},
    };
    for (const Case& c : cases) {
        CVRXProfileKey key = CVRXProfileKey::ForDialog(c.dlg, c.ctl, c.pre);
        EXPECT_EQ(key.Section(), "MRU");
        EXPECT_EQ(key.Entry(), c.entry) << c.dlg << "/" << c.ctl << "/" << c.pre;
    }
    // Without a control window the entry is the dialog's own, as for a control id of 0.
    EXPECT_EQ(CVRXProfileKey::ForControl(nullptr, 200, 0).Entry(), "DLG_00C8");
}

TEST(ProfileKey, ValuesRoundTripPerOwner)
{
    RegistryEnv env;
    ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Test"));
    CVRXProfileKey burn = CVRXProfileKey::ForDialog(28056, 0, 133);
    // The same dialog under another prefix, so the two must not overwrite each other's value.
    CVRXProfileKey rip = CVRXProfileKey::ForDialog(28056, 0, 310);
    EXPECT_EQ(burn.GetString(), "");
    EXPECT_EQ(burn.GetInt(-5), -5);

    ASSERT_TRUE(burn.SetString("/home/music/"));
    ASSERT_TRUE(rip.SetString("/home/films/"));
    EXPECT_EQ(burn.GetString(), "/home/music/");
    EXPECT_EQ(rip.GetString(), "/home/films/");
    EXPECT_EQ(GetProfileString("MRU", "DLG_0085_6D98", ""), "/home/music/");

    CVRXProfileKey drive = CVRXProfileKey::ForDialog(134, 1109, 0);
    // As an int this is -1; the cast back must give all 32 bits again.
    ASSERT_TRUE(drive.SetInt(static_cast<int>(0xFFFFFFFFu)));
    EXPECT_EQ(static_cast<DWORD>(drive.GetInt(0)), 0xFFFFFFFFu);
    ASSERT_TRUE(drive.SetInt(0x01000100));
    EXPECT_EQ(drive.GetInt(0), 0x01000100);
}

TEST(ProfileKey, NoUsableNameStoresNothing)
{
    RegistryEnv env;
    ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Test"));
    CVRXProfileKey none = CVRXProfileKey::ForDialog(0, 0, 0);
    EXPECT_FALSE(none.SetString("lost"));
    EXPECT_FALSE(none.SetInt(42));
    EXPECT_EQ(none.GetString(), "");
    EXPECT_EQ(none.GetInt(9), 9);
    EXPECT_EQ(GetProfileString("MRU", "", "absent"), "absent");
}
