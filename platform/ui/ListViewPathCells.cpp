/*
 * Keeps the full texts of path columns, one vector per column indexed by row, and shortens them on
 * demand to a given width. The owner must insert and delete rows here in step with its list, since
 * a cell is found by its row number alone.
 */
#include "platform/ui/ListViewPathCells.h"

#include "platform/ui/PathCompact.h"

void ListViewPathCells::InsertRow(int row)
{
    // A row equal to the size appends; one beyond it is ignored, so the vectors get no gaps.
    for (auto& [column, texts] : m_columns)
        if (row >= 0 && static_cast<std::size_t>(row) <= texts.size())
            texts.insert(texts.begin() + row, std::string());
}

void ListViewPathCells::DeleteRow(int row)
{
    for (auto& [column, texts] : m_columns)
        if (row >= 0 && static_cast<std::size_t>(row) < texts.size())
            texts.erase(texts.begin() + row);
}

void ListViewPathCells::Clear()
{
    // Only the texts go; the columns stay registered as path columns.
    for (auto& [column, texts] : m_columns)
        texts.clear();
}

void ListViewPathCells::SetText(int row, int column, const std::string& text)
{
    auto found = m_columns.find(column);
    if (found != m_columns.end() && row >= 0 && static_cast<std::size_t>(row) < found->second.size())
        found->second[static_cast<std::size_t>(row)] = text;
}

std::string ListViewPathCells::Text(int row, int column) const
{
    auto found = m_columns.find(column);
    if (found == m_columns.end() || row < 0 || static_cast<std::size_t>(row) >= found->second.size())
        return {};
    return found->second[static_cast<std::size_t>(row)];
}

std::string ListViewPathCells::Shown(int row, int column, int width,
                                     const std::function<int(const std::string&)>& measure) const
{
    return CompactPath(Text(row, column), width, measure);
}

std::vector<int> ListViewPathCells::Columns() const
{
    std::vector<int> columns;
    for (const auto& [column, texts] : m_columns)
        columns.push_back(column);
    return columns;
}
