/*
 * Keeps the process-wide numbering of clipboard format names and the toolkit-free parts of drag
 * and drop. Registering a name fills two maps together, one for each direction of lookup, and the
 * lookups read them under the same lock. The drop target's handlers refuse everything until a
 * subclass overrides them.
 */
#include "platform/ui/DragDrop.h"

#include <mutex>

namespace {

struct FormatTable {
    std::mutex lock;
    std::map<std::string, CLIPFORMAT> byName;
    std::map<CLIPFORMAT, std::string> byNumber{{CF_HDROP, "text/uri-list"}};
    CLIPFORMAT next = 0xC000;
};

FormatTable& formats()
{
    static FormatTable table;
    return table;
}

} // namespace

CLIPFORMAT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    FormatTable& table = formats();
    std::lock_guard<std::mutex> hold(table.lock);
    // emplace leaves an existing entry alone, so a repeated name gets its first number: two new
    // names get 0xC000 and 0xC001, and the first again 0xC000.
    auto [it, added] = table.byName.emplace(name, table.next);
    if (added) {
        table.byNumber[table.next] = name;
        ++table.next;
    }
    return it->second;
}

CLIPFORMAT FindClipboardFormat(const std::string& name)
{
    // Only byNumber is seeded with the file list, so its name is answered before byName is
    // searched.
    if (name == "text/uri-list")
        return CF_HDROP;
    FormatTable& table = formats();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.byName.find(name);
    return it == table.byName.end() ? 0 : it->second;
}

std::string ClipboardFormatName(CLIPFORMAT format)
{
    FormatTable& table = formats();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.byNumber.find(format);
    return it == table.byNumber.end() ? std::string() : it->second;
}

const std::vector<BYTE>* COleDataObject::GetData(CLIPFORMAT format) const
{
    auto it = m_data.find(format);
    // Points into m_data, so Clear invalidates it.
    return it == m_data.end() ? nullptr : &it->second;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, POINT)
{
    return FALSE;
}

void COleDropTarget::OnDragLeave(CWnd*) {}

void COleDataSource::CacheData(CLIPFORMAT format, std::vector<BYTE> bytes)
{
    // Replacing in place keeps one entry per format, in the order first cached.
    for (auto& item : m_items) {
        if (item.first == format) {
            item.second = std::move(bytes);
            return;
        }
    }
    m_items.emplace_back(format, std::move(bytes));
}
