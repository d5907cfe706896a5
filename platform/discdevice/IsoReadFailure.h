// The first file of a disc tree that a read of its image could not take
// whole as the tree measured it (shrunk, gone, a read error): the image
// then holds zeros where the file's bytes belong, so the write or read of
// the image fails, naming the file. The file streams record it on
// libisofs's writer thread; the write's caller asks once the stream is done.
#pragma once

#include <mutex>
#include <string>

class IsoReadFailure {
public:
    // Keeps the first failure of the read: "path: reason".
    void Set(const std::string& text) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_text.empty())
            m_text = text;
    }
    // Empty while every file read whole.
    std::string Text() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_text;
    }
    // A new read of the image begins.
    void Clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_text.clear();
    }

private:
    mutable std::mutex m_lock;
    std::string m_text;
};
