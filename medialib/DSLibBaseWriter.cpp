/*
 * Keeps the output path and write mode under one lock, and supplies the zero statistics that a
 * derived writer can replace.
 */
#include "medialib/DSLibBaseWriter.h"

#include <mutex>

CDSLibBaseWriter::CDSLibBaseWriter(IUnknown* outer, const char* name, CDSLibBaseManager* graph)
    : CDSLibBaseObject(outer, name), m_graph(graph)
{
}

HRESULT CDSLibBaseWriter::SetOutputFile(const WCHAR* path, LONG writeMode)
{
    if (!path)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    m_path = path;
    m_writeMode = writeMode;
    return S_OK;
}

HRESULT CDSLibBaseWriter::GetStatistics(DSLibWriterStatistics* statistics)
{
    if (!statistics)
        return E_POINTER;
    *statistics = DSLibWriterStatistics();
    return S_OK;
}

WideString CDSLibBaseWriter::GetOutputFile() const
{
    // The copy is made under the lock, so SetOutputFile cannot change the string midway.
    std::lock_guard lock(m_lock);
    return m_path;
}
