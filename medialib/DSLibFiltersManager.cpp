/*
 * Creates DirectShow filters by class id from module files in one folder, falling back to COM's
 * class registry when the table has no row or the module does not load. The managers share one
 * process-wide table: a constructor fills it, CreateFilter loads a row's module on first use and
 * leaves it in the row, and the last destructor unloads the modules that agree to go. Locks are
 * taken in one order, the manager's own, then the table's, then a row's; the static functions
 * start at the table's. Taking them the other way round could deadlock two threads.
 */
#include "medialib/DSLibFiltersManager.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/StockClasses.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct KnownFilter {
    CLSID clsid;
    const char* file;
    const char16_t* name;
};

// The class id is the key, so a file may stand in more than one row: qorv4_dshow.dll and
// vxmcdsmpeg.ax each serve two. Some ids are easily confused, such as 0xBCEB672C for the AMR
// decoder and 0xBCEB276C for the encoder. A repeated id would compile, but RegisterFilter would
// leave out the later row.
constexpr KnownFilter kKnownFilters[] = {
    {{0x3C9FDCE9, 0xC930, 0x46D4, {0xA4, 0x7F, 0x17, 0xD6, 0x8A, 0x0E, 0x26, 0xC2}}, "DivXEnc.ax", u"DivX encoder filter"},
    {{0x78766964, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, "DivXdec.ax", u"DivX decoder filter"},
    {{0xD7C3EC28, 0xCDB4, 0x48B5, {0x8D, 0x61, 0xD6, 0x5C, 0x8F, 0x4A, 0xEE, 0x8A}}, "VxAviWriter.ax", u"VX AVI Writer"},
    {{0xABD4F709, 0xDC6B, 0x484C, {0x84, 0x6B, 0x73, 0x00, 0x53, 0x7B, 0x73, 0x16}}, "VxAviWriterMS.ax", u"VX AVI WriterMs"},
    {{0x253C9FB1, 0x56BB, 0x48B0, {0xAC, 0xC3, 0xF0, 0xCE, 0x5E, 0x15, 0x6B, 0xF6}}, "VXInfTee.ax", u"VX Stream Spiltter"},
    {{0xA30709DC, 0x574C, 0x468C, {0x87, 0xDA, 0x91, 0x18, 0x59, 0x7D, 0x4B, 0x65}}, "VxLameWrapper.ax", u"VX LameWrapper"},
    {{0xE6228C35, 0x5373, 0x4824, {0xBC, 0x22, 0x0D, 0x96, 0x96, 0xE5, 0x3D, 0xFE}}, "VxAudioWriter.ax", u"VX Audio Writer"},
    {{0xD5812EF0, 0xF6AD, 0x4BD5, {0xA0, 0x8B, 0x94, 0x63, 0xF5, 0x8A, 0x94, 0x5F}}, "VxHttpRadio.ax", u"Http Ogg and Mp3 radio source"},
    {{0x1D137034, 0xE075, 0x428F, {0x8A, 0x43, 0xC0, 0xC7, 0x3B, 0x7F, 0x66, 0x74}}, "VxMpegDc.ax", u"Varnholt MPEG Video Encoder"},
    {{0xCFA40C1B, 0x57CF, 0x4256, {0xB4, 0x7E, 0xEE, 0xB6, 0x05, 0xE3, 0xF8, 0x20}}, "VXMvrSource.ax", u"VX MVR Source Filter"},
    {{0x5F3C00B3, 0x28DA, 0x45E9, {0x95, 0xF7, 0x84, 0x42, 0x50, 0xAE, 0x28, 0x40}}, "VXDvdPlusSource.ax", u"VX DVD(Plus) Source Filter"},
    {{0xB90D607B, 0xC414, 0x4F71, {0xAF, 0x97, 0xCC, 0x0C, 0x52, 0x96, 0x00, 0x96}}, "VxFlowPuller.ax", u"Audio/video stream flow puller"},
    {{0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x11}}, "qorv4_dshow.dll", u"Qorv4 Video Encoder"},
    {{0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x21}}, "qorv4_dshow.dll", u"Qorv4 Video Decoder"},
    {{0xA753A1EC, 0x973E, 0x4718, {0xAF, 0x8E, 0xA3, 0xF5, 0x54, 0xD4, 0x5C, 0x44}}, "ac3filter.ax", u"AC3 Decoder"},
    {{0xDACD848B, 0x315B, 0x431A, {0xBF, 0xDD, 0x3F, 0xBB, 0x8A, 0x7A, 0xDA, 0xB4}}, "VxKeyPosFinder.ax", u"Find key position in the AVI files."},
    {{0x454D4954, 0x1234, 0x4321, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, "VXASFilter.ax", u"Audio stream shifter"},
    {{0x32742DA4, 0xD60B, 0x434F, {0xAB, 0xB6, 0xC0, 0x43, 0x42, 0x5B, 0xAD, 0xDE}}, "VxAudioTransform.ax", u"Audio format transformation filter."},
    {{0x7CF9EFA6, 0x4E47, 0x42A5, {0xB0, 0xA4, 0xF8, 0x95, 0xE7, 0x8A, 0xED, 0x73}}, "VxOggVorbisEncoder.ax", u"Ogg Vorbis audio encoder filter."},
    {{0x40639AF9, 0x5E14, 0x4B33, {0xAF, 0x60, 0xE8, 0x95, 0xAA, 0x26, 0x55, 0x4E}}, "VXWmfFrRtCr.ax", u"MS WMF Frame Rate Corrector"},
    {{0x8A906D1D, 0x119E, 0x4C9E, {0x99, 0x02, 0x20, 0x1C, 0xC0, 0x88, 0xAF, 0x89}}, "VxAcmMp3Wrapper.ax", u"VX MP3 ACM Wrapper"},
    {{0xBCEB672C, 0x1F69, 0x4DBF, {0xBC, 0xBF, 0x19, 0x40, 0xA3, 0x5E, 0x86, 0x29}}, "Qorv4AMRDecoder.ax", u"VX AMR Decoder"},
    {{0xBCEB276C, 0x1F69, 0x4DBF, {0xBC, 0xBF, 0x19, 0x40, 0xA3, 0x5E, 0x86, 0x29}}, "Qorv4AMREncoder.ax", u"VX AMR Encoder"},
    {{0x6A633BD6, 0x10ED, 0x4D82, {0x8D, 0x2B, 0x4D, 0x20, 0x60, 0x46, 0x26, 0x1C}}, "Qorv4mp4Source.ax", u"VX MP4 Source"},
    {{0x360D0BFE, 0x216F, 0x4907, {0xA1, 0xD6, 0xF9, 0x9D, 0x33, 0xC6, 0xE1, 0x2D}}, "Qorv4mp4Writer.ax", u"VX Mp4 Writer"},
    {{0x03187F29, 0xC2BB, 0x4D54, {0x9C, 0x5C, 0x77, 0x06, 0x26, 0xC8, 0x62, 0x7B}}, "VxCDASource.ax", u"VX CD Audio Source"},
    {{0xCB3C4833, 0xE889, 0x4BBE, {0x8A, 0x33, 0x50, 0x32, 0xE4, 0xB8, 0x78, 0xE2}}, "VxAudioVisualization.ax", u"VX Visualization"},
    {{0x42225D2E, 0xDEAF, 0x4421, {0x9D, 0x88, 0x89, 0x0B, 0xB5, 0x13, 0x14, 0xCA}}, "VxTRnd.ax", u"VX Test Renderer"},
    {{0x7F78FC39, 0x912A, 0x4875, {0xAA, 0x01, 0xAF, 0x00, 0xA3, 0xC4, 0x73, 0x17}}, "Qorv4AACEncoder.ax", u"VX AAC Audio Encoder"},
    {{0x717CDBC7, 0xBBE3, 0x4580, {0xB7, 0x42, 0x8E, 0x4A, 0x60, 0xE7, 0xC1, 0xB9}}, "Qorv4AACDecoder.ax", u"VX AAC Audio Decoder"},
    {{0x6B2EBB90, 0xADAA, 0x432D, {0x90, 0xCE, 0xDE, 0xEA, 0x62, 0xE0, 0x5D, 0xAE}}, "VxADPCMCodec.ax", u"VX G726 codec"},
    {{0xA0669B00, 0x1458, 0x4A68, {0xBD, 0x50, 0x2C, 0x43, 0x46, 0x53, 0xB4, 0x12}}, "Qorv4LPCMDecoder.ax", u"VX LPCM DVD Audio decoder"},
    {{0x6998F0F6, 0x7903, 0x493A, {0xA1, 0x8D, 0x7F, 0xA1, 0x69, 0x5E, 0xEC, 0xAA}}, "VXDeinterlacer.ax", u"Simple video deinterlacer"},
    {{0x6998FFF6, 0x7903, 0x493A, {0xA1, 0x84, 0x7F, 0xA1, 0x69, 0x5E, 0xEC, 0xAA}}, "VXBlackBorder.ax", u"VX Black Border Filter"},
    {{0xFD18B7DF, 0x14CD, 0x4B33, {0xBC, 0xC1, 0xA1, 0xBD, 0x88, 0x11, 0x55, 0x21}}, "VXDTSDecoder.ax", u"DTS Audio decoder"},
    {{0xA3890580, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}}, "vxmcspmpeg.ax", u"MainConcept (Varnholt) MPEG Splitter"},
    {{0xA3890590, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}}, "vxmcdsmpeg.ax", u"MainConcept (Varnholt) MPEG Audio Decoder"},
    {{0xA38905A0, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}}, "vxmcdsmpeg.ax", u"MainConcept (Varnholt) MPEG Video Decoder"},
    {{0xA38905B0, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}}, "vxmcesmpeg.ax", u"MainConcept (Varnholt) MPEG Encoder"},
    {{0xA38905C0, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}}, "vxmcevmpeg.ax", u"MainConcept (Varnholt) MPEG Video Encoder"},
    {{0xA38905D0, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}}, "vxmceampeg.ax", u"MainConcept (Varnholt) MPEG Audio Encoder"},
};
// A row added or removed without changing the constant in the header stops the build here. The
// constructor compares the table's size with that constant to decide whether to refill.
static_assert(std::size(kKnownFilters) == CDSLibFiltersManager::kKnownFilters);

// What every manager of the process shares, under one process-wide lock.
struct FilterTable {
    CCriticalSection lock;
    // Held by pointer so that a row, with the lock inside it, keeps its address while the vector
    // grows or erases others.
    std::vector<std::unique_ptr<FilterTableRow>> rows;
    std::string programFolder;
    std::vector<CLSID> missing;
    unsigned long long managers = 0;
};

// Built on first use. A manager with static storage gets here from its constructor, so the table
// is complete before that manager is and is destroyed after it.
FilterTable& table()
{
    static FilterTable t;
    return t;
}

FilterTableRow* FindRow(REFCLSID clsid)
{
    for (auto& row : table().rows)
        if (row->clsid == clsid)
            return row.get();
    return nullptr;
}

// The constructor already holds the table's lock, which RegisterFilter takes again, so the lock
// has to be re-entrant. Rows still present answer S_FALSE and keep their modules.
void FillTable()
{
    for (const KnownFilter& known : kKnownFilters)
        CDSLibFiltersManager::RegisterFilter(known.clsid, known.file, known.name);
}

// The caller holds the table's lock. The first pass frees modules, the second erases the rows
// without one, including rows that never loaded anything: with 41 rows, 3 modules loaded and 1 of
// them refusing, 1 row remains.
void UnloadModules()
{
    FilterTable& t = table();
    for (auto& row : t.rows) {
        CAutoLock rowLock(row->lock);
        if (!row->module)
            continue;
        auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(row->module, kDllCanUnloadNow));
        // A module with live filters answers S_FALSE; freeing it would take away the code those
        // filters run.
        if (canUnload && canUnload() == S_OK) {
            FreeLibrary(row->module);
            row->module = nullptr;
        }
    }
    // Goes from the end so that an erase shifts only rows already looked at.
    for (std::size_t i = t.rows.size(); i-- > 0;) {
        bool loaded;
        {
            // The lock lives in the row, so this scope must release it before the erase destroys
            // the row.
            CAutoLock rowLock(t.rows[i]->lock);
            loaded = t.rows[i]->module != nullptr;
        }
        if (!loaded)
            t.rows.erase(t.rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

HRESULT CreateThroughRegistry(REFCLSID clsid, IBaseFilter** filter)
{
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    return SUCCEEDED(hr) ? S_OK : hr;
}

} // namespace

// Filling and counting share one hold on the table's lock, so the last manager on another thread
// cannot unload between them. After an unload that left 1 row, 1 is less than 41 and FillTable
// adds the other 40.
CDSLibFiltersManager::CDSLibFiltersManager()
{
    CAutoLock lock(m_lock);
    dshow::RegisterStockClasses();
    FilterTable& t = table();
    CAutoLock shared(t.lock);
    // Rows of modules that refused to unload stay; the others come back.
    if (t.rows.size() < static_cast<std::size_t>(kKnownFilters))
        FillTable();
    if (t.programFolder.empty())
        t.programFolder = com::ProgramFolder();
    ++t.managers;
}

CDSLibFiltersManager::~CDSLibFiltersManager()
{
    CAutoLock lock(m_lock);
    FilterTable& t = table();
    CAutoLock shared(t.lock);
    if (--t.managers == 0)
        UnloadModules();
}

HRESULT CDSLibFiltersManager::RegisterFilter(REFCLSID clsid, const char* file, const WCHAR* name)
{
    if (clsid == GUID_NULL || !file || !name)
        return E_INVALIDARG;
    FilterTable& t = table();
    CAutoLock shared(t.lock);
    if (FindRow(clsid))
        return S_FALSE;
    auto row = std::make_unique<FilterTableRow>();
    row->clsid = clsid;
    row->file = file;
    row->name = name;
    t.rows.push_back(std::move(row));
    return S_OK;
}

// The index is a position in the table as it is now; after UnloadModules has erased rows it can
// name another row or none. A null index just asks whether the row exists.
HRESULT CDSLibFiltersManager::FindFilter(REFCLSID clsid, int* index)
{
    FilterTable& t = table();
    CAutoLock shared(t.lock);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        if (t.rows[i]->clsid == clsid) {
            if (index)
                *index = static_cast<int>(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

int CDSLibFiltersManager::GetTableSize()
{
    CAutoLock shared(table().lock);
    return static_cast<int>(table().rows.size());
}

// CreateFilter joins folder and file name directly, hence the slash: "plug" becomes "plug/" and
// "plug/" stays. An empty folder stays empty, and the next manager to be constructed then puts in
// the program's own.
void CDSLibFiltersManager::SetProgramFolder(const std::string& folder)
{
    CAutoLock shared(table().lock);
    table().programFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void CDSLibFiltersManager::SetMissingClasses(std::vector<CLSID> classes)
{
    CAutoLock shared(table().lock);
    table().missing = std::move(classes);
}

std::string CDSLibFiltersManager::GetProgramFolder()
{
    CAutoLock shared(table().lock);
    return table().programFolder;
}

std::optional<WideString> CDSLibFiltersManager::GetFilterName(REFCLSID clsid)
{
    CAutoLock lock(m_lock);
    CAutoLock shared(table().lock);
    FilterTableRow* row = FindRow(clsid);
    if (!row)
        return std::nullopt;
    return row->name;
}

// Asks the module for a class factory and the factory for the filter, as COM does for a registered
// class. DllCanUnloadNow is required up front because UnloadModules frees no module without it.
// The caller sets *filter to null first, so a success that delivers no object is recognised and
// becomes E_FAIL.
HRESULT CDSLibFiltersManager::CreateFromModule(HMODULE module, REFCLSID clsid, IBaseFilter** filter)
{
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, kDllGetClassObject));
    if (!getClassObject || !GetProcAddress(module, kDllCanUnloadNow))
        return E_INVALIDARG;
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr))
        return hr;
    if (!factory)
        return E_FAIL;
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (SUCCEEDED(hr) && !*filter)
        return E_FAIL;
    return SUCCEEDED(hr) ? S_OK : hr;
}

// The table's lock is held through loading and creation, so no destructor can unload a module
// between the two. Creations by different managers therefore run one at a time.
HRESULT CDSLibFiltersManager::CreateFilter(REFCLSID clsid, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    if (clsid == GUID_NULL)
        return E_INVALIDARG;
    CAutoLock lock(m_lock);
    FilterTable& t = table();
    CAutoLock shared(t.lock);
    if (std::find(t.missing.begin(), t.missing.end(), clsid) != t.missing.end())
        return REGDB_E_CLASSNOTREG;
    FilterTableRow* row = FindRow(clsid);
    if (!row)
        return CreateThroughRegistry(clsid, filter);
    CAutoLock rowLock(row->lock);
    if (row->file.size() < 3)
        return E_INVALIDARG;
    // A module already in the row is used without another LoadLibrary, so a row owns one load
    // reference, which UnloadModules gives back with one FreeLibrary.
    if (row->module)
        return CreateFromModule(row->module, clsid, filter);
    // Only the program folder: a bare file name would let the system search.
    HMODULE module = t.programFolder.empty() ? nullptr : LoadLibraryA((t.programFolder + row->file).c_str());
    // Only a module that fails to load leads to the registry; one that loads but cannot make the
    // filter returns its own failure below.
    if (!module)
        return CreateThroughRegistry(clsid, filter);
    HRESULT hr = CreateFromModule(module, clsid, filter);
    if (FAILED(hr)) {
        FreeLibrary(module); // the row stays without a module
        return hr;
    }
    row->module = module;
    return S_OK;
}
