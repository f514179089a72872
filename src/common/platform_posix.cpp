// The platform services on Linux and other POSIX systems.
#include "common/platform.h"

#include "common/heap_tunables.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <streambuf>
#include <thread>
#include <utility>
#include <vector>

namespace quill::platform {

namespace {

#ifdef O_TMPFILE
// True when open(O_TMPFILE) failed only because the kernel or the file
// system has no unnamed files: the caller then makes a named one.
bool UnnamedFilesUnsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOTSUP; }
#endif

bool StatOf(const std::string& path, struct stat& st) { return !path.empty() && ::stat(path.c_str(), &st) == 0; }

// ---- the pending named temporary file, for signal handlers ----

constexpr size_t kPendingPathSize = 4096;
char gPendingPath[kPendingPathSize];
// 0 no file, 1 being registered, 2 registered.
std::atomic<int> gPendingState{0};
static_assert(std::atomic<int>::is_always_lock_free);

bool RegisterPending(const std::string& path) {
    if (path.size() >= kPendingPathSize) return false;
    int expected = 0;
    if (!gPendingState.compare_exchange_strong(expected, 1)) return false;  // another file is pending
    std::memcpy(gPendingPath, path.c_str(), path.size() + 1);
    gPendingState.store(2);
    return true;
}

void UnregisterPending() { gPendingState.store(0); }

// Signals that arrived while a StopOnSignals lives. Written by the handler,
// read by writers, which stop at once without waiting for the watcher thread.
std::atomic<int> gStopSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

bool StopSignalArrived() { return gStopSignals.load(std::memory_order_relaxed) > 0; }

// ---- writing ----

// Syncs the file's data and metadata (or with dataOnly its data alone):
// the system's error, or 0.
int FsyncFd(int fd, bool dataOnly = false) {
    while ((dataOnly ? ::fdatasync(fd) : ::fsync(fd)) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Syncs a file being written on a thread of its own when asked (the thread
// starts with the first request), so that the sync at the end has the bytes
// since the last request to wait for: the disk's flush takes time in
// proportion to the bytes written since the one before. A request that comes
// while a sync runs is served by the next. The first error is kept, since
// the sync that met it has reported it for this file and the final one may
// not again.
class BackgroundSync {
public:
    explicit BackgroundSync(int fd) : fd_(fd) {}
    ~BackgroundSync() { Finish(); }
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    void Request() {
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            requested_ = true;
        }
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        else
            wake_.notify_one();
    }
    // Waits for the sync under way, if any; no more run after. The first
    // error a sync met, or 0.
    int Finish() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        return error_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return requested_ || finished_; });
            if (finished_) return;
            requested_ = false;
            lock.unlock();
            const int err = FsyncFd(fd_, true);
            lock.lock();
            if (err && !error_) error_ = err;
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool finished_ = false;
    int error_ = 0;
    std::thread thread_;
};

// An output buffer over a file descriptor that fails once a stop was
// requested, so that a cancelled save ends without writing the rest.
class FdBuffer : public std::streambuf {
public:
    FdBuffer(int fd, std::stop_token stop) : fd_(fd), stop_(std::move(stop)), sync_(fd) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    int Error() const { return error_; }
    // Ends the syncs on the way; the first error one of them met, or 0.
    int FinishSyncs() { return sync_.Finish(); }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }
    // A piece at least as large as the buffer goes to the file from where it
    // lies, after what the buffer holds, rather than through the buffer.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n < static_cast<std::streamsize>(sizeof buffer_)) return std::streambuf::xsputn(s, n);
        if (!Drain() || !WriteAll(s, static_cast<size_t>(n))) return 0;
        StartWriteback();
        return n;
    }

private:
    bool Drain() {
        if (stop_.stop_requested() || StopSignalArrived()) return false;
        if (!WriteAll(pbase(), static_cast<size_t>(pptr() - pbase()))) return false;
        setp(buffer_, buffer_ + sizeof buffer_);
        StartWriteback();
        return true;
    }

    bool WriteAll(const char* p, size_t size) {
        for (const char* end = p + size; p < end;) {
            const ssize_t n = ::write(fd_, p, static_cast<size_t>(end - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                return false;
            }
            p += n;
            written_ += static_cast<uint64_t>(n);
        }
        return true;
    }

    // Syncs what was written so far in steps, beside the writing, so that
    // the sync at the end waits for the last step only; that sync alone
    // makes the file durable.
    void StartWriteback() {
        constexpr uint64_t kStep = uint64_t(4) << 20;
        if (written_ - handedOver_ < kStep) return;
        sync_.Request();
        handedOver_ = written_;
    }

    int fd_;
    std::stop_token stop_;
    int error_ = 0;
    uint64_t written_ = 0;     // bytes written to the file
    uint64_t handedOver_ = 0;  // of them, bytes a sync was asked for
    BackgroundSync sync_;
    char buffer_[1 << 16];
};

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FsyncFd(fd);  // the new name is durable too; a file system that cannot says so and nothing is lost
    ::close(fd);
}

}  // namespace

bool IsExistingFile(const std::string& path) {
    struct stat st;
    return StatOf(path, st) && !S_ISDIR(st.st_mode);
}

bool IsExistingDirectory(const std::string& path) {
    struct stat st;
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    const std::string failed = "не удалось открыть файл";
    do fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw FileError(failed, errno);
    struct stat st {};
    const bool known = ::fstat(fd_, &st) == 0;
    if (!known || !S_ISREG(st.st_mode) || st.st_size < 0) {
        const int error = known ? EINVAL : errno;
        ::close(fd_);
        throw FileError(failed, error);
    }
    size_ = static_cast<uint64_t>(st.st_size);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

bool ReadOnlyFile::ReadAt(uint64_t offset, void* out, size_t n) const {
    auto* to = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, to, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool InProgramConstants(const void* data, size_t size) {
    struct Range {
        uintptr_t begin, end;
    };
    // The segments of the program's file that are loaded without write
    // access; the first object dl_iterate_phdr reports is the program.
    static const std::vector<Range> ranges = [] {
        std::vector<Range> found;
        ::dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
                    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                    static_cast<std::vector<Range>*>(out)->push_back({begin, begin + segment.p_memsz});
                }
                return 1;
            },
            &found);
        return found;
    }();
    const auto at = reinterpret_cast<uintptr_t>(data);
    for (const Range& r : ranges)
        if (at >= r.begin && at <= r.end && size <= r.end - at) return true;
    return false;
}

void AdviseLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (data == nullptr || size < kLargeBlockBytes) return;
    // Only whole pages inside the block: the rest of their pages is not ours.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void RestartWithLargePageHeap(char** argv) {
    if (argv == nullptr || argv[0] == nullptr) return;
    LargePageHeapSetting heap;
    if (!heap.Set()) return;
    ::execv("/proc/self/exe", argv);
    // Not restarted: go on as we are, with the environment as it was.
    heap.Restore();
}

// ---- Memory for big containers ----

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Whole large pages: a block's last part on small pages would cost a fault
// per 4 KiB again (a 3 MiB block, 256 of them).
size_t LargeRounded(size_t bytes) {
    return bytes > SIZE_MAX - kHugePage ? 0 : (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* AllocateLarge(size_t bytes) {
    const size_t size = LargeRounded(bytes);
    if (size < bytes || size > SIZE_MAX - kHugePage) throw std::bad_alloc();
    // Map 2 MiB more than asked and give back what lies before the first
    // 2 MiB boundary and after the block, so that the block starts on one.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    AdviseLargePages(reinterpret_cast<void*>(aligned), size);
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* block, size_t bytes) noexcept {
    if (block) ::munmap(block, LargeRounded(bytes));
}

SharedLibrary::SharedLibrary(const char* fileName) : fileName_(fileName) {
    handle_ = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        throw ECoreError("не удалось загрузить библиотеку " + fileName_ + (why ? std::string(": ") + why : ""),
                         TFileFault::MissingLibrary);
    }
}

void* SharedLibrary::Function(const char* name) const {
    void* function = ::dlsym(handle_, name);
    if (!function) throw ECoreError("в библиотеке " + fileName_ + " нет функции " + name, TFileFault::MissingLibrary);
    return function;
}

FileError::FileError(const std::string& step, int error)
    : std::runtime_error(error ? step + " (" + std::strerror(error) + ")" : step), step_(step), error_(error) {}

// ---- AtomicFile ----

struct AtomicFile::State {
    std::string path;
    std::string dir;
    std::stop_token stop;
    int fd = -1;
    Kind kind = Kind::Unnamed;
    std::string temporaryPath;
    bool registered = false;
    bool committed = false;
    std::unique_ptr<FdBuffer> buffer;
    std::unique_ptr<std::ostream> out;
};

AtomicFile::AtomicFile(const std::string& path, std::stop_token stop, bool namedOnly)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.stop = std::move(stop);
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    s.dir = dir.empty() ? "." : dir.string();
    const std::string cannotCreate = "невозможно создать временный файл в папке \"" + s.dir + "\"";

#ifdef O_TMPFILE
    // Linking an unnamed file needs its /proc/self/fd entry.
    if (!namedOnly && ::access("/proc/self/fd", X_OK) == 0) {
        s.fd = ::open(s.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (s.fd < 0 && !UnnamedFilesUnsupported(errno)) throw FileError(cannotCreate, errno);
    }
#endif
    if (s.fd < 0) {
        s.kind = Kind::Named;
        std::string pattern = s.dir + "/." + std::filesystem::path(path).filename().string() + ".XXXXXX";
        s.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (s.fd < 0) throw FileError(cannotCreate, errno);
        s.temporaryPath = pattern;
        s.registered = RegisterPending(pattern);
        // mkstemp makes the file readable by its owner only; a new file gets
        // the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(s.fd, 0666 & ~mask);
    }
    s.buffer = std::make_unique<FdBuffer>(s.fd, s.stop);
    s.out = std::make_unique<std::ostream>(s.buffer.get());
}

AtomicFile::~AtomicFile() {
    State& s = *state_;
    if (s.buffer) s.buffer->FinishSyncs();  // no sync may outlive the descriptor
    if (s.fd >= 0) ::close(s.fd);
    if (s.kind == Kind::Named && !s.committed) ::unlink(s.temporaryPath.c_str());
    if (s.registered) UnregisterPending();
}

std::ostream& AtomicFile::Out() { return *state_->out; }
AtomicFile::Kind AtomicFile::FileKind() const { return state_->kind; }
const std::string& AtomicFile::TemporaryPath() const { return state_->temporaryPath; }

void AtomicFile::Commit() {
    State& s = *state_;
    s.out->flush();
    const auto stopped = [&] { return s.stop.stop_requested() || StopSignalArrived(); };
    if (stopped()) throw WriteStopped{};
    if (!*s.out) throw FileError("ошибка записи", s.buffer->Error());
    if (const int err = s.buffer->FinishSyncs()) throw FileError("ошибка записи", err);
    if (const int err = FsyncFd(s.fd)) throw FileError("ошибка записи", err);
    if (stopped()) throw WriteStopped{};  // the sync takes long: look again before the file appears
    const std::string replaceFailed = "не удалось заменить файл";
    if (s.kind == Kind::Named) {
        if (::rename(s.temporaryPath.c_str(), s.path.c_str()) != 0) throw FileError(replaceFailed, errno);
    } else {
        const std::string self = "/proc/self/fd/" + std::to_string(s.fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, s.path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST) throw FileError(replaceFailed, errno);
            // A file is in the way: link under a free name beside it, then
            // rename over it, which replaces it in one step.
            const std::string base = s.dir + "/." + std::filesystem::path(s.path).filename().string() + "." +
                                     std::to_string(::getpid()) + ".";
            std::string beside;
            for (int i = 0;; ++i) {
                beside = base + std::to_string(i);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, beside.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
                if (errno != EEXIST || i == 100) throw FileError(replaceFailed, errno);
            }
            if (::rename(beside.c_str(), s.path.c_str()) != 0) {
                const int err = errno;
                ::unlink(beside.c_str());
                throw FileError(replaceFailed, err);
            }
        }
    }
    s.committed = true;
    if (s.registered) {
        UnregisterPending();
        s.registered = false;
    }
    SyncDirectory(s.dir);
}

// ---- SpillFile ----

namespace {

// An unnamed read-write file in dir, or -1 with errno set. Where the file
// system has no unnamed files, a hidden named one is made and removed at once.
int OpenUnnamed(const std::string& dir) {
#ifdef O_TMPFILE
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (!UnnamedFilesUnsupported(errno)) return -1;
#endif
    std::string pattern = dir + "/.quillbook-spill.XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named < 0) return -1;
    if (::unlink(pattern.c_str()) != 0) {
        const int err = errno;
        ::close(named);
        errno = err;
        return -1;
    }
    return named;
}

}  // namespace

SpillFile::SpillFile(const std::string& folder) {
    folder_ = folder.empty() ? "." : folder;
    fd_ = OpenUnnamed(folder_);
    if (fd_ >= 0) return;
    int err = errno;
    std::error_code ec;
    const std::string temporary = std::filesystem::temp_directory_path(ec).string();
    if (!ec && temporary != folder_) {
        fd_ = OpenUnnamed(temporary);
        if (fd_ >= 0) {
            folder_ = temporary;
            return;
        }
        err = errno;
    }
    throw FileError("невозможно создать временный файл в папке \"" + folder_ + "\"", err);
}

SpillFile::~SpillFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool SpillFile::Append(std::string_view bytes) {
    // Written at the end of what counts, so that a failed append leaves
    // nothing that a later one or a read would take for data.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    size_ += done;
    return true;
}

void SpillFile::ReadAll(const std::function<bool(std::string_view)>& sink) const {
    constexpr size_t kChunk = size_t(1) << 20;
    const std::string failed = "ошибка чтения временного файла";
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    for (uint64_t offset = 0; offset < size_;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size_ - offset));
        const ssize_t n = ::pread(fd_, chunk.get(), want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError(failed, errno);
        if (n == 0) throw FileError(failed, EIO);  // shorter than what was written
        offset += static_cast<uint64_t>(n);
        if (!sink(std::string_view(chunk.get(), static_cast<size_t>(n)))) return;
    }
}

// ---- signals ----

void RemovePendingTemporaryFile() noexcept {
    if (gPendingState.load() == 2) ::unlink(gPendingPath);
}

namespace {

void RemoveAndEnd(int sig) {
    RemovePendingTemporaryFile();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

int gSignalPipe = -1;
int gSignalExitStatus = 0;

void OnStopSignal(int) {
    const int saved = errno;
    if (gStopSignals.fetch_add(1) > 0) {
        RemovePendingTemporaryFile();
        ::_exit(gSignalExitStatus);
    }
    const char stop = 's';
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe, &stop, 1);
    errno = saved;
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = &RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

struct StopOnSignals::State {
    int pipe[2] = {-1, -1};
    std::thread watcher;
    std::atomic<bool> signalled{false};
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
};

StopOnSignals::StopOnSignals(std::stop_source source, int exitStatus) : state_(std::make_unique<State>()) {
    State& s = *state_;
    if (::pipe2(s.pipe, O_CLOEXEC) != 0) throw FileError("невозможно создать канал", errno);
    gSignalPipe = s.pipe[1];
    gSignalExitStatus = exitStatus;
    gStopSignals = 0;
    s.watcher = std::thread([&s, source]() mutable {
        for (;;) {
            char c = 0;
            const ssize_t n = ::read(s.pipe[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == 'q') return;
            s.signalled = true;
            source.request_stop();
        }
    });
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &s.oldInt);
    ::sigaction(SIGTERM, &action, &s.oldTerm);
}

StopOnSignals::~StopOnSignals() {
    State& s = *state_;
    ::sigaction(SIGINT, &s.oldInt, nullptr);
    ::sigaction(SIGTERM, &s.oldTerm, nullptr);
    const char quit = 'q';
    while (::write(s.pipe[1], &quit, 1) < 0 && errno == EINTR) {
    }
    s.watcher.join();
    gSignalPipe = -1;
    gStopSignals = 0;
    ::close(s.pipe[0]);
    ::close(s.pipe[1]);
}

bool StopOnSignals::Signalled() const { return state_->signalled; }

}  // namespace quill::platform
