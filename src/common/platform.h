// The operating system's services that Quillbook uses, behind one small face
// so that a port touches one file (platform_posix.cpp here): files that
// appear whole or not at all, unnamed files for bytes that wait on disk, file
// checks, the terminal, and turning SIGINT and SIGTERM into a cancelled run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/core_error.h"

namespace quill::platform {

// True when something exists at the path that is not a directory.
bool IsExistingFile(const std::string& path);
bool IsExistingDirectory(const std::string& path);
// True when standard output is a terminal.
bool StandardOutputIsTerminal();

// The size of a large page, and the least block worth asking one for.
inline constexpr size_t kLargeBlockBytes = size_t(2) << 20;

// A hint that a large block about to be filled for the first time should be
// backed by large pages: a few page faults instead of one per 4 KiB (a 20 MB
// file read into memory cost more in faults than in reading). The system may
// ignore it; blocks under kLargeBlockBytes are left alone.
void AdviseLargePages(void* data, std::size_t size);

// True when [data, data + size) lies in the read-only memory of the program's
// own file (its literals and constant tables): bytes there never change, so
// a cache may know them by their address.
bool InProgramConstants(const void* data, size_t size);

// The C library's own heap on large pages too: on glibc, when the system
// hands out large pages on request and the environment does not already
// choose, the program starts itself again with the heap's tunables set
// (GLIBC_TUNABLES: glibc.malloc.hugetlb=1, and blocks up to 32 MiB kept in
// the heap), since the library reads them only at start. Called first thing
// in main, before any thread; returns only when the program goes on as it is
// (a failed restart included).
void RestartWithLargePageHeap(char** argv);

// Memory for big, growing containers (LargeAllocator): blocks of at least
// kLargeBlockBytes, taken from the system aligned to a large page and
// advised as above. AllocateLarge raises
// std::bad_alloc; FreeLarge takes the pointer and the size it was given.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes) noexcept;

// A shared library opened when a run first needs it rather than when the
// program starts: libraries that only some runs use (the .xlsx container,
// the .xlsx writer, and what they pull in) then cost nothing to the others,
// at a start that costs a fault per page touched. Opened once by its file
// name (its soname) and never closed. Both raise ECoreError with the fault
// MissingLibrary and a Russian message naming the library: when it cannot
// be opened, and when it lacks the function.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* fileName);
    void* Function(const char* name) const;
    // Sets `function` to the library's function of that name, typed as the
    // pointer it is.
    template <class F>
    void Bind(F& function, const char* name) const {
        function = reinterpret_cast<F>(Function(name));
    }

private:
    void* handle_;
    std::string fileName_;
};

// A file read at any offset, by any number of threads at once (pread), with
// no position of its own. Its size is the one it had when it was opened.
class ReadOnlyFile {
public:
    // Raises FileError when the path is not a regular file that can be opened.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    uint64_t Size() const { return size_; }
    // Reads n bytes at offset. False when they cannot all be read: a read
    // error, or a file cut short since it was opened.
    bool ReadAt(uint64_t offset, void* out, size_t n) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// A failed step of writing a file: what failed, in Russian, and the system's
// error number (0 when there is none).
class FileError : public std::runtime_error {
public:
    FileError(const std::string& step, int error);
    const std::string& Step() const { return step_; }
    int Error() const { return error_; }

private:
    std::string step_;
    int error_;
};

// Thrown by AtomicFile::Commit when the write was stopped: through the stop
// token, or by a signal that StopOnSignals turns into a stop (seen here at
// once, before its watcher thread has made the request).
struct WriteStopped {};

// A new file written in the folder of `path` that appears under that name
// only when committed, complete and synced. It is an unnamed temporary file
// (O_TMPFILE) linked into place, so that neither a failure, a cancel nor a
// killed process leaves anything behind; where the file system refuses
// unnamed files it is a hidden named one, renamed into place, removed when
// discarded and by RemovePendingTemporaryFile. A stop requested through
// `stop` makes further writes fail at once.
class AtomicFile {
public:
    enum class Kind { Unnamed, Named };
    // Raises FileError when no temporary file can be made. `namedOnly` skips
    // the unnamed kind (for tests of the other one).
    explicit AtomicFile(const std::string& path, std::stop_token stop = {}, bool namedOnly = false);
    ~AtomicFile();  // discards the file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::ostream& Out();
    Kind FileKind() const;
    // The named temporary file's path; empty for an unnamed one.
    const std::string& TemporaryPath() const;
    // Flushes and syncs the data and puts the file at its path, replacing
    // what was there. Raises WriteStopped or FileError; the file is then
    // discarded.
    void Commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// An unnamed temporary file for bytes that wait on disk rather than in memory
// (the finished lines of a long book until the save): appended to, then read
// back in order. It is made in `folder` (O_TMPFILE; where the file system has
// no unnamed files, a named one removed at once) or, where that folder refuses,
// in the temporary folder. It has no name once made, so a crash, a kill or a
// cancel leaves nothing behind; closing it frees its space.
class SpillFile {
public:
    // Raises FileError when neither folder takes one.
    explicit SpillFile(const std::string& folder);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends the bytes. False when they could not all be written (the
    // system's error in LastError()); they then do not count, and the next
    // append goes where they would have gone.
    bool Append(std::string_view bytes);
    // The bytes appended.
    uint64_t Size() const { return size_; }
    int LastError() const { return error_; }
    // The folder the file was made in.
    const std::string& Folder() const { return folder_; }
    // Hands the bytes to `sink` in order, in chunks of about a megabyte, while
    // it returns true. Raises FileError when a read fails or comes short.
    void ReadAll(const std::function<bool(std::string_view)>& sink) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    int error_ = 0;
    std::string folder_;
};

// Removes the named temporary file of an AtomicFile that is being written,
// if any. Async-signal-safe: signal handlers call it before the process ends.
void RemovePendingTemporaryFile() noexcept;

// Lets SIGINT and SIGTERM end the process as they would, after removing the
// pending named temporary file. For programs that do not cancel on signals.
void RemoveTemporaryFilesOnSignals();

// While it lives, SIGINT and SIGTERM do not end the process: they request a
// stop on `source`. The handler only writes to a pipe; a watcher thread makes
// the request (request_stop is not async-signal-safe). A second signal ends
// the process at once with `exitStatus`, after removing the pending named
// temporary file. The destructor restores the previous handlers.
class StopOnSignals {
public:
    StopOnSignals(std::stop_source source, int exitStatus);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    // True once a signal arrived.
    bool Signalled() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quill::platform
