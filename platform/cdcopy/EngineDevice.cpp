/*
 * Finds the drives of the disc-device layer and answers what each can do. Scan builds one
 * EngineDevice per device reported, and its constructor reads the capabilities once; the display
 * name and write modes are asked anew on each call. These questions go through a short-lived Query
 * that closes its handle on return, so no drive stays open between calls. Erasing is passed on to
 * CdImageWriter, which opens the drive itself.
 */
#include "platform/cdcopy/EngineDevice.h"

#include "platform/cdcopy/CdImageWriter.h"
#include "platform/discdevice/Dravix.h"

#include <cstring>

namespace {

// A drive opened only to be asked.
struct Query {
    DRAVIX_HANDLE handle = nullptr;
    char et[1024] = {};
    uint32_t se = 0;
    CDB_FAILURE_INFORMATION fail{};
    explicit Query(const uint8_t a[4]) {
        // A failed open leaves the handle null, which is the one thing callers test and the
        // destructor relies on.
        if (Dravix_CdvdBurnerGrabber_Create(&handle, et, sizeof et, &se, &fail, nullptr, nullptr, a[0], a[1], a[2], a[3],
                                            DRAVIX_OPEN_QUERY) != EN_SUCCESS)
            handle = nullptr;
    }
    ~Query() { if (handle) Dravix_Close(&handle); }
};

// Each pair is a bit number and whether it is set: {0, true} and {3, true} give 1 + 8 = 9.
uint8_t Bits(std::initializer_list<std::pair<int, bool>> bits) {
    uint8_t value = 0;
    for (auto [bit, on] : bits)
        if (on) value |= uint8_t(1u << bit);
    return value;
}

void OnDeviceFound(int event, void* user, void* a, void*) {
    if (event != DRAVIX_EVENT_DEVICE_FOUND || !a) return;
    const auto* record = static_cast<const DRAVIX_DEVICE_RECORD*>(a);
    auto* list = static_cast<std::vector<std::unique_ptr<EngineDevice>>*>(user);
    // The constructor opens the drive for its capabilities, so that happens while the enumeration
    // is still running.
    list->push_back(std::make_unique<EngineDevice>(record->address, record->name));
}

}  // namespace

EngineDevice::EngineDevice(const uint8_t a[4], std::string name) : m_name(std::move(name)) {
    std::memcpy(address, a, 4);
    ReadCapabilities();
}

void EngineDevice::ReadCapabilities() {
    Query q(address);
    // A drive that cannot be opened keeps its capability bytes at zero but stays in the list.
    if (!q.handle) return;
    uint8_t cdrR, cdrwR, romR, dvdrR, ramR, test, cdrW, cdrwW, dvdrW, ramW, prR, prwR, prW, prwW;
    Dravix_CdvdBurnerGrabber_GetCapabilities(q.handle, &cdrR, &cdrwR, &romR, &dvdrR, &ramR, &test, &cdrW, &cdrwW, &dvdrW, &ramW);
    Dravix_CdvdBurnerGrabber_GetCapabilitiesEx(q.handle, &prR, &prwR, &prW, &prwW);
    capsCd = Bits({{0, cdrR}, {1, cdrwR}, {2, cdrW}, {3, cdrwW}});
    // One DVD-R answer fills two bits: dvdrR sets bits 1 and 2 (0x06), dvdrW bits 4 and 5 (0x30).
    capsDvd = Bits({{0, romR}, {1, dvdrR}, {2, dvdrR}, {3, ramR}, {4, dvdrW}, {5, dvdrW}, {6, prW}, {7, ramW}});
    capsRead = Bits({{0, cdrR}, {1, cdrwR}, {3, romR}, {4, dvdrR}, {5, ramR}});
    capsWrite = Bits({{0, cdrW}, {1, cdrwW}, {4, dvdrW}, {5, ramW}});
}

int EngineDevice::EraseDisc(int quick, int) {
    // Cleared first, so a reason from an earlier failure does not outlive a successful erase.
    eraseError.clear();
    return CdImageWriter::Erase(address, quick != 0, eraseError) ? 0 : 1;
}

std::string EngineDevice::DisplayName() const {
    Query q(address);
    // A drive that does not open is still listed, by its name in brackets alone.
    if (!q.handle) return "(" + m_name + ")";
    char vendor[1024] = {}, product[1024] = {}, revision[1024] = {};
    int type = 0;
    Dravix_CdvdBurnerGrabber_Inquiry(q.handle, vendor, product, revision, &type);
    return "(" + m_name + ") " + vendor + " " + product;
}

int EngineDevice::WriteModes() const {
    Query q(address);
    uint8_t tao = 0, sao = 0, pq = 0, raw = 0;
    // The handle is tested first, so the modes are never asked of an unopened drive. A result of 0
    // means either a failure or no supported mode.
    if (!q.handle || Dravix_CdvdBurnerGrabber_GetWriteModes(q.handle, q.et, sizeof q.et, &q.se, &q.fail, &tao, &sao, &pq, &raw) !=
                         EN_SUCCESS)
        return 0;
    return Bits({{0, tao != 0}, {1, sao != 0}, {2, pq != 0}, {3, raw != 0}});
}

std::vector<std::unique_ptr<EngineDevice>> EngineDevice::Scan() {
    std::vector<std::unique_ptr<EngineDevice>> list;
    // The callback gets the address of this local list, so it must not be called after the
    // enumeration returns.
    Dravix_EnumerateDevices(5, 0, &OnDeviceFound, &list);
    return list;
}
