/*
 * Checks how a list of image drives in text form becomes a table of addressed drives, and how the
 * C interface enumerates, names and opens them. Some tests call the parser directly; others set
 * the list with UseImageDrives and then go through Enumerate, the name calls or a TestDrive. The
 * position of an entry decides the third byte of its address, and that byte is the target a
 * TestDrive opens. The list is state shared by the whole process, so tests that go through the
 * table set it before they use it.
 */
#include "platform/discdevice/Dravix.h"
#include "platform/discdevice/DriveTable.h"

#include "platform/discdevice/DiscFixtures.h"
#include "platform/discdevice/DravixTestDrive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace discfixtures;

namespace {

std::vector<DRAVIX_DEVICE_RECORD> Enumerate() {
    std::vector<DRAVIX_DEVICE_RECORD> found;
    // The callback captures nothing so that it can pass as a plain function pointer; the vector
    // travels as the user pointer. Each record is copied during the callback.
    Dravix_EnumerateDevices(5, 0, [](int event, void* user, void* a, void*) {
        if (event == DRAVIX_EVENT_DEVICE_FOUND)
            static_cast<std::vector<DRAVIX_DEVICE_RECORD>*>(user)->push_back(*static_cast<DRAVIX_DEVICE_RECORD*>(a));
    }, &found);
    return found;
}

}  // namespace

TEST(DriveTable, ParsesImageDriveEntries) {
    struct Case {
        const char* text;
        size_t drives;
        // Entries that are empty, have an unknown prefix or have nothing after the prefix add no
        // drive and do not spoil their neighbours: the fourth text has five parts and yields one
        // drive. The word noscan adds no drive either, it just clears the scan flag.
        bool scan;
    } cases[] = {
        {"", 0, true},
        {"noscan", 0, false},
        {"reader:/x/a.cue;writer:/x/b.iso", 2, true},
        {"writer:/x/b.iso;;bogus;reader:;noscan", 1, false},
        {"reader:/x/with:colon.iso", 1, true},
        {"burner:stdio:/dev/fd/7;burner:", 1, true},
    };
    for (const Case& c : cases) {
        DriveTable::ImageDriveList list = DriveTable::ParseImageDrives(c.text);
        EXPECT_EQ(list.drives.size(), c.drives) << c.text;
        EXPECT_EQ(list.scanRealDrives, c.scan) << c.text;
    }
    // The first colon alone ends the prefix, so a colon inside the path stays in the name.
    DriveTable::ImageDriveList list = DriveTable::ParseImageDrives("reader:/x/with:colon.iso;writer:/y/w.img");
    ASSERT_EQ(list.drives.size(), 2u);
    EXPECT_EQ(list.drives[0].name, "/x/with:colon.iso");
    EXPECT_EQ(list.drives[0].kind, DRAVIX_DRIVE_IMAGE_READER);
    EXPECT_EQ(list.drives[1].kind, DRAVIX_DRIVE_IMAGE_WRITER);
    // The second entry has index 1, which is the third byte of the address.
    EXPECT_EQ(list.drives[1].address, (std::array<uint8_t, 4>{1, 0, 1, 0}));
    // A libburn address: a real drive at the next image drive address.
    list = DriveTable::ParseImageDrives("writer:/y/w.img;burner:stdio:/dev/fd/7");
    ASSERT_EQ(list.drives.size(), 2u);
    EXPECT_EQ(list.drives[1].name, "stdio:/dev/fd/7");
    EXPECT_EQ(list.drives[1].kind, DRAVIX_DRIVE_REAL);
    EXPECT_EQ(list.drives[1].address, (std::array<uint8_t, 4>{1, 0, 1, 0}));
}

TEST(DriveTable, EntriesBeyondTheAddressSpaceAreRefusedNotWrapped) {
    std::string text;
    // Indexes run from 0 to 257, but the third address byte holds 0 to 255. Entries 256 and 257
    // would wrap to 0 and 1 and take the addresses of the first two drives.
    for (int i = 0; i < 258; ++i) text += "writer:/x/" + std::to_string(i) + ".iso;";
    DriveTable::ImageDriveList list = DriveTable::ParseImageDrives(text);
    ASSERT_EQ(list.drives.size(), 256u);
    EXPECT_EQ(list.drives.back().address, (std::array<uint8_t, 4>{1, 0, 255, 0}));
    EXPECT_EQ(list.drives.back().name, "/x/255.iso");
    // Refused entries keep their prefix, as they stood in the text, but not the semicolon.
    EXPECT_EQ(list.refused, (std::vector<std::string>{"writer:/x/256.iso", "writer:/x/257.iso"}));
}

TEST(DriveTable, ALongImagePathKeepsItsName) {
    // The path has 3 + 200 + 1 + 200 + 4 = 408 characters, well over the 260 that the other tests
    // give to Dravix_GetDeviceName.
    std::string path = "/x/" + std::string(200, 'd') + "/" + std::string(200, 'f') + ".iso";
    UseImageDrives("writer:" + path);
    ASSERT_EQ(Enumerate().size(), 1u);
    uint32_t size = 0;
    // Without a buffer the call fails but reports the size it needs, terminator included: 409
    // here. The second call passes a buffer of that size.
    EXPECT_EQ(Dravix_GetDeviceNameEx(1, 0, 0, 0, nullptr, &size), EN_PATH_TOO_LONG);
    ASSERT_EQ(size, path.size() + 1);
    std::string name(size, '\0');
    ASSERT_EQ(Dravix_GetDeviceNameEx(1, 0, 0, 0, name.data(), &size), EN_SUCCESS);
    // The string still holds the terminator as its last character, so comparing through c_str()
    // cuts it off.
    EXPECT_EQ(name.c_str(), path);
}

TEST(DriveTable, NoDrivesGiveAnEmptyListAndNoOpen) {
    UseImageDrives("");
    EXPECT_TRUE(Enumerate().empty());
    // Starts non-empty so that the check below proves the failed call cleared it.
    char name[260] = "x";
    EXPECT_EQ(Dravix_GetDeviceName(1, 0, 0, 0, name), EN_NOT_FOUND);
    EXPECT_STREQ(name, "");
    TestDrive drive(0);
    EXPECT_EQ(drive.en, EN_NOT_FOUND);
    EXPECT_EQ(drive.h, nullptr);
}

TEST(DriveTable, ImageDrivesAreListedWithTheirRecords) {
    TempDir dir;
    // Neither file is created: listing and naming a drive need just the path, and the end of this
    // test relies on the cue sheet being absent.
    UseImageDrives("reader:" + dir.file("disc.cue") + ";writer:" + dir.file("out.img"));
    auto found = Enumerate();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].kind, DRAVIX_DRIVE_IMAGE_READER);
    EXPECT_EQ(std::string(found[0].name), dir.file("disc.cue"));
    EXPECT_EQ(found[1].address[0], 1);
    EXPECT_EQ(found[1].address[2], 1);
    char name[260];
    EXPECT_EQ(Dravix_GetDeviceName(1, 0, 1, 0, name), EN_SUCCESS);
    EXPECT_EQ(std::string(name), dir.file("out.img"));

    // Target 1 is the third byte of the writer's address, {1, 0, 1, 0}.
    TestDrive writer(1, DRAVIX_OPEN_QUERY);
    ASSERT_EQ(writer.en, EN_SUCCESS);
    char vendor[1024], product[1024], revision[1024];
    Dravix_CdvdBurnerGrabber_Inquiry(writer.h, vendor, product, revision, nullptr);
    EXPECT_STREQ(product, "Image Writer");
    uint8_t f[10];
    Dravix_CdvdBurnerGrabber_GetCapabilities(writer.h, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]);
    EXPECT_EQ(f[6], 1);  // CD-R write
    EXPECT_EQ(f[8], 0);  // DVD-R write
    // A fresh writer holds a blank rewritable disc.
    DRAVIX_DISC_INFO info = writer.DiscInfo();
    EXPECT_EQ(writer.en, EN_SUCCESS);
    EXPECT_EQ(info.status, DRAVIX_DISC_BLANK);
    EXPECT_EQ(info.mediaType, DRAVIX_MEDIA_CDRW);
    // A reader whose image is missing has no disc.
    TestDrive reader(0, DRAVIX_OPEN_QUERY);
    // The drive itself is in the table; it is the disc that is not found.
    EXPECT_EQ(reader.TestUnitReady(), EN_NOT_FOUND);
    EXPECT_EQ(Dravix_CdvdBurnerGrabber_GetMediaType(reader.h), DRAVIX_MEDIA_NONE);
}

// A drive opened after the variable changed is one of the new list, even
// when no enumeration came between.
TEST(DriveTable, OpeningFollowsAChangedVariableWithoutAnEnumeration) {
    TempDir dir;
    UseImageDrives("writer:" + dir.file("out.img"));
    // Puts the first list through an enumeration, so a drive left over from it would answer as
    // Image Writer below.
    ASSERT_EQ(Enumerate().size(), 1u);
    UseImageDrives("reader:" + dir.file("disc.cue"));
    TestDrive drive(0, DRAVIX_OPEN_QUERY);
    ASSERT_EQ(drive.en, EN_SUCCESS);
    char vendor[1024], product[1024], revision[1024];
    Dravix_CdvdBurnerGrabber_Inquiry(drive.h, vendor, product, revision, nullptr);
    EXPECT_STREQ(product, "Image Reader");
}

TEST(DriveTable, WriteSpeedsStepDownThroughTheDescriptor) {
    TempDir dir;
    UseImageDrives("writer:" + dir.file("out.img"));
    TestDrive writer(0);
    uint32_t size = 0;
    // A null descriptor asks for the size alone, which is that of a single record.
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_GetWriteSpeedDescr(writer.h, writer.et, 1024, &writer.se, &writer.fail, &size, nullptr), EN_SUCCESS);
    ASSERT_EQ(size, sizeof(DRAVIX_WRITE_SPEED_DESCR));
    // A request gets the highest speed that does not exceed it: 6528 gives 5292, and 3000 gives
    // 1764. One above the range gets the top speed, 7056, and one below it, such as 100, gets the
    // lowest instead of an error.
    struct { uint32_t asked, applied; } cases[] = {{0xFFFF, 7056}, {6528, 5292}, {3000, 1764}, {100, 1764}};
    for (auto c : cases) {
        DRAVIX_WRITE_SPEED_DESCR d{};
        // Filled in afresh for each case, so that the requested speed is the one field changed
        // before it goes back.
        Dravix_CdvdBurnerGrabber_GetWriteSpeedDescr(writer.h, writer.et, 1024, &writer.se, &writer.fail, &size, &d);
        d.requested = c.asked;
        EXPECT_EQ(Dravix_CdvdBurnerGrabber_SetWriteSpeed(writer.h, writer.et, 1024, &writer.se, &writer.fail, &d), EN_SUCCESS);
        // On success the speed that was applied comes back through the system error field.
        EXPECT_EQ(writer.se, c.applied) << c.asked;
    }
}

// Two threads look drives up while a third scans the table again: each
// look-up finds the drive whole, never a table a scan is replacing.
TEST(DriveTable, LookUpsOnTwoThreadsWhileAThirdScansFindTheWholeDrive) {
    TempDir dir;
    // Leaves real drives out, so the table has exactly two entries on whatever machine runs the
    // test.
    UseImageDrives("noscan;reader:" + dir.file("disc.cue") + ";writer:" + dir.file("out.img"));
    ASSERT_EQ(DriveTable::Scan().size(), 2u);
    std::atomic<bool> scanning{true};
    std::atomic<int> wrong{0};
    std::vector<std::thread> finders;
    for (int t = 0; t < 2; ++t)
        finders.emplace_back([&] {
            // At least 200 look-ups, and more for as long as the scans go on, so the two overlap
            // however the threads are scheduled.
            for (int i = 0; i < 200 || scanning; ++i) {
                DriveSpec writer;
                // The threads just count misses; the total is checked after they have been joined.
                if (!DriveTable::Find({1, 0, 1, 0}, writer) || writer.name != dir.file("out.img")) ++wrong;
            }
        });
    for (int i = 0; i < 200; ++i) DriveTable::Scan();
    // Must come before the joins, since the finders loop until it is cleared.
    scanning = false;
    for (std::thread& t : finders) t.join();
    EXPECT_EQ(wrong, 0);
}

TEST(DravixErrors, NamesAndTextsCoverTheTable) {
    EXPECT_STREQ(Dravix_ErrorName(EN_SUCCESS), "EN_SUCCESS");
    EXPECT_STREQ(Dravix_ErrorName(EN_RANGE), "EN_RANGE");
    EXPECT_STREQ(Dravix_ErrorText(EN_RANGE), "Passed range is not valid");
    EXPECT_STREQ(Dravix_ErrorText(EN_SCSI_CDB_FAILED), "SCSI CDB delivery failed, check CDB_FAILURE_INFORMATION for details");
    // A number without an entry gives null, not an empty string, so callers have to check before
    // printing.
    EXPECT_EQ(Dravix_ErrorName(21), nullptr);
    EXPECT_EQ(Dravix_ErrorText(-1), nullptr);
}
