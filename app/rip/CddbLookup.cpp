/*
 * Runs a whole CDDB look-up on a worker thread and posts its result to the UI thread. The
 * constructor starts the worker, Run does the blocking steps under one deadline, and a
 * subscription token decides whether the posted result still reaches the caller. The destructor
 * must close the subscription, raise the cancel flag and join, since the worker reads that flag
 * from this object.
 */
#include "app/rip/CddbLookup.h"

#include "platform/ui/UiDispatcher.h"

CCddbLookup::CCddbLookup(const std::string& path, const CCDDBServer& server, int timeMs, DoneFunction done)
{
    m_worker = std::thread([this, results = m_results.MakeToken(), path, server, timeMs, done = std::move(done)] {
        CddbLookupResult result = Run(path, server, timeMs, m_cancel);
        // A destruction on the UI thread between this post and the call
        // closes the subscription: the result is dropped.
        ui::Post([results, done, result = std::move(result)] { results.Run([&] { done(result); }); });
    });
}

CCddbLookup::~CCddbLookup()
{
    // Closed before the wait, so a result the worker still posts is dropped.
    m_results.Cancel();
    m_cancel = true;
    m_worker.join();
}

CddbLookupResult CCddbLookup::Run(const std::string& path, const CCDDBServer& server, int timeMs,
                                  const std::atomic<bool>& cancel)
{
    CCDDB client;
    client.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeMs));
    client.SetCancelFlag(&cancel);
    CddbLookupResult result;
    uint32_t discId = 0;
    std::vector<CCDDBTrackPosition> tracks;
    std::vector<CCDDBQueryResult> matches;
    // Each step runs only if the one before succeeded; matches[0] relies on a successful query
    // having left at least one match.
    result.named = client.GetDiscId(path, discId) && client.ReadTableOfContents(path, tracks) &&
                   client.SendQuery(server, discId, tracks, matches) &&
                   client.ReadEntry(server, matches[0].category, matches[0].discId, result.entry);
    // Both flags are taken after a failure too, so the caller can tell why no name was found.
    result.refused = client.EntryRefused();
    result.timedOut = client.TimedOut();
    if (result.named)
        result.trackNames = TrackNames(path, result.entry);
    return result;
}

std::vector<std::string> CCddbLookup::TrackNames(const std::string& path, const CCDDBEntry& entry)
{
    std::vector<std::string> names;
    for (std::size_t index : CCDDB::AudioTrackIndexes(path))
        names.push_back(index < entry.trackTitles.size() ? entry.trackTitles[index] : std::string());
    return names;
}
