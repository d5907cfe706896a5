// A fixed list of built-in descriptors (kind, class id, name, number): the
// encoders a codec selector offers, the sources and writers of an encoder.
#pragma once

#include "platform/dshow/DShowTypes.h"

#include <initializer_list>
#include <vector>

struct DSLibCatalogueEntry {
    LONG kind = -1;
    CLSID clsid = {};
    char name[80] = {};
    LONG number = 0;

    void Reset() { *this = DSLibCatalogueEntry(); }
};

class CDSLibCatalogue {
public:
    struct Row {
        LONG kind;
        CLSID clsid;
        const char* name;
        LONG number;
    };
    CDSLibCatalogue(std::initializer_list<Row> rows);

    // E_POINTER for a null entry, E_FAIL outside the list.
    HRESULT GetEntry(int index, DSLibCatalogueEntry* entry) const;
    // S_OK when a row has that kind; E_FAIL when none does or for a negative kind.
    HRESULT HasKind(LONG kind) const;
    int Count() const { return static_cast<int>(m_rows.size()); }

private:
    std::vector<DSLibCatalogueEntry> m_rows;
};
