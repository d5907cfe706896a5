// The sizes of the folders the browse dialog collects (the files directly
// in each), measured one after another off the UI thread, so that a folder
// of a million entries or a hung mount never freezes the dialog. Each size
// reaches the handler on the UI thread; destroying the measure stops the
// walk under way and joins its worker, and nothing more reaches the handler.
#pragma once

#include "platform/win/Subscription.h"
#include "platform/win/WinTypes.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

class CVrxFolderSizes {
public:
    using Handler = std::function<void(const std::string& folder, ULONGLONG size)>;
    // The worker's name, as the system lists it.
    static constexpr char kThreadName[] = "FolderSizes";

    explicit CVrxFolderSizes(Handler handler);
    ~CVrxFolderSizes();
    CVrxFolderSizes(const CVrxFolderSizes&) = delete;
    CVrxFolderSizes& operator=(const CVrxFolderSizes&) = delete;

    void Add(const std::string& folder);

private:
    void Work(std::stop_token stop);

    Handler m_handler;
    std::mutex m_lock;
    std::condition_variable_any m_changed;
    std::deque<std::string> m_waiting;
    Subscription m_dialog;
    // Declared last: it starts once the members it uses are there.
    std::jthread m_worker;
};
