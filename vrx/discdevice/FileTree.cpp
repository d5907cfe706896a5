/*
 * Wraps one file tree of the library and turns it into an ISO file. Most library calls go through
 * Call, which refuses to run without a handle and leaves the outcome in error fields shared by the
 * methods, so these must be read before the next call. A tree is created, filled, built and then
 * read in sequence from the start. WriteIsoImage runs the last steps: it checks the target and the
 * depth, builds the image, copies it in chunks to a temporary file and commits that.
 */
#include "vrx/discdevice/FileTree.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/ErrorText.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Dravix {

namespace {

// The initializer runs for its side effect of registering the texts; the value true carries no
// meaning.
const bool kStrings = (RegisterStringTable({
    {30028, "Escribiendo imagen %s"},
    {30058, "No hay seleccionado un fichero"},
    {30059, "¡Tipo de fichero no valido!"},
    {IDS_FILE_CANNOT_BE_OPENED, "¡'%s' no puede ser abierto!"},
    {IDS_IMAGE_FAILED, "¡Error creando la imagen!"},
    {30062, "Mensaje del sistema operativo: "},
    {IDS_TREE_TOO_DEEP, "La profundidad del árbol de directorios excede de 8"},
}), true);

std::string WithPath(UINT id, const std::string& path) {
    std::string text = LoadModuleString(id);
    size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, path);
}

constexpr DWORD kChunk = 65536;

}  // namespace

#define TREE_PREFIX m_hHandle, m_szET, int(sizeof m_szET), reinterpret_cast<uint32_t*>(&m_dwSE)

FileTree::FileTree(CallbackObject* initialReceiver, AbortContext* abortContext)
    : CallbackObject(initialReceiver), m_pAbortContext(abortContext) {
    (void)kStrings;
}

FileTree::~FileTree() {
    Close();
}

// The error fields are cleared before the call, so a failure leaves only its own details. Getters
// without an error result return EN_SUCCESS from their lambda; without a handle the lambda is not
// run and their preset 0 stands.
template <typename F>
bool FileTree::Call(F call) {
    AbortScope scope(m_pAbortContext, this);
    if (!m_hHandle) {
        m_nEN = EN_INVALID_INPUT_PARAMETER;
        return false;
    }
    m_nEN = 0;
    m_dwSE = 0;
    m_szET[0] = 0;
    m_nEN = call();
    return m_nEN == EN_SUCCESS;
}

bool FileTree::Create(int a, int b, int c, int d, bool flag) {
    Close();
    AbortScope scope(m_pAbortContext, this);
    m_szET[0] = 0;
    // m_dwSE goes into the call as 1 when flag is false and as 0 when it is true, so it must be
    // set first.
    m_dwSE = flag ? 0 : 1;
    m_nEN = Dravix_FileTree_Create(&m_hHandle, m_szET, int(sizeof m_szET), reinterpret_cast<uint32_t*>(&m_dwSE),
                                   &CallbackObject::StaticEventCallback, static_cast<CallbackObject*>(this), a, b, c, d);
    return m_nEN == EN_SUCCESS;
}

bool FileTree::Close() {
    if (m_hHandle) Dravix_Close(&m_hHandle);
    m_hHandle = nullptr;
    m_nEN = 0;
    m_dwSE = 0;
    m_szET[0] = 0;
    return true;
}

// The tree held so far is closed first, and clearing the source keeps two objects from closing one
// handle.
void FileTree::TakeHandle(FileTree& from) {
    Close();
    m_hHandle = from.m_hHandle;
    from.m_hHandle = nullptr;
}

bool FileTree::AddItem(const std::string& sourcePath, const std::string& name, const TreeItem* parent, int kind) {
    uint32_t parentId = parent ? parent->id : 0;
    return Call([&] {
        // An empty source path goes to the library as null, a missing parent as id 0.
        return Dravix_FileTree_AddItem(TREE_PREFIX, sourcePath.empty() ? nullptr : sourcePath.c_str(), name.c_str(), kind, &parentId);
    });
}

bool FileTree::BuildImage(int firstLevel, int depth, int flag, const std::string& volume, const std::string& text1,
                          const std::string& text2) {
    bool built = Call([&] {
        return Dravix_FileTree_BuildImage(TREE_PREFIX, firstLevel, depth, flag, volume.c_str(), text1.c_str(), text2.c_str());
    });
    if (!built) return false;
    // Reading starts at the beginning of the new image; a failed reset counts as a failed build.
    return ResetImageRead();
}

bool FileTree::ReadImageData(DWORD count, void* buffer) {
    return Call([&] { return Dravix_FileTree_ReadImageData(TREE_PREFIX, count, buffer); });
}

bool FileTree::ResetImageRead() {
    return Call([&] { return Dravix_FileTree_ResetImageRead(TREE_PREFIX); });
}

int FileTree::GetDepth() {
    int depth = 0;
    Call([&] { depth = Dravix_FileTree_GetDepth(m_hHandle); return int(EN_SUCCESS); });
    return depth;
}

TreeItem FileTree::GetRoot() {
    TreeItem item{0, this};
    Call([&] { item.id = Dravix_FileTree_GetRoot(m_hHandle); return int(EN_SUCCESS); });
    return item;
}

TreeItem FileTree::GetFirstItem(const TreeItem& of) {
    TreeItem item{0, this};
    Call([&] { item.id = Dravix_FileTree_GetFirstItem(m_hHandle, of.id); return int(EN_SUCCESS); });
    return item;
}

TreeItem FileTree::GetNextItem(const TreeItem& root, const TreeItem& current) {
    TreeItem item{0, this};
    Call([&] { item.id = Dravix_FileTree_GetNextItem(m_hHandle, root.id, current.id); return int(EN_SUCCESS); });
    return item;
}

ULONGLONG FileTree::GetImageSize() {
    ULONGLONG size = 0;
    Call([&] {
        uint32_t high = 0;
        uint32_t low = Dravix_FileTree_GetImageSize(m_hHandle, &high);
        // The size comes in two halves: high 1 and low 5 give 4294967301.
        size = ULONGLONG(high) << 32 | low;
        return int(EN_SUCCESS);
    });
    return size;
}

bool FileTree::GetItemInfo(const TreeItem& item, std::string& sourcePath, std::string& text2, std::string& text3) {
    // Zeroed so that the strings come back empty when there is no handle.
    char a[260] = {}, b[260] = {}, c[260] = {};
    bool ok = Call([&] { return Dravix_FileTree_GetItemInfo(m_hHandle, item.id, a, b, c); });
    sourcePath = a;
    text2 = b;
    text3 = c;
    return ok;
}

// Bypasses Call, which would clear the error fields of the library call being aborted.
bool FileTree::Abort() {
    if (!m_hHandle) {
        m_nEN = EN_INVALID_INPUT_PARAMETER;
        return false;
    }
    Dravix_FileTree_Abort(m_hHandle);
    return true;
}

void FileTree::OnTreeEvent(void* a, void* b) {
    if (m_pEventHook) m_pEventHook(a, b);
}

HRESULT FileTree::Fail(UINT id, VRX::ReportKind kind, int line, HRESULT hr) {
    if (id) ReportId(id, kind);
    return ReportError(theTrace, ".\\DravixWrap.cpp", line, hr);
}

HRESULT FileTree::WriteIsoImage(const std::string& target, const std::string& volume, const std::string& text1,
                                const std::string& text2) {
    if (GetRoot().id == 0) ReportId(30058, VRX::ReportInformation);
    if (target.empty()) return Fail(30058, VRX::ReportInformation, 2411, E_INVALIDARG);
    // The size test keeps the pointer inside the string; disc.ISO passes, since case is ignored.
    if (target.size() < 4 || strcasecmp(target.c_str() + target.size() - 4, ".iso") != 0)
        return Fail(30059, VRX::ReportInformation, 2417, E_INVALIDARG);
    int depth = GetDepth();
    // Depth 8 still passes and 9 fails, but only with the check turned on.
    if (m_bDepthCheck && depth > 8) return Fail(30068, VRX::ReportErrorKind, 2426, E_FAIL);
    if (!BuildImage(0, depth, 1, volume, text1, text2)) return Fail(30061, VRX::ReportInformation, 2436, E_FAIL);
    ULONGLONG size = GetImageSize();
    if (!ResetImageRead()) return Fail(30061, VRX::ReportInformation, 2455, E_FAIL);
    // The image goes to a new temporary file beside the target that takes its
    // name when complete: a failed or cancelled write leaves the target as it was.
    CAtomicFile file;
    if (HRESULT hr = file.Open(target); FAILED(hr)) {
        Report(WithPath(30060, target), VRX::ReportErrorKind);
        return ReportError(theTrace, ".\\DravixWrap.cpp", 2465, hr);
    }
    Report(WithPath(30028, target), VRX::ReportInformation);
    HRESULT hr = CopyImage(file, size);
    // A cancelled copy returns 0x41306, a success code that FAILED would let through, and the
    // incomplete file would then be committed.
    if (hr != S_OK) return hr;
    hr = file.Commit();
    if (FAILED(hr)) return SystemFailure(hr);
    return S_OK;
}

HRESULT FileTree::SystemFailure(HRESULT hr) {
    Report(LoadModuleString(30062) + " " + GetSystemErrorText(hr), VRX::ReportErrorKind);
    return ReportError(theTrace, ".\\DravixWrap.cpp", 2526, hr);
}

// For 200000 bytes it reads three chunks of 65536 and one of 3392, reporting about 32.8, 65.5,
// 98.3 and finally 100 percent.
HRESULT FileTree::CopyImage(CAtomicFile& file, ULONGLONG size) {
    std::vector<char> buffer(kChunk);
    ULONGLONG remaining = size;
    int lastPercent = 0;
    for (;;) {
        if (size > 0) {
            int percent = int((size - remaining) * 100 / size);
            // 100 is left to the end branch, which also serves an empty image, so it is reported
            // once.
            if (percent != lastPercent && percent != 100) {
                ReportProgress(double(size - remaining) * 100.0 / double(size), 0);
                lastPercent = percent;
            }
        }
        if (remaining == 0) {
            ReportProgress(100, 0);
            return S_OK;
        }
        if (m_pAbortContext && m_pAbortContext->IsCancelled()) return VRX::TASK_STATE_CANCELLED;
        DWORD chunk = DWORD(std::min<ULONGLONG>(remaining, kChunk));
        if (!ReadImageData(chunk, buffer.data())) {
            // An abort can make the running read fail, so cancellation is ruled out before this
            // counts as an error.
            if (m_pAbortContext && m_pAbortContext->IsCancelled()) return VRX::TASK_STATE_CANCELLED;
            return Fail(30061, VRX::ReportInformation, 2508, E_FAIL);
        }
        // errno is taken right after the write, before another call can change it.
        if (!file.Write(buffer.data(), chunk)) return SystemFailure(HResultFromErrno(errno));
        remaining -= chunk;
    }
}

}  // namespace Dravix
