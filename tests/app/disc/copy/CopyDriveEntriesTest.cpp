/*
 * Checks how drive entries are built from the engine's device list. Each test passes Rebuild bare
 * devices that differ in their address; those found among the image drives take name and writer
 * flag from there, and the capability bytes of the devices themselves are cut down in place.
 */
#include "app/disc/CopyDriveEntries.h"
#include "CopyDrives.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Every capability bit starts set, so whatever Rebuild takes away shows as a zero afterwards.
struct TestDevice : CopyDevice {
    explicit TestDevice(uint8_t target) {
        const uint8_t a[4] = {1, 0, target, 0};
        std::memcpy(address, a, 4);
        capsCd = capsDvd = capsRead = capsWrite = 0xFF;
    }
    int EraseDisc(int, int) override { return 0; }
};

class CopyDriveEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = UseCopyDrives(dir.path());
        if (source.empty()) GTEST_SKIP() << "no disc fixtures";
        devices = Dravix::Devices::Create();
    }
    // The manager borrows the vector's storage and both end with this call; the devices it points
    // to must live on, as the tests read them afterwards.
    void Rebuild(std::vector<CopyDevice*> list) {
        CopyDeviceManager manager;
        manager.list.devices = list.data();
        manager.list.count = uint32_t(list.size());
        entries.Rebuild(manager, *devices);
    }

    TempDir dir;
    std::string source;
    std::shared_ptr<Dravix::Devices> devices;
    CopyDriveEntries entries;
    TestDevice reader{0}, writer{1}, unknown{9};
};

TEST_F(CopyDriveEntriesTest, EntriesAreNamedByTheDriveListAndTakeItsCapabilities) {
    // The null slot yields no entry: four pointers in, three entries out, still in list order.
    Rebuild({&reader, nullptr, &writer, &unknown});
    const auto& e = entries.Entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "(" + source + ") Melodara Image Reader");
    EXPECT_EQ(e[0].writer, 0);
    EXPECT_EQ(e[1].name, "(" + dir.file("w.img") + ") Melodara Image Writer");
    EXPECT_EQ(e[1].writer, 1);
    EXPECT_EQ(e[1].options[3], 5);
    EXPECT_EQ(e[1].flags[0], 1);
    // A drive the list does not know: no name, not a writer, no capability.
    EXPECT_EQ(e[2].name, "");
    EXPECT_EQ(e[2].writer, 0);
    EXPECT_EQ(unknown.capsCd, 0xF0);    // bits 0-3 taken, the rest kept
    EXPECT_EQ(unknown.capsDvd, 0x00);   // every bit taken
    EXPECT_EQ(unknown.capsRead, 0xC4);  // bits 0, 1, 3, 4, 5 taken
    EXPECT_EQ(unknown.capsWrite, 0xCC); // bits 0, 1, 4, 5 taken
    // A CD writer: CD-R and CD-RW writing in both byte sets, no DVD writing.
    EXPECT_EQ(writer.capsCd & 0x0C, 0x0C);
    // Of the bits in 0x33, 0 and 1 stay for CD while 4 and 5 go.
    EXPECT_EQ(writer.capsWrite & 0x33, 0x03);
    EXPECT_EQ(writer.capsDvd & 0xF0, 0x00);
}

TEST_F(CopyDriveEntriesTest, EntriesOfDevicesTheEngineNoLongerListsAreRemoved) {
    Rebuild({&reader, &writer});
    const std::string readerName = entries.Entries()[0].name;
    // The same address as writer but another object: the entry must point to the new one.
    TestDevice writerAgain{1};
    Rebuild({&writerAgain});
    ASSERT_EQ(entries.Entries().size(), 1u);
    EXPECT_EQ(entries.Entries()[0].device, &writerAgain);
    // An unknown name gives a placeholder entry with a null device, so callers must test device
    // before using it.
    CopyDriveEntry gone = entries.Find(readerName);
    EXPECT_EQ(gone.name, "No hay unidad");
    EXPECT_EQ(gone.device, nullptr);
}

}  // namespace
