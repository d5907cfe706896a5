// The HTTP radio source ("Http Radio", VxHttpRadio.ax): its class id, its
// private interface and the record it hands to the stream callback on
// every stream event.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/win/Sync.h"

#include <cstddef>

constexpr CLSID CLSID_HttpRadioSource = {0xD5812EF0, 0xF6AD, 0x4BD5, {0xA0, 0x8B, 0x94, 0x63, 0xF5, 0x8A, 0x94, 0x5F}};
constexpr IID IID_IHttpRadioSource = {0xB585BCE0, 0xF547, 0x4BD6, {0xB3, 0xE6, 0xB9, 0x3C, 0xF1, 0x87, 0x9B, 0xD9}};

// Event codes of the record.
namespace radioevent {
constexpr LONG Connecting = 1226;
constexpr LONG MetaData = 1227;
constexpr LONG Connected = 1228;
constexpr LONG Disconnected = 1229;
constexpr LONG Stopped = 1230;
constexpr LONG NewTitle = 1231;
constexpr LONG ClearTitle = 1232;
constexpr LONG RecordingInfo = 1233;
constexpr LONG RecordingStopped = 1234;
constexpr LONG Saving = 1235;
constexpr LONG Skipping = 1236;
constexpr LONG TitleSaved = 1237;
constexpr LONG ConnectionBroken = 1267;
constexpr LONG ClosedByServer = 1268;
constexpr LONG ConnectTimeout = 1271;
constexpr LONG HostUnreachable = 1281;
constexpr LONG NotFound = 1283;
constexpr LONG HttpError = 1284;
constexpr LONG ServerFull = 1287;
constexpr LONG UnsupportedFormat = 1288;
constexpr LONG CannotWrite = 1317;
constexpr LONG FirstError = 1264;
constexpr LONG LastError = 1323;
} // namespace radioevent

#pragma pack(push, 1)
struct TrackInfoBlock {
    DWORD value;
    char text[4076];
};

struct StreamInfoRecord {
    char name[4080];
    char genre[4080];
    char reserved0[4080];
    char contentType[4080];
    char bitrateText[4080];
    char reserved1[8160];
    DWORD bitrate; // kbit/s
    DWORD channels;
    DWORD sampleRate;
    BYTE reserved2[28];
    TrackInfoBlock track[10]; // 0 artist, 1 title, 2 album
    TrackInfoBlock meta;
    BYTE reserved3[4088];
    LONG event;
    BYTE reserved4[16];
    char fileName[264];
    DWORD recordValue1;
    DWORD recordValue2; // with recordValue1 on 1237: nonzero when a title was saved
    BYTE reserved5[3];
    BYTE saving;
    BYTE reserved6;
    BYTE recordingState;
    BYTE reserved7[2];
    BYTE recordable;
};
#pragma pack(pop)

static_assert(sizeof(StreamInfoRecord) == 77869);
static_assert(offsetof(StreamInfoRecord, bitrate) == 28560);
static_assert(offsetof(StreamInfoRecord, track) == 28600);
static_assert(offsetof(StreamInfoRecord, meta) == 69400);
static_assert(offsetof(StreamInfoRecord, event) == 77568);
static_assert(offsetof(StreamInfoRecord, fileName) == 77588);
static_assert(offsetof(StreamInfoRecord, recordValue1) == 77852);
static_assert(offsetof(StreamInfoRecord, saving) == 77863);
static_assert(offsetof(StreamInfoRecord, recordingState) == 77865);
static_assert(offsetof(StreamInfoRecord, recordable) == 77868);

// Called on the filter's own thread; the record is valid during the call.
using HttpRadioCallback = LONG (*)(StreamInfoRecord* record, void* context);

// Status record of slot 3: byte 1 connected; byte 2 belongs to the caller.
constexpr std::size_t kRadioStatusSize = 9;

// Slots without a use here keep their places.
struct IHttpRadioSource : IUnknown {
    virtual HRESULT GetStatus(BYTE* status) = 0;                                              // 3
    virtual HRESULT SetCallback(int reserved1, int reserved2, void* context, HttpRadioCallback callback) = 0; // 4
    virtual HRESULT SetEvents(CEvent* ready, CEvent* stop) = 0;                               // 5
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT SetDefFileName(const char* name) = 0; // 7
    virtual HRESULT Reserved8() = 0;
    // (0, 0) by title, (1, seconds) by time, (2, kilobytes) by size.
    virtual HRESULT SetTrackSplitting(int mode, int value) = 0;        // 9
    virtual HRESULT Record(int on, BYTE recordTitle) = 0;              // 10
    virtual HRESULT AddTrackFilterEntry(int kind, const char* text, int excludes) = 0; // 11
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT SetPathForSaving(const char* folder, const char* pattern) = 0; // 13
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT SetStreamTitlePattern(const char* pattern) = 0;    // 15
    virtual HRESULT SetPreceedingSucceedingTime(int preceding, int succeeding) = 0; // 16
    virtual HRESULT SetUrl(const char* url) = 0;                       // 17
    virtual HRESULT Connect() = 0;                                     // 18
    virtual HRESULT Disconnect() = 0;                                  // 19
    virtual HRESULT SetSaveTempCopies(int keep) = 0;                   // 20
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT AddIgnoreListEntry(const char* text, int value) = 0; // 22
    virtual HRESULT Reserved23() = 0;
    virtual HRESULT Reserved24() = 0;
    virtual HRESULT CheckVersion(int version) = 0; // 25: 0 for version 3
    virtual HRESULT SetClientName(const char* name) = 0; // 26
};
