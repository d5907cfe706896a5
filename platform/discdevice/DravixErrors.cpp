/*
 * Turns error codes into their names and texts, and a failed system call into an error result.
 * Both lookups go through one range-checked search of a fixed table and return null for an unknown
 * code. FailErrno fills the caller's outputs through DravixResult::Fail.
 */
#include "platform/discdevice/Dravix.h"
#include "platform/discdevice/DravixObject.h"

#include <cerrno>

namespace {

struct ErrorEntry {
    const char* name;
    const char* text;
};

// The position is the code: row 0 is success and row 20 is EN_RANGE. A new code needs its row at
// the matching place, or the later codes get wrong texts.
const ErrorEntry kErrors[] = {
    {"EN_SUCCESS", "Nothing really happened, operation completed successfuly"},
    {"EN_FAILURE", "Undefined error happened, something goes really wrong"},
    {"EN_INVALID_INPUT_PARAMETER", "User input parameter is not valid"},
    {"EN_INVALID_STATE", "The state of the object is not valid for current operation"},
    {"EN_MEMORY_ALLOCATION_FAILED", "Memory allocation failed"},
    {"EN_SYSTEM_CALL_FAILED", "System call failed, check SystemError pointer to system error value"},
    {"EN_SCSI_TRANSPORT_FAILED", "SCSI transport internal error"},
    {"EN_SCSI_DEVICE_BUSY", "SCSI device is busy for a while"},
    {"EN_SCSI_CDB_FAILED", "SCSI CDB delivery failed, check CDB_FAILURE_INFORMATION for details"},
    {"EN_SCSI_DEVICE_INVALID_TYPE", "SCSI device of this type is not supported"},
    {"EN_INVALID_RESPONSE", "Something really unsupposed returned"},
    {"EN_BUFFER_UNDERRUN", "Buffer underrun happened"},
    {"EN_INVALID_EXCEPTION", "Exception was not allocated"},
    {"EN_ACCESS_TO_FEATURE_DENIED", "Access to feature denied b/s of the wrong version"},
    {"EN_USER_EXCEPTION", "This is not a real exception just the result of user interaction"},
    {"EN_PATH_TOO_LONG", "File path is too long"},
    {"EN_UNDER_CONSTRUCTION", "This feature is still under construction"},
    {"EN_NOT_FOUND", "Operation could not be performed b/s either device or requested parameter not found"},
    {"EN_FILE_TOO_BIG", "File is too big for the requested operation"},
    {"EN_NOT_IMPLEMENTED", "Feature is not implemented yet"},
    {"EN_RANGE", "Passed range is not valid"},
};

// With 21 rows, codes 0 to 20 are found; -1 and 21 give null.
const ErrorEntry* Find(int en) {
    if (en < 0 || en >= int(sizeof kErrors / sizeof kErrors[0])) return nullptr;
    return &kErrors[en];
}

}  // namespace

const char* Dravix_ErrorName(int en) {
    const ErrorEntry* e = Find(en);
    return e ? e->name : nullptr;
}

const char* Dravix_ErrorText(int en) {
    const ErrorEntry* e = Find(en);
    return e ? e->text : nullptr;
}

int DravixResult::FailErrno(const std::string& what) {
    // Saved before anything else, because building the message can allocate memory and change
    // errno.
    int err = errno;
    return Fail(EN_SYSTEM_CALL_FAILED, what + ": " + std::strerror(err), uint32_t(err));
}
