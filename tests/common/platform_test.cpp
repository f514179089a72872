// The platform layer: files that appear whole or not at all, in both kinds,
// and SIGINT turned into a stop request.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "common/heap_tunables.h"
#include "common/platform.h"

namespace quill::platform {
namespace {

namespace fs = std::filesystem;

char gWritableText[] = "Тест";
const char kConstantText[] = "Тест";

// Only the program's read-only bytes count as its constants: a literal and a
// constant array do; a writable array, the heap and the stack do not, nor
// does a range that runs past the constants' end.
TEST(ProgramConstants, OnlyTheProgramsReadOnlyBytes) {
    EXPECT_TRUE(InProgramConstants("СвПокуп", 14));
    EXPECT_TRUE(InProgramConstants(kConstantText, sizeof kConstantText));
    EXPECT_FALSE(InProgramConstants(gWritableText, sizeof gWritableText));
    const std::string heap(40, 'x');
    EXPECT_FALSE(InProgramConstants(heap.data(), heap.size()));
    const char stack[8] = "abc";
    EXPECT_FALSE(InProgramConstants(stack, sizeof stack));
    EXPECT_FALSE(InProgramConstants(kConstantText, size_t(1) << 40));
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quill-platform-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    std::string Read(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir;
};

TEST_F(AtomicFileTest, TheFileAppearsOnlyWhenCommittedInBothKinds) {
    for (const bool namedOnly : {false, true}) {
        SCOPED_TRACE(namedOnly ? "named" : "unnamed where possible");
        const fs::path target = dir / "book.xml";
        {
            AtomicFile file(target.string(), {}, namedOnly);
            if (namedOnly) {
                EXPECT_EQ(file.FileKind(), AtomicFile::Kind::Named);
            }
            // Several buffers' worth, and syncs on the way beside the writing.
            const std::string big(9 << 20, 'x');
            file.Out() << big << "end";
            EXPECT_FALSE(fs::exists(target));
            // Only the named kind shows in the folder while it is written.
            EXPECT_EQ(Entries(), file.FileKind() == AtomicFile::Kind::Named ? 1u : 0u);
            file.Commit();
        }
        EXPECT_EQ(Entries(), 1u);
        EXPECT_EQ(Read(target), std::string(9 << 20, 'x') + "end");
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

        // A second file of the same name replaces the first in one step.
        {
            AtomicFile file(target.string(), {}, namedOnly);
            file.Out() << "second";
            file.Commit();
        }
        EXPECT_EQ(Read(target), "second");
        EXPECT_EQ(Entries(), 1u);
        fs::remove(target);
    }
}

TEST_F(AtomicFileTest, UnixFileSystemsGiveAnUnnamedFile) {
    // The temporary folder is on a local file system that knows O_TMPFILE on
    // every machine we build on; the named kind is only a fallback.
    AtomicFile file((dir / "a.xml").string());
    if (file.FileKind() == AtomicFile::Kind::Named) GTEST_SKIP() << "this file system refuses O_TMPFILE";
    EXPECT_TRUE(file.TemporaryPath().empty());
}

TEST_F(AtomicFileTest, DiscardedOrStoppedFilesLeaveNothing) {
    for (const bool namedOnly : {false, true}) {
        {
            AtomicFile file((dir / "a.xml").string(), {}, namedOnly);
            file.Out() << std::string(9 << 20, 'd');  // dropped with syncs on the way
        }
        EXPECT_EQ(Entries(), 0u);

        std::stop_source stop;
        {
            AtomicFile file((dir / "b.xml").string(), stop.get_token(), namedOnly);
            file.Out() << std::string(100000, 'x');
            stop.request_stop();
            file.Out() << std::string(100000, 'y');
            EXPECT_FALSE(file.Out().good());
            EXPECT_THROW(file.Commit(), WriteStopped);
        }
        EXPECT_EQ(Entries(), 0u);
    }
}

TEST_F(AtomicFileTest, SignalHandlersRemoveThePendingNamedFile) {
    AtomicFile file((dir / "c.xml").string(), {}, true);
    file.Out() << "data";
    file.Out().flush();
    ASSERT_TRUE(fs::exists(file.TemporaryPath()));
    EXPECT_EQ(fs::path(file.TemporaryPath()).filename().string().front(), '.');
    RemovePendingTemporaryFile();
    EXPECT_FALSE(fs::exists(file.TemporaryPath()));
}

// A program that lets SIGTERM end it (the window) still takes the named
// temporary file with it.
TEST_F(AtomicFileTest, TerminationSignalsRemoveThePendingNamedFileBeforeEnding) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RemoveTemporaryFilesOnSignals();
        AtomicFile file((dir / "d.xml").string(), {}, true);
        file.Out() << "data";
        file.Out().flush();
        ::raise(SIGTERM);
        ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(AtomicFileTest, AMissingFolderIsAFileError) {
    try {
        AtomicFile file((dir / "missing" / "a.xml").string());
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Step(), "невозможно создать временный файл в папке \"" + (dir / "missing").string() + "\"");
        EXPECT_EQ(e.Error(), ENOENT);
    }
}

TEST(FileChecks, FilesAndDirectories) {
    const std::string self = fs::temp_directory_path().string();
    EXPECT_TRUE(IsExistingDirectory(self));
    EXPECT_FALSE(IsExistingFile(self));
    EXPECT_FALSE(IsExistingDirectory(""));
    EXPECT_FALSE(IsExistingFile(self + "/quill-no-such-file"));
}

TEST(LargePageTunables, AddsTheHeapTunablesThatTheEnvironmentLeavesOpen) {
    const std::string ours =
        "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:"
        "glibc.malloc.trim_threshold=67108864:glibc.malloc.top_pad=33554432";
    const struct {
        const char* current;
        std::string expected;
    } cases[] = {
        {nullptr, ours},
        {"", ours},
        // The pages come first (the restarted program looks for them there,
        // where a C library that cuts the variable after its first pair
        // leaves them), then the environment's own.
        {"glibc.malloc.arena_max=2",
         "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=33554432:"
         "glibc.malloc.trim_threshold=67108864:glibc.malloc.top_pad=33554432"},
        {"glibc.malloc.hugetlbx=1",
         "glibc.malloc.hugetlb=1:glibc.malloc.hugetlbx=1:glibc.malloc.mmap_threshold=33554432:"
         "glibc.malloc.trim_threshold=67108864:glibc.malloc.top_pad=33554432"},
        // A threshold the user set stays, and is not named twice.
        {"glibc.malloc.mmap_threshold=4096",
         "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4096:glibc.malloc.trim_threshold=67108864:"
         "glibc.malloc.top_pad=33554432"},
        // The user's own choice of pages, anywhere in the list, stands; and
        // the restarted program finds its own and does not restart again.
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", ""},
        {"glibc.malloc.hugetlb", ""},
        {ours.c_str(), ""},
        {"glibc.malloc.hugetlb=1", ""},  // what such a library leaves of ours
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargePageTunables(c.current), c.expected) << (c.current ? c.current : "unset");
}

// The environment a started program gets: ours set when the system gives
// large pages on request, and put back as it was after a start that failed.
TEST(LargePageHeapSetting, SetsTheTunablesAndPutsThemBack) {
    std::string mode;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), mode);
    const bool onRequest = !mode.empty() && mode.find("[never]") == std::string::npos;
    const char* saved = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    const struct {
        const char* current;  // null: unset
        bool changes;
    } cases[] = {{nullptr, true}, {"glibc.malloc.arena_max=2", true}, {"glibc.malloc.hugetlb=0", false}};
    for (const auto& c : cases) {
        if (c.current)
            ::setenv("GLIBC_TUNABLES", c.current, 1);
        else
            ::unsetenv("GLIBC_TUNABLES");
        LargePageHeapSetting heap;
        const bool set = heap.Set();
        EXPECT_EQ(set, c.changes && onRequest) << (c.current ? c.current : "unset");
        const char* now = std::getenv("GLIBC_TUNABLES");
        if (set) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(std::string(now), LargePageTunables(c.current));
        }
        heap.Restore();
        now = std::getenv("GLIBC_TUNABLES");
        if (c.current) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(std::string(now), c.current);
        } else {
            EXPECT_EQ(now, nullptr);
        }
    }
    if (before)
        ::setenv("GLIBC_TUNABLES", before->c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

TEST(StopOnSignals, SigintRequestsAStop) {
    std::stop_source source;
    {
        StopOnSignals signals(source, 4);
        EXPECT_FALSE(signals.Signalled());
        ::raise(SIGINT);
        for (int i = 0; i < 500 && !source.stop_requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(source.stop_requested());
        EXPECT_TRUE(signals.Signalled());
    }
    // The previous handler is back.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A library opened at first use: its functions work; a library or a
// function that is not there is named in the error.
TEST(SharedLibrary, OpensAndFindsOrNamesWhatIsMissing) {
    const SharedLibrary math("libm.so.6");
    const auto cosine = reinterpret_cast<double (*)(double)>(math.Function("cos"));
    EXPECT_EQ(cosine(0.0), 1.0);
    try {
        math.Function("quill_no_such_function");
        ADD_FAILURE() << "a missing function was found";
    } catch (const ECoreError& e) {
        EXPECT_EQ(e.Fault(), TFileFault::MissingLibrary);
        EXPECT_NE(std::string(e.what()).find("libm.so.6"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("quill_no_such_function"), std::string::npos) << e.what();
    }
    try {
        SharedLibrary("libquill-no-such-library.so.1");
        ADD_FAILURE() << "a missing library was opened";
    } catch (const ECoreError& e) {
        EXPECT_EQ(e.Fault(), TFileFault::MissingLibrary);
        EXPECT_NE(std::string(e.what()).find("не удалось загрузить библиотеку libquill-no-such-library.so.1"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace quill::platform
