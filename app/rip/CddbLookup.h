// Names an audio CD from a CDDB server on a worker thread, so that a slow
// or silent server never holds up the window: the disc id and table of
// contents, the query and the read of the first match, all within one time
// limit. The result reaches the UI thread through the UI dispatcher; a
// look-up that is destroyed first stops at once and its result is dropped.
#pragma once

#include "app/rip/CDDB.h"
#include "platform/win/Subscription.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct CddbLookupResult {
    bool named = false;
    // The server sent an entry of the disc that does not parse.
    bool refused = false;
    // The look-up ran out of time.
    bool timedOut = false;
    CCDDBEntry entry;
    // The entry's title of each audio track, in disc order.
    std::vector<std::string> trackNames;
};

class CCddbLookup {
public:
    using DoneFunction = std::function<void(const CddbLookupResult&)>;
    static constexpr int kLookupTime = 10000;

    // Starts the look-up of the disc at the path; done runs on the UI thread
    // once it has ended, unless the look-up was destroyed before.
    CCddbLookup(const std::string& path, const CCDDBServer& server, int timeMs, DoneFunction done);
    // Stops the look-up and waits for its worker, which by then only ends.
    ~CCddbLookup();
    CCddbLookup(const CCddbLookup&) = delete;
    CCddbLookup& operator=(const CCddbLookup&) = delete;

private:
    // The entry's title of each audio track: its titles count every track
    // of the disc, data tracks too.
    static std::vector<std::string> TrackNames(const std::string& path, const CCDDBEntry& entry);
    static CddbLookupResult Run(const std::string& path, const CCDDBServer& server, int timeMs,
                                const std::atomic<bool>& cancel);

    // Stops the client's requests; the worker is joined before it goes.
    std::atomic<bool> m_cancel{false};
    // The result reaches done through it while the look-up lives.
    Subscription m_results;
    std::thread m_worker;
};
