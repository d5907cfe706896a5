// A disc-device library for the burn task's tests: one writer at address
// 1:0:0:0 whose disc, modes and failures a test sets, recording every call
// made on a drive opened for use and on a file tree.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct FakeDrive {
    // The drive and its disc.
    int mediaType = 3;
    uint8_t discStatus = 0;            // 0 blank, 2 complete
    uint8_t erasable = 1;
    int notReadyAnswers = 0;           // TestUnitReady fails this many times
    uint8_t modes[4] = {1, 1, 0, 0};   // track-at-once, session-at-once, DAO PQ, DAO raw P-W
    uint8_t bupEnabled = 0, bupSupported = 1;
    uint32_t maxWrite = 7056;
    std::string vendor = " Fake ", product = "Writer  ", revision = "1.2";
    // The file tree: one item per source path, under the root.
    std::vector<std::string> items;
    int depth = 1;
    // Calls that fail with EN_FAILURE, by name ("SetWriteSpeed", "BuildImage"...).
    std::set<std::string> failing;
    // Runs, outside the drive's lock, at every recorded call (by its name).
    std::function<void(const std::string&)> onCall;

    std::vector<std::string> calls;
    std::vector<uint8_t> lastRecord;   // the track list or session layout of the last write
};

// The drive's state under its lock.
std::unique_lock<std::mutex> LockFakeDrive();
FakeDrive& TheFakeDrive();
void ResetFakeDrive();
// The recorded calls whose names begin with one of the prefixes.
std::vector<std::string> FakeCalls(std::initializer_list<const char*> prefixes);
