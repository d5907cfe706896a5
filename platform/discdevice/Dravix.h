// The disc-device library: optical drives through libburn and libcdio, disc
// file trees and ISO images through libisofs, and drives backed by image
// files (see docs/disc-devices.md). Every call returns an error number (EN_*);
// calls on a drive or tree also fill a system error and an error text.
#pragma once

#include <cstddef>
#include <cstdint>

enum DravixErrorNumber : int {
    EN_SUCCESS = 0,
    EN_FAILURE = 1,
    EN_INVALID_INPUT_PARAMETER = 2,
    EN_INVALID_STATE = 3,
    EN_MEMORY_ALLOCATION_FAILED = 4,
    EN_SYSTEM_CALL_FAILED = 5,
    EN_SCSI_TRANSPORT_FAILED = 6,
    EN_SCSI_DEVICE_BUSY = 7,
    EN_SCSI_CDB_FAILED = 8,
    EN_SCSI_DEVICE_INVALID_TYPE = 9,
    EN_INVALID_RESPONSE = 10,
    EN_BUFFER_UNDERRUN = 11,
    EN_INVALID_EXCEPTION = 12,
    EN_ACCESS_TO_FEATURE_DENIED = 13,
    EN_USER_EXCEPTION = 14,
    EN_PATH_TOO_LONG = 15,
    EN_UNDER_CONSTRUCTION = 16,
    EN_NOT_FOUND = 17,
    EN_FILE_TOO_BIG = 18,
    EN_NOT_IMPLEMENTED = 19,
    EN_RANGE = 20,
};

// Name and text of an error number; null for a number outside the table.
const char* Dravix_ErrorName(int en);
const char* Dravix_ErrorText(int en);

// Events raised through the callback while a call runs.
enum DravixEvent : int {
    DRAVIX_EVENT_TREE_ITEM = 3,        // a: const char* source path, b: const char* name on disc
    DRAVIX_EVENT_DEVICE_FOUND = 10,    // a: const DRAVIX_DEVICE_RECORD*
    DRAVIX_EVENT_PROGRESS = 11,        // a: const int64_t* total, b: const int64_t* done (preparing: decoding, reading)
    DRAVIX_EVENT_WRITE_PROGRESS = 12,  // a: const int64_t* total bytes, b: const int64_t* bytes written
    DRAVIX_EVENT_BUFFER = 13,          // a: const uint32_t* buffer size, b: const uint32_t* bytes buffered
    DRAVIX_EVENT_MARKER = 25,          // a new track starts
};

typedef void (*DRAVIX_EVENT_CALLBACK)(int event, void* user, void* a, void* b);

// Handle of an opened drive or of a file tree; closed with Dravix_Close.
struct DravixObject;
typedef DravixObject* DRAVIX_HANDLE;

#pragma pack(push, 1)
struct CDB_FAILURE_INFORMATION {
    uint8_t valid;
    uint8_t cdbLength;
    uint8_t cdb[16];
    uint8_t senseLength;
    uint8_t sense[32];
    uint8_t transportStatus;
    uint8_t targetStatus;
    uint8_t hostAdapterStatus;
};
static_assert(sizeof(CDB_FAILURE_INFORMATION) == 54);

// Drive kinds of DRAVIX_DEVICE_RECORD.
enum : uint8_t { DRAVIX_DRIVE_REAL = 0, DRAVIX_DRIVE_IMAGE_READER = 1, DRAVIX_DRIVE_IMAGE_WRITER = 2 };

// Record of event 10: bytes 1 to 4 are the device address.
struct DRAVIX_DEVICE_RECORD {
    uint8_t kind;
    uint8_t address[4];  // host adapter, path, target, logical unit
    char name[260];      // device node or image path
};

struct DRAVIX_TRACK_INFO {       // 28 bytes
    uint8_t number;
    uint8_t session;
    uint8_t isData;
    uint8_t isBlank;             // the next writable (invisible) track
    uint32_t reserved;
    uint32_t index0Address;      // start of the pregap
    uint32_t startAddress;       // index 1, 0 on a blank disc
    uint32_t sectors;
    uint32_t nextWritable;
    uint32_t freeSectors;
};
static_assert(sizeof(DRAVIX_TRACK_INFO) == 28);

// Disc status values.
enum : uint8_t { DRAVIX_DISC_BLANK = 0, DRAVIX_DISC_APPENDABLE = 1, DRAVIX_DISC_COMPLETE = 2, DRAVIX_DISC_OTHER = 3 };

struct DRAVIX_DISC_INFO {        // 33 bytes
    uint8_t mediaType;
    uint8_t status;              // byte 1
    uint8_t lastSessionStatus;
    uint8_t erasable;            // byte 3
    uint8_t firstTrack;
    uint8_t lastTrack;
    uint8_t sessions;
    uint8_t audioTracks;
    uint32_t usedSectors;
    uint32_t capacitySectors;
    uint32_t freeSectors;
    uint64_t usedBytes;
    uint32_t reserved;
    uint8_t reserved2;
};
static_assert(sizeof(DRAVIX_DISC_INFO) == 33);

struct DRAVIX_WRITE_SPEED_DESCR { // 16 bytes; the wanted speed at offset 12
    uint32_t count;
    uint32_t current;
    uint32_t maximum;
    uint32_t requested;
};
#pragma pack(pop)

// Track list of the disc-at-once writers.
enum : size_t {
    DRAVIX_TRACKLIST_SIZE = 27808,
    DRAVIX_TRACKLIST_MAX = 100,
    DRAVIX_TRACKLIST_ENTRY = 278,
    DRAVIX_TRACKLIST_PATH = 8,       // in an entry; 260 bytes
    DRAVIX_TRACKLIST_FLAG1 = 272,
    DRAVIX_TRACKLIST_FLAG2 = 273,
};
// Session layout of the session-at-once writer.
enum : size_t {
    DRAVIX_SESSION_SIZE = 28712,
    DRAVIX_SESSION_MAX = 99,
    DRAVIX_SESSION_ENTRY = 287,
    DRAVIX_SESSION_PREGAP = 7,       // in an entry; 32-bit sectors
    DRAVIX_SESSION_PATH = 15,        // in an entry; 260 bytes
};

// Media type codes (GetMediaType, DRAVIX_DISC_INFO::mediaType).
enum : int {
    DRAVIX_MEDIA_NONE = 0, DRAVIX_MEDIA_CDROM = 1, DRAVIX_MEDIA_CDR = 2, DRAVIX_MEDIA_CDRW = 3,
    DRAVIX_MEDIA_DVDROM = 4, DRAVIX_MEDIA_DVDR = 5, DRAVIX_MEDIA_DVDRW = 6, DRAVIX_MEDIA_DVDPR = 7,
    DRAVIX_MEDIA_DVDPRW = 8, DRAVIX_MEDIA_DVDRAM = 9, DRAVIX_MEDIA_DVDR_DL = 13, DRAVIX_MEDIA_DVDPR_DL = 14,
    DRAVIX_MEDIA_BDRE = 15, DRAVIX_MEDIA_BDR = 16, DRAVIX_MEDIA_BDROM = 17,
};

// Open modes.
enum : int { DRAVIX_OPEN_USE = 0, DRAVIX_OPEN_QUERY = 4 };

#define DRAVIX_ERR char* et, int etSize, uint32_t* se
#define DRAVIX_DEV DRAVIX_HANDLE h, DRAVIX_ERR, CDB_FAILURE_INFORMATION* fail

// Library-wide calls.
int Dravix_EnumerateDevices(int deviceType, int reserved, DRAVIX_EVENT_CALLBACK cb, void* user);
int Dravix_Close(DRAVIX_HANDLE* h);
int Dravix_GetDeviceName(uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, char name[260]);
// The name at any length: *size is the buffer's size in bytes and becomes the
// size needed (the end's 0 included); a null or too small buffer gets nothing
// and EN_PATH_TOO_LONG.
int Dravix_GetDeviceNameEx(uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, char* name, uint32_t* size);
int Dravix_GetWAVSize(const char* path, DRAVIX_ERR, uint32_t* size);

// Drives.
int Dravix_CdvdBurnerGrabber_Create(DRAVIX_HANDLE* h, DRAVIX_ERR, CDB_FAILURE_INFORMATION* fail,
    DRAVIX_EVENT_CALLBACK cb, void* user, uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, int mode);
int Dravix_CdvdBurnerGrabber_Inquiry(DRAVIX_HANDLE h, char vendor[1024], char product[1024], char revision[1024], int* type);
int Dravix_CdvdBurnerGrabber_GetCapabilities(DRAVIX_HANDLE h, uint8_t* cdrRead, uint8_t* cdrwRead,
    uint8_t* dvdromRead, uint8_t* dvdrRead, uint8_t* dvdramRead, uint8_t* testWrite, uint8_t* cdrWrite,
    uint8_t* cdrwWrite, uint8_t* dvdrWrite, uint8_t* dvdramWrite);
uint8_t Dravix_CdvdBurnerGrabber_GetCapabilitiesEx(DRAVIX_HANDLE h, uint8_t* dvdprRead, uint8_t* dvdprwRead,
    uint8_t* dvdprWrite, uint8_t* dvdprwWrite);
int Dravix_CdvdBurnerGrabber_TestUnitReady(DRAVIX_DEV);
int Dravix_CdvdBurnerGrabber_GetBufferUnderrunProtection(DRAVIX_DEV, uint8_t* enabled, uint8_t* supported);
int Dravix_CdvdBurnerGrabber_SetBufferUnderrunProtection(DRAVIX_DEV, int on);
int Dravix_CdvdBurnerGrabber_SetSpeeds(DRAVIX_DEV, uint32_t read, uint32_t write);
int Dravix_CdvdBurnerGrabber_SetReadSpeed(DRAVIX_DEV, uint32_t* read);
int Dravix_CdvdBurnerGrabber_GetWriteSpeedDescr(DRAVIX_DEV, uint32_t* size, void* block);
int Dravix_CdvdBurnerGrabber_SetWriteSpeed(DRAVIX_DEV, const void* block);
int Dravix_CdvdBurnerGrabber_GetSpeeds(DRAVIX_DEV, uint32_t* read, uint32_t* maxRead, uint32_t* write, uint32_t* maxWrite);
int Dravix_CdvdBurnerGrabber_SendOPC(DRAVIX_DEV);
int Dravix_CdvdBurnerGrabber_BurnTracksSessionAtOnce(DRAVIX_DEV, const void* layout, int o1, int o2, int o3, int o4, int o5);
int Dravix_CdvdBurnerGrabber_BurnImage(DRAVIX_DEV, const char* path, int o1, int o2, int o3, int o4, int o5);
int Dravix_CdvdBurnerGrabber_BurnTreeTrackAtOnce(DRAVIX_DEV, DRAVIX_HANDLE tree, int o1, int o2, int o3, int o4, int o5);
int Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(DRAVIX_DEV, const char* path, int o1, int o2, int o3, int o4, int o5);
int Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(DRAVIX_DEV, const void* list, int o1, int o2, int o3, int o4, int o5, int o6);
int Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOnceRawPW(DRAVIX_DEV, const void* list, int o1, int o2, int o3, int o4, int o5, int o6);
int Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOncePQ(DRAVIX_DEV, DRAVIX_HANDLE tree, int o1, int o2, int o3, int o4, int o5);
int Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOnceRawPW(DRAVIX_DEV, DRAVIX_HANDLE tree, int o1, int o2, int o3, int o4, int o5);
int Dravix_CdvdBurnerGrabber_CloseSession(DRAVIX_DEV);
int Dravix_CdvdBurnerGrabber_Eject(DRAVIX_DEV);
int Dravix_CdvdBurnerGrabber_Erase(DRAVIX_DEV, int quick);
int Dravix_CdvdBurnerGrabber_GetTrackInfo(DRAVIX_DEV, int track, void* info);
int Dravix_CdvdBurnerGrabber_GetDiscInfo(DRAVIX_DEV, void* info);
int Dravix_CdvdBurnerGrabber_GrabImage(DRAVIX_DEV, const char* pathWithoutExtension, int value, int o1, int o2, int o3, int o4);
int Dravix_CdvdBurnerGrabber_GetWriteModes(DRAVIX_DEV, uint8_t* tao, uint8_t* sao, uint8_t* daoPQ, uint8_t* daoRawPW);
int Dravix_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE(DRAVIX_DEV, const char* cue, int o1, int o2, int o3);
int Dravix_CdvdBurnerGrabber_GetMediaType(DRAVIX_HANDLE h);
int Dravix_CdvdBurnerGrabber_Abort(DRAVIX_HANDLE h);

// File trees.
int Dravix_FileTree_Create(DRAVIX_HANDLE* h, DRAVIX_ERR, DRAVIX_EVENT_CALLBACK cb, void* user, int a, int b, int c, int d);
int Dravix_FileTree_AddItem(DRAVIX_HANDLE h, DRAVIX_ERR, const char* sourcePath, const char* name, int kind, const uint32_t* parent);
int Dravix_FileTree_BuildImage(DRAVIX_HANDLE h, DRAVIX_ERR, int firstLevel, int depth, int flag,
    const char* volumeName, const char* text1, const char* text2);
int Dravix_FileTree_ReadImageData(DRAVIX_HANDLE h, DRAVIX_ERR, uint32_t count, void* buffer);
int Dravix_FileTree_ResetImageRead(DRAVIX_HANDLE h, DRAVIX_ERR);
int Dravix_FileTree_GetDepth(DRAVIX_HANDLE h);
uint32_t Dravix_FileTree_GetRoot(DRAVIX_HANDLE h);
uint32_t Dravix_FileTree_GetFirstItem(DRAVIX_HANDLE h, uint32_t item);
uint32_t Dravix_FileTree_GetNextItem(DRAVIX_HANDLE h, uint32_t root, uint32_t item);
uint32_t Dravix_FileTree_GetImageSize(DRAVIX_HANDLE h, uint32_t* high);
int Dravix_FileTree_GetItemInfo(DRAVIX_HANDLE h, uint32_t item, char path[260], char name[260], char kind[260]);
int Dravix_FileTree_Abort(DRAVIX_HANDLE h);

// Item kinds of AddItem.
enum : int { DRAVIX_ITEM_FOLDER = 1, DRAVIX_ITEM_FROM_PATH = 2 };

#undef DRAVIX_DEV
#undef DRAVIX_ERR
