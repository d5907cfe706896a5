/*
 * Stands in for the disc-device library in memory, so disc code runs against one scripted writer
 * instead of hardware. Many calls pass through Record, which logs the name and arguments in
 * g_drive.calls and looks the name up in g_drive.failing; Result then turns a listed name into
 * EN_FAILURE with an error text. Writes and erases also change the disc status, so later queries
 * see their effect. Tests set up and read the same state through LockFakeDrive, TheFakeDrive and
 * FakeCalls. One mutex guards that state, and nobody may enter a locking function here while
 * holding it.
 */
#include "FakeDravix.h"

#include "platform/discdevice/Dravix.h"
#include "platform/discdevice/DravixObject.h"

#include <cstring>

namespace {

// Guards g_drive. It is not recursive, so a thread that holds it, for instance through
// LockFakeDrive, must release it before calling a function here that locks it.
std::mutex g_lock;
FakeDrive g_drive;

constexpr uint8_t kAddress[4] = {1, 0, 0, 0};
constexpr const char* kName = "/fake/writer";

// What a DRAVIX_HANDLE points to, for drives and file trees alike. The Create functions allocate
// it and Dravix_Close deletes it.
struct FakeHandle : DravixObject {
    bool tree = false;
    bool recorded = false;   // opened for use, or a file tree
};

// An unchecked cast: h must come from one of the Create functions here and must not have been
// closed.
FakeHandle* AsHandle(DRAVIX_HANDLE h) { return static_cast<FakeHandle*>(h); }

bool IsOurs(uint8_t ha, uint8_t path, uint8_t target, uint8_t lun) {
    return ha == kAddress[0] && path == kAddress[1] && target == kAddress[2] && lun == kAddress[3];
}

// Records the call when the handle is one that is recorded and tells whether
// the test made the call fail.
bool Record(DRAVIX_HANDLE h, const std::string& name, const std::string& args = "") {
    std::function<void(const std::string&)> hook;
    bool fails;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A handle that is not recorded can still be made to fail, but it leaves no entry and runs
        // no hook. A null handle passes this test and is logged.
        if (h && !AsHandle(h)->recorded) return g_drive.failing.count(name) != 0;
        g_drive.calls.push_back(args.empty() ? name : name + "(" + args + ")");
        fails = g_drive.failing.count(name) != 0;
        hook = g_drive.onCall;
    }
    // Runs on a copy after the lock is released, because the hook may call back into this library:
    // a cancel that reaches the drive's Abort would otherwise lock g_lock twice.
    if (hook) hook(name);
    return fails;
}

// The error text names the call, as in "fake failure of Eject", so a test can find in a log which
// call failed.
int Result(bool fails, const std::string& name, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail) {
    DravixResult result(et, etSize, se, fail);
    return fails ? result.Fail(EN_FAILURE, "fake failure of " + name) : EN_SUCCESS;
}

// Works only where h, et, etSize, se and fail are in scope, which DEV_ARGS provides.
#define FAKE_CALL(name, args) Result(Record(h, name, args), name, et, etSize, se, fail)

std::string Options(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

// Shared by the burn calls. The lock is taken only after FAKE_CALL, since Record locks the same
// mutex; the other calls that log first and then touch g_drive keep this order.
int Write(DRAVIX_HANDLE h, const std::string& name, const std::string& args, const void* record, size_t size,
          char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail) {
    int en = FAKE_CALL(name, args);
    std::lock_guard<std::mutex> lock(g_lock);
    // The record is kept even when the call is made to fail. Burn calls that pass null leave the
    // previous one in place.
    if (record) g_drive.lastRecord.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + size);
    if (en == EN_SUCCESS) g_drive.discStatus = 2;
    return en;
}

// out must hold 260 bytes. Clearing them first and copying at most 259 keeps a terminating zero,
// so a 307-character path arrives as its first 259 characters.
void CopyText(char* out, const std::string& text) {
    std::memset(out, 0, 260);
    std::memcpy(out, text.data(), std::min<size_t>(text.size(), 259));
}

}  // namespace

std::unique_lock<std::mutex> LockFakeDrive() { return std::unique_lock<std::mutex>(g_lock); }
FakeDrive& TheFakeDrive() { return g_drive; }

// Takes the lock itself, so the caller must not hold LockFakeDrive. The fresh FakeDrive also drops
// the hook, the failures and the recorded calls.
void ResetFakeDrive() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_drive = FakeDrive{};
}

std::vector<std::string> FakeCalls(std::initializer_list<const char*> prefixes) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::string> out;
    for (const std::string& call : g_drive.calls)
        for (const char* prefix : prefixes)
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
                // Lists a call once even when two prefixes fit it.
                break;
            }
    return out;
}

#define DEV_ARGS DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail

// Reports the writer through cb before returning. The record lives on this stack frame, so the
// callback must copy what it wants to keep.
int Dravix_EnumerateDevices(int, int, DRAVIX_EVENT_CALLBACK cb, void* user) {
    DRAVIX_DEVICE_RECORD record{};
    record.kind = DRAVIX_DRIVE_IMAGE_WRITER;
    std::memcpy(record.address, kAddress, 4);
    std::strcpy(record.name, kName);
    if (cb) cb(DRAVIX_EVENT_DEVICE_FOUND, user, &record, nullptr);
    return EN_SUCCESS;
}

// Nulls the caller's handle, so a second close returns EN_INVALID_INPUT_PARAMETER instead of
// deleting twice.
int Dravix_Close(DRAVIX_HANDLE* h) {
    if (!h || !*h) return EN_INVALID_INPUT_PARAMETER;
    // Must come before the delete, because Record reads the handle. A failure set for CloseTree
    // does not change the result.
    if (AsHandle(*h)->tree) Record(*h, "CloseTree");
    delete AsHandle(*h);
    *h = nullptr;
    return EN_SUCCESS;
}

int Dravix_GetDeviceName(uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, char name[260]) {
    if (!IsOurs(ha, path, target, lun)) return EN_NOT_FOUND;
    std::strcpy(name, kName);
    return EN_SUCCESS;
}

int Dravix_GetDeviceNameEx(uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, char* name, uint32_t* size) {
    if (!IsOurs(ha, path, target, lun)) return EN_NOT_FOUND;
    uint32_t needed = uint32_t(std::strlen(kName) + 1);
    // Compared before size is overwritten with the length needed. For /fake/writer that is 12
    // characters plus the zero, 13; a null name or a smaller size gets EN_PATH_TOO_LONG and the 13
    // to retry with.
    bool fits = name && *size >= needed;
    *size = needed;
    if (!fits) return EN_PATH_TOO_LONG;
    std::strcpy(name, kName);
    return EN_SUCCESS;
}

int Dravix_GetWAVSize(const char*, char*, int, uint32_t* se, uint32_t* size) {
    *se = 0;
    *size = 0;
    return EN_NOT_IMPLEMENTED;
}

int Dravix_CdvdBurnerGrabber_Create(DRAVIX_HANDLE* h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
                                    DRAVIX_EVENT_CALLBACK, void*, uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, int mode) {
    DravixResult result(et, etSize, se, fail);
    if (!IsOurs(ha, path, target, lun)) return result.Fail(EN_NOT_FOUND, "no such drive");
    auto* handle = new FakeHandle;
    // Drives opened in another mode stay out of the log, so merely probing the writer does not
    // disturb the calls a test compares.
    handle->recorded = mode == DRAVIX_OPEN_USE;
    *h = handle;
    return EN_SUCCESS;
}

// Copies the strings with their padding, such as " Fake ", and leaves trimming to the caller. The
// call is logged, but listing it in failing does not change the result.
int Dravix_CdvdBurnerGrabber_Inquiry(DRAVIX_HANDLE h, char vendor[1024], char product[1024], char revision[1024], int* type) {
    Record(h, "Inquiry");
    std::lock_guard<std::mutex> lock(g_lock);
    std::strcpy(vendor, g_drive.vendor.c_str());
    std::strcpy(product, g_drive.product.c_str());
    std::strcpy(revision, g_drive.revision.c_str());
    *type = 5;
    return EN_SUCCESS;
}

int Dravix_CdvdBurnerGrabber_GetCapabilities(DRAVIX_HANDLE, uint8_t* cdrRead, uint8_t* cdrwRead, uint8_t* dvdromRead,
    uint8_t* dvdrRead, uint8_t* dvdramRead, uint8_t* testWrite, uint8_t* cdrWrite, uint8_t* cdrwWrite, uint8_t* dvdrWrite,
    uint8_t* dvdramWrite) {
    *cdrRead = *cdrwRead = *cdrWrite = *cdrwWrite = 1;
    *dvdromRead = *dvdrRead = *dvdramRead = *testWrite = *dvdrWrite = *dvdramWrite = 0;
    return EN_SUCCESS;
}

uint8_t Dravix_CdvdBurnerGrabber_GetCapabilitiesEx(DRAVIX_HANDLE, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) {
    *a = *b = *c = *d = 0;
    return 1;
}

int Dravix_CdvdBurnerGrabber_TestUnitReady(DEV_ARGS) {
    int en = FAKE_CALL("TestUnitReady", "");
    std::lock_guard<std::mutex> lock(g_lock);
    // Only a recorded handle uses up a not-ready answer, so a probing handle cannot spend it. With
    // notReadyAnswers at 1 the first call reports no disc and the next succeeds.
    if (en == EN_SUCCESS && AsHandle(h)->recorded && g_drive.notReadyAnswers > 0) {
        --g_drive.notReadyAnswers;
        return DravixResult(et, etSize, se, fail).Fail(EN_NOT_FOUND, "no disc");
    }
    return en;
}

int Dravix_CdvdBurnerGrabber_GetBufferUnderrunProtection(DEV_ARGS, uint8_t* enabled, uint8_t* supported) {
    int en = FAKE_CALL("GetBufferUnderrunProtection", "");
    std::lock_guard<std::mutex> lock(g_lock);
    *enabled = g_drive.bupEnabled;
    *supported = g_drive.bupSupported;
    return en;
}

int Dravix_CdvdBurnerGrabber_SetBufferUnderrunProtection(DEV_ARGS, int on) {
    int en = FAKE_CALL("SetBufferUnderrunProtection", std::to_string(on));
    std::lock_guard<std::mutex> lock(g_lock);
    if (en == EN_SUCCESS) g_drive.bupEnabled = on ? 1 : 0;
    return en;
}

int Dravix_CdvdBurnerGrabber_SetSpeeds(DEV_ARGS, uint32_t read, uint32_t write) {
    return FAKE_CALL("SetSpeeds", Options({int(read), int(write)}));
}

int Dravix_CdvdBurnerGrabber_SetReadSpeed(DEV_ARGS, uint32_t* read) {
    return FAKE_CALL("SetReadSpeed", std::to_string(*read));
}

// Answers a two-step query: a null block yields just the size, 16, and a call with a block fills
// four 32-bit words. It is not logged and cannot be made to fail.
int Dravix_CdvdBurnerGrabber_GetWriteSpeedDescr(DEV_ARGS, uint32_t* size, void* block) {
    DravixResult result(et, etSize, se, fail);
    (void)h;
    *size = 16;
    if (block) {
        std::lock_guard<std::mutex> lock(g_lock);
        const uint32_t values[4] = {1, g_drive.maxWrite, g_drive.maxWrite, 0};
        std::memcpy(block, values, 16);
    }
    return EN_SUCCESS;
}

int Dravix_CdvdBurnerGrabber_SetWriteSpeed(DEV_ARGS, const void* block) {
    uint32_t requested;
    // Offset 12 is the last of the four words that GetWriteSpeedDescr lays out, which it leaves at
    // 0.
    std::memcpy(&requested, static_cast<const uint8_t*>(block) + 12, 4);
    int en = FAKE_CALL("SetWriteSpeed", std::to_string(int32_t(requested)));
    std::lock_guard<std::mutex> lock(g_lock);
    // On success se carries the resulting speed: a request of 8000 with maxWrite 7056 gives 7056.
    // The comparison is unsigned, so a word logged as -1 also ends at maxWrite.
    if (en == EN_SUCCESS) *se = std::min(requested, g_drive.maxWrite);
    return en;
}

int Dravix_CdvdBurnerGrabber_GetSpeeds(DEV_ARGS, uint32_t* read, uint32_t* maxRead, uint32_t* write, uint32_t* maxWrite) {
    int en = FAKE_CALL("GetSpeeds", "");
    std::lock_guard<std::mutex> lock(g_lock);
    *read = *maxRead = 7056;
    *write = *maxWrite = g_drive.maxWrite;
    return en;
}

int Dravix_CdvdBurnerGrabber_SendOPC(DEV_ARGS) { return FAKE_CALL("SendOPC", ""); }

// Copies DRAVIX_SESSION_SIZE bytes from layout, so the caller's buffer must be at least that long.
int Dravix_CdvdBurnerGrabber_BurnTracksSessionAtOnce(DEV_ARGS, const void* layout, int o1, int o2, int o3, int o4, int o5) {
    return Write(h, "BurnTracksSessionAtOnce", Options({o1, o2, o3, o4, o5}), layout, DRAVIX_SESSION_SIZE, et, etSize, se, fail);
}

int Dravix_CdvdBurnerGrabber_BurnImage(DEV_ARGS, const char* path, int o1, int o2, int o3, int o4, int o5) {
    return Write(h, "BurnImage", std::string(path) + "," + Options({o1, o2, o3, o4, o5}), nullptr, 0, et, etSize, se, fail);
}

int Dravix_CdvdBurnerGrabber_BurnTreeTrackAtOnce(DEV_ARGS, DRAVIX_HANDLE, int o1, int o2, int o3, int o4, int o5) {
    return Write(h, "BurnTreeTrackAtOnce", Options({o1, o2, o3, o4, o5}), nullptr, 0, et, etSize, se, fail);
}

int Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(DEV_ARGS, const char* path, int o1, int o2, int o3, int o4, int o5) {
    return Write(h, "BurnFileTrackAtOnce", std::string(path) + "," + Options({o1, o2, o3, o4, o5}), nullptr, 0, et, etSize, se,
                 fail);
}

int Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(DEV_ARGS, const void* list, int o1, int o2, int o3, int o4, int o5, int o6) {
    return Write(h, "BurnTracksDiscAtOncePQ", Options({o1, o2, o3, o4, o5, o6}), list, DRAVIX_TRACKLIST_SIZE, et, etSize, se,
                 fail);
}

int Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOnceRawPW(DEV_ARGS, const void* list, int o1, int o2, int o3, int o4, int o5, int o6) {
    return Write(h, "BurnTracksDiscAtOnceRawPW", Options({o1, o2, o3, o4, o5, o6}), list, DRAVIX_TRACKLIST_SIZE, et, etSize,
                 se, fail);
}

int Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOncePQ(DEV_ARGS, DRAVIX_HANDLE, int o1, int o2, int o3, int o4, int o5) {
    return Write(h, "BurnTreeDiscAtOncePQ", Options({o1, o2, o3, o4, o5}), nullptr, 0, et, etSize, se, fail);
}

int Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOnceRawPW(DEV_ARGS, DRAVIX_HANDLE, int o1, int o2, int o3, int o4, int o5) {
    return Write(h, "BurnTreeDiscAtOnceRawPW", Options({o1, o2, o3, o4, o5}), nullptr, 0, et, etSize, se, fail);
}

int Dravix_CdvdBurnerGrabber_CloseSession(DEV_ARGS) { return FAKE_CALL("CloseSession", ""); }
int Dravix_CdvdBurnerGrabber_Eject(DEV_ARGS) { return FAKE_CALL("Eject", ""); }

int Dravix_CdvdBurnerGrabber_Erase(DEV_ARGS, int quick) {
    int en = FAKE_CALL("Erase", std::to_string(quick));
    std::lock_guard<std::mutex> lock(g_lock);
    if (en == EN_SUCCESS) g_drive.discStatus = 0;
    return en;
}

int Dravix_CdvdBurnerGrabber_GetTrackInfo(DEV_ARGS, int track, void* info) {
    int en = FAKE_CALL("GetTrackInfo", std::to_string(track));
    DRAVIX_TRACK_INFO t{};
    std::lock_guard<std::mutex> lock(g_lock);
    t.isBlank = 1;
    // Follows the last write or erase: 0 on a blank disc, 1000 otherwise.
    t.startAddress = g_drive.discStatus == 0 ? 0 : 1000;
    std::memcpy(info, &t, sizeof t);
    return en;
}

int Dravix_CdvdBurnerGrabber_GetDiscInfo(DEV_ARGS, void* info) {
    int en = FAKE_CALL("GetDiscInfo", "");
    DRAVIX_DISC_INFO d{};
    std::lock_guard<std::mutex> lock(g_lock);
    d.mediaType = uint8_t(g_drive.mediaType);
    d.status = g_drive.discStatus;
    d.erasable = g_drive.erasable;
    std::memcpy(info, &d, sizeof d);
    return en;
}

int Dravix_CdvdBurnerGrabber_GrabImage(DEV_ARGS, const char*, int, int, int, int, int) {
    return FAKE_CALL("GrabImage", "");
}

int Dravix_CdvdBurnerGrabber_GetWriteModes(DEV_ARGS, uint8_t* tao, uint8_t* sao, uint8_t* daoPQ, uint8_t* daoRawPW) {
    int en = FAKE_CALL("GetWriteModes", "");
    std::lock_guard<std::mutex> lock(g_lock);
    *tao = g_drive.modes[0];
    *sao = g_drive.modes[1];
    *daoPQ = g_drive.modes[2];
    *daoRawPW = g_drive.modes[3];
    return en;
}

int Dravix_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE(DEV_ARGS, const char*, int, int, int) {
    return FAKE_CALL("SessionAtOnceVCDfromCUE", "");
}

int Dravix_CdvdBurnerGrabber_GetMediaType(DRAVIX_HANDLE h) {
    Record(h, "GetMediaType");
    std::lock_guard<std::mutex> lock(g_lock);
    return g_drive.mediaType;
}

// Being recorded, this call reaches the hook too, so a hook that cancels must react to one
// particular name or it may re-enter itself.
int Dravix_CdvdBurnerGrabber_Abort(DRAVIX_HANDLE h) {
    Record(h, "Abort");
    AsHandle(h)->Abort();
    return EN_SUCCESS;
}

int Dravix_FileTree_Create(DRAVIX_HANDLE* h, char*, int, uint32_t*, DRAVIX_EVENT_CALLBACK, void*, int, int, int, int) {
    auto* handle = new FakeHandle;
    // Also recorded, so that BuildImage and CloseTree reach the log.
    handle->tree = handle->recorded = true;
    *h = handle;
    return EN_SUCCESS;
}

int Dravix_FileTree_AddItem(DRAVIX_HANDLE, char*, int, uint32_t*, const char*, const char*, int, const uint32_t*) {
    return EN_NOT_IMPLEMENTED;
}

// Calls Record and Result directly, as there is no fail parameter for FAKE_CALL to pick up. The
// three texts are appended to a std::string and must not be null.
int Dravix_FileTree_BuildImage(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, int firstLevel, int depth, int flag,
                               const char* volumeName, const char* text1, const char* text2) {
    std::string args = Options({firstLevel, depth, flag}) + "," + volumeName + "," + text1 + "," + text2;
    return Result(Record(h, "BuildImage", args), "BuildImage", et, etSize, se, nullptr);
}

int Dravix_FileTree_ReadImageData(DRAVIX_HANDLE, char*, int, uint32_t*, uint32_t, void*) { return EN_NOT_IMPLEMENTED; }
int Dravix_FileTree_ResetImageRead(DRAVIX_HANDLE, char*, int, uint32_t*) { return EN_SUCCESS; }

int Dravix_FileTree_GetDepth(DRAVIX_HANDLE) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_drive.depth;
}

// Item 1 is the root and the source at index i is item i + 2, which leaves 0 free to mean no item.
uint32_t Dravix_FileTree_GetRoot(DRAVIX_HANDLE) { return 1; }

uint32_t Dravix_FileTree_GetFirstItem(DRAVIX_HANDLE, uint32_t) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_drive.items.empty() ? 0 : 2;
}

uint32_t Dravix_FileTree_GetNextItem(DRAVIX_HANDLE, uint32_t, uint32_t item) {
    std::lock_guard<std::mutex> lock(g_lock);
    // With three sources the items are 2, 3 and 4: after 3 the test is 2 < 3 and gives 4, after 4
    // it is 3 < 3 and gives 0.
    return item - 1 < g_drive.items.size() ? item + 1 : 0;
}

uint32_t Dravix_FileTree_GetImageSize(DRAVIX_HANDLE, uint32_t* high) {
    *high = 0;
    return 0;
}

int Dravix_FileTree_GetItemInfo(DRAVIX_HANDLE, uint32_t item, char path[260], char name[260], char kind[260]) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The first test keeps item - 2 from wrapping around for 0 and for the root.
    if (item < 2 || item - 2 >= g_drive.items.size()) return EN_NOT_FOUND;
    const std::string& source = g_drive.items[item - 2];
    CopyText(path, source);
    // Without a slash rfind returns npos, and npos + 1 is 0, so the whole source becomes the name.
    CopyText(name, source.substr(source.rfind('/') + 1));
    CopyText(kind, "file");
    // From 260 characters on, the buffers hold the cut text and only the return value tells the
    // caller.
    return source.size() < 260 ? EN_SUCCESS : EN_PATH_TOO_LONG;
}

// Not logged, unlike the drive's Abort.
int Dravix_FileTree_Abort(DRAVIX_HANDLE h) {
    AsHandle(h)->Abort();
    return EN_SUCCESS;
}
