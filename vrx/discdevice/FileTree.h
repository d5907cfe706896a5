// The program's handle on a disc file tree inside the disc-device library:
// build the tree, walk it, lay it out and stream or write it as an ISO image.
#pragma once

#include "vrx/VRXTaskManager.h"
#include "vrx/discdevice/DravixWrap.h"

#include <string>

class CAtomicFile;

// What the tree reports: a file that cannot be opened ("%s"), an image that
// cannot be made, a tree deeper than a disc holds.
constexpr UINT IDS_FILE_CANNOT_BE_OPENED = 30060, IDS_IMAGE_FAILED = 30061, IDS_TREE_TOO_DEEP = 30068;

namespace Dravix {

struct TreeItem {
    DWORD id = 0;
    const class FileTree* tree = nullptr;
};

class FileTree : public CallbackObject, public VRX::ReportingObject {
public:
    using EventHook = void (*)(void*, void*);

    FileTree(CallbackObject* initialReceiver, AbortContext* abortContext);
    ~FileTree() override;

    bool Create(int a, int b, int c, int d, bool flag);
    bool Close();
    bool AddItem(const std::string& sourcePath, const std::string& name, const TreeItem* parent, int kind);
    bool BuildImage(int firstLevel, int depth, int flag, const std::string& volume, const std::string& text1,
                    const std::string& text2);
    bool ReadImageData(DWORD count, void* buffer);
    bool ResetImageRead();
    int GetDepth();
    TreeItem GetRoot();
    TreeItem GetFirstItem(const TreeItem& item);
    TreeItem GetNextItem(const TreeItem& root, const TreeItem& item);
    ULONGLONG GetImageSize();
    // False with the library's error for an unknown item or a source path
    // that does not fit the 260-byte field (it is then cut).
    bool GetItemInfo(const TreeItem& item, std::string& sourcePath, std::string& text2, std::string& text3);
    bool Abort();

    // 0x41306 when cancelled. The image appears under the target name only
    // when it is complete.
    HRESULT WriteIsoImage(const std::string& target, const std::string& volume, const std::string& text1,
                          const std::string& text2);

    void OnTreeEvent(void* a, void* b) override;

    DRAVIX_HANDLE GetHandle() const { return m_hHandle; }
    // Takes over the handle of another tree, which is left without one.
    void TakeHandle(FileTree& from);
    void SetEventHook(EventHook hook) { m_pEventHook = hook; }
    void SetDepthCheck(bool on) { m_bDepthCheck = on; }
    int GetEN() const { return m_nEN; }
    DWORD GetSE() const { return m_dwSE; }
    const char* GetErrorText() const { return m_szET; }

private:
    template <typename F>
    bool Call(F call);
    HRESULT Fail(UINT id, VRX::ReportKind kind, int line, HRESULT hr);
    HRESULT CopyImage(CAtomicFile& file, ULONGLONG size);
    // Reports the system's text of a failed write (message 30062) and traces it.
    HRESULT SystemFailure(HRESULT hr);

    DRAVIX_HANDLE m_hHandle = nullptr;
    int m_nEN = 0;
    DWORD m_dwSE = 0;
    char m_szET[1024] = {};
    AbortContext* m_pAbortContext;
    EventHook m_pEventHook = nullptr;
    bool m_bDepthCheck = false;
};

}  // namespace Dravix
