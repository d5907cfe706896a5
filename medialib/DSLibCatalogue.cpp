/*
 * Copies a list of rows into entries it owns and answers bounds-checked lookups by position and
 * tests for a kind.
 */
#include "medialib/DSLibCatalogue.h"

#include <algorithm>
#include <cstring>

CDSLibCatalogue::CDSLibCatalogue(std::initializer_list<Row> rows)
{
    for (const Row& row : rows) {
        DSLibCatalogueEntry entry;
        entry.kind = row.kind;
        entry.clsid = row.clsid;
        // Copies at most 79 characters; the entry's name starts zeroed, so its last byte stays a
        // terminator when a longer name is cut.
        std::strncpy(entry.name, row.name, sizeof entry.name - 1);
        entry.number = row.number;
        m_rows.push_back(entry);
    }
}

HRESULT CDSLibCatalogue::GetEntry(int index, DSLibCatalogueEntry* entry) const
{
    if (!entry)
        return E_POINTER;
    if (index < 0 || index >= Count())
        return E_FAIL;
    *entry = m_rows[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT CDSLibCatalogue::HasKind(LONG kind) const
{
    if (kind < 0)
        return E_FAIL;
    return std::any_of(m_rows.begin(), m_rows.end(), [kind](const DSLibCatalogueEntry& e) { return e.kind == kind; })
               ? S_OK
               : E_FAIL;
}
