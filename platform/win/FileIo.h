// Whole reads and writes on file descriptors, retried on interruption.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/types.h>

// Writes every byte; false on failure with errno set (ENOSPC when the
// system took nothing).
bool WriteAll(int fd, const void* data, std::size_t size);
inline bool WriteAll(int fd, const std::string& data) { return WriteAll(fd, data.data(), data.size()); }

// Appends everything up to the end of the file; false on a read error.
bool ReadAll(int fd, std::string& data);

// Opens (or with O_CREAT makes) a regular file, close-on-exec. Anything
// else at the path (a FIFO, a device, a folder) is refused at once, never
// waited on: -1 with errno EINVAL.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0);
// Whether the path names a regular file that can be read, as
// OpenRegularFile finds it: for the readers that open a file by its name
// themselves (FFmpeg's), which would wait on a FIFO for ever.
bool IsReadableRegularFile(const std::string& path);

// True when the regular file at the path holds exactly these bytes, so a
// save of them can be left out; false when it differs or cannot be read.
bool FileHolds(const std::string& path, const void* data, std::size_t size);

// Puts what was written to the closed file at the path on the disk; a file
// system that cannot sync counts as done. False with errno on failure.
bool SyncFileAt(const std::string& path);

// Starts writing the closed file at the path to the disk without waiting
// for it, so that a later SyncFileAt has less to wait for; false with errno
// when the file cannot be opened (a file system that cannot counts as done).
bool StartWriteBackAt(const std::string& path);

// Puts the data written through the descriptor (a file's or a folder's
// entries) on the disk; a file system or device that cannot sync counts as
// done. False with errno on failure.
bool SyncDescriptor(int fd);

// Puts the data written through the descriptor on the disk and closes it;
// a file system or device that cannot sync counts as done. False with errno
// on a failed sync or close; the descriptor is closed either way.
bool SyncAndClose(int fd);
// The same for a stream, flushed first.
bool SyncAndClose(std::FILE* file);

// The call that syncs a descriptor for SyncDescriptor, SyncAndClose and
// SyncFileAt (tests install one that fails, as a full or failing disk
// would); the one before.
using SyncCall = int (*)(int fd);
SyncCall SetSyncCall(SyncCall call);
