// Base of an encoder's writers: the graph and owner it works for, the
// output path and write mode, and what it reports of a run.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibGraph.h"
#include "platform/win/WideText.h"

#include <cstdint>

// What a writer reports of a run (UpdateStatistics reads it).
struct DSLibWriterStatistics {
    int64_t firstValue = 0;
    int64_t secondValue = 0;
    int64_t firstCount = 0;
    int64_t secondCount = 0;
    WideString outputFile;
};

class CDSLibBaseWriter : public CDSLibBaseObject {
public:
    CDSLibBaseWriter(IUnknown* outer, const char* name, CDSLibBaseManager* graph);

    // Stores the path and mode; E_POINTER for a null path.
    virtual HRESULT SetOutputFile(const WCHAR* path, LONG writeMode);
    // The base writes no file itself: every figure is 0, the name empty.
    virtual HRESULT GetStatistics(DSLibWriterStatistics* statistics);
    // Completes the output; the base has none (E_NOTIMPL).
    virtual HRESULT FinishFile() { return E_NOTIMPL; }

    WideString GetOutputFile() const;
    LONG GetWriteMode() const { return m_writeMode; }

protected:
    CDSLibBaseManager* m_graph;
    mutable CCriticalSection m_lock;
    WideString m_path;
    LONG m_writeMode = 1;
};
