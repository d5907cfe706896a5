// The cells of a list view's path columns (LVCFMT_PATH_ELLIPSIS): the full
// text of each, kept while the list shows it shortened to its column with
// an ellipsis in the middle of the path, and the tip that carries it whole.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class ListViewPathCells {
public:
    void AddColumn(int column) { m_columns.emplace(column, std::vector<std::string>{}); }
    bool IsPathColumn(int column) const { return m_columns.count(column) != 0; }
    // Rows come and go in every path column alike.
    void InsertRow(int row);
    void DeleteRow(int row);
    void Clear();
    void SetText(int row, int column, const std::string& text);
    // The cell's full text; empty for a cell of no path column.
    std::string Text(int row, int column) const;
    // The cell's text as it fits width pixels (measure gives a text's width).
    std::string Shown(int row, int column, int width, const std::function<int(const std::string&)>& measure) const;
    std::vector<int> Columns() const;

private:
    std::map<int, std::vector<std::string>> m_columns;
};
