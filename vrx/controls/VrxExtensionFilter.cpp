/*
 * Splits a filter string into lower-cased extensions once, in the constructor, and compares paths
 * with them whole and regardless of case.
 */
#include "vrx/controls/VrxExtensionFilter.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text)
{
    // tolower must not be given a negative value, which a plain char above 127 can be, hence the
    // unsigned cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

CVrxExtensionFilter::CVrxExtensionFilter(const std::string& filter)
{
    std::string text = lower(filter);
    // Each piece runs from one dot to just before the next: ".wav.mp3" has dots at 0 and 4. Text
    // before the first dot is skipped, and a lone dot adds nothing.
    for (std::size_t dot = text.find('.'); dot != std::string::npos;) {
        std::size_t next = text.find('.', dot + 1);
        std::string extension = text.substr(dot, next == std::string::npos ? std::string::npos : next - dot);
        if (extension.size() > 1)
            m_extensions.push_back(extension);
        dot = next;
    }
}

std::string CVrxExtensionFilter::ExtensionOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    // A dot before the name belongs to a folder: in "/a.b/song" it is at 2 and the name starts at
    // 5, so there is no extension.
    std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot < name ? std::string() : lower(path.substr(dot));
}

bool CVrxExtensionFilter::Holds(const std::string& path) const
{
    std::string extension = ExtensionOf(path);
    return !extension.empty() && std::find(m_extensions.begin(), m_extensions.end(), extension) != m_extensions.end();
}

bool CVrxExtensionFilter::AcceptsDrop(const std::string& path) const
{
    return IsEmpty() || ExtensionOf(path).empty() || Holds(path);
}
