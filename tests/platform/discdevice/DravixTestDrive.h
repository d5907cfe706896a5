// An opened drive of the library for tests, with its error outputs and the
// events it raised.
#pragma once

#include "platform/discdevice/Dravix.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct RecordedEvent {
    int event;
    // Both counts stay 0 for events other than the two progress ones.
    int64_t done;
    int64_t total;
};

class TestDrive {
public:
    explicit TestDrive(uint8_t target, int mode = DRAVIX_OPEN_USE) {
        // The driver gets this object's address as its user pointer, so the object must stay where
        // it is; that is why copying is deleted. The fields below already hold their defaults
        // here, so an event raised during the open is recorded too.
        en = Dravix_CdvdBurnerGrabber_Create(&h, et, sizeof et, &se, &fail, &OnEvent, this, 1, 0, target, 0, mode);
    }
    // Runs after a failed open as well, with h still null.
    ~TestDrive() { Dravix_Close(&h); }
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    std::vector<RecordedEvent> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<RecordedEvent> Progress(int event) {
        std::vector<RecordedEvent> out;
        // Events returns a copy, so the lock is not held while filtering.
        for (const RecordedEvent& e : Events())
            if (e.event == event) out.push_back(e);
        return out;
    }
    DRAVIX_DISC_INFO DiscInfo() {
        DRAVIX_DISC_INFO info{};
        en = Dravix_CdvdBurnerGrabber_GetDiscInfo(h, et, sizeof et, &se, &fail, &info);
        return info;
    }
    int TestUnitReady() { return Dravix_CdvdBurnerGrabber_TestUnitReady(h, et, sizeof et, &se, &fail); }

    // Called with each event as it is raised, on the thread that raises it.
    std::function<void(int event)> onEvent;

    DRAVIX_HANDLE h = nullptr;
    int en = -1;
    char et[1024] = {};
    uint32_t se = 0;
    CDB_FAILURE_INFORMATION fail{};

private:
    static void OnEvent(int event, void* user, void* a, void* b) {
        auto* self = static_cast<TestDrive*>(user);
        RecordedEvent e{event, 0, 0};
        if (event == DRAVIX_EVENT_PROGRESS || event == DRAVIX_EVENT_WRITE_PROGRESS) {
            // The total comes in the first pointer and the done count in the second, the reverse
            // of the field order.
            e.total = *static_cast<int64_t*>(a);
            e.done = *static_cast<int64_t*>(b);
        }
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_events.push_back(e);
        }
        // Called after the lock is released, so the callback may call Events or Progress, which
        // take the same non-recursive mutex.
        if (self->onEvent) self->onEvent(event);
    }
    std::mutex m_mutex;
    std::vector<RecordedEvent> m_events;
};
