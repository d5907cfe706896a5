// The browse dialog's extension filter: extensions with their dots written
// one after the other (".wav.mp3.wma"), empty for every file. An extension
// matches only as a whole: ".mp" is not one of ".mp3".
#pragma once

#include <string>
#include <vector>

class CVrxExtensionFilter {
public:
    explicit CVrxExtensionFilter(const std::string& filter);

    bool IsEmpty() const { return m_extensions.empty(); }
    // The path's extension (from the last dot of its name, lower-cased), ""
    // when its name has no dot.
    static std::string ExtensionOf(const std::string& path);
    // Whether the path's extension is one of the filter's.
    bool Holds(const std::string& path) const;
    // The drop rule: every path when the filter is empty, paths without an
    // extension, and paths the filter holds.
    bool AcceptsDrop(const std::string& path) const;
    // The listing rule: every path when the filter is empty, else only
    // paths the filter holds.
    bool AcceptsListing(const std::string& path) const { return IsEmpty() || Holds(path); }

private:
    std::vector<std::string> m_extensions;
};
