// The unnamed spill file: bytes back in order, no name in its folder, the
// temporary folder where its own refuses, appends and reads that fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/platform.h"
#include "common/temp_dir.h"
#include "common/unnamed_files.h"

namespace quill::platform {
namespace {

namespace fs = std::filesystem;
using testing_support::UnnamedFilesIn;

// Checks a spill file from two sides: ReadAll hands back the bytes that Append took, and
// UnnamedFilesIn searches this process's open descriptors for files that have no entry in the
// folder. An empty folder alone would not prove that a file exists. Process-wide state is either
// put back (TMPDIR) or changed only in a forked child (the file size limit).
class SpillFileTest : public testing::Test {
protected:
    bool FolderEmpty() const { return fs::is_empty(dir); }

    static std::string ReadBack(const SpillFile& file) {
        std::string bytes;
        file.ReadAll([&](std::string_view chunk) {
            EXPECT_LE(chunk.size(), size_t(1) << 20);
            bytes.append(chunk);
            return true;
        });
        return bytes;
    }

    testing_support::TempDir folder;
    // Must stay declared after folder: members are initialised in declaration order, and this one
    // copies the path that folder's constructor creates.
    const fs::path dir = folder.path();
};

TEST_F(SpillFileTest, GivesBackWhatWasAppendedAndHasNoNameInItsFolder) {
    std::string expected;
    {
        SpillFile file(dir.string());
        EXPECT_EQ(file.Folder(), dir.string());
        for (int i = 0; i < 30; ++i) {  // about 3 MB: several read chunks, pieces across their ends
            // Sizes run from 100003 to 100032 bytes, 3000525 in all, so no piece ends at a
            // multiple of 1 MiB, and each piece has its own letter, which makes a swapped one
            // show.
            const std::string piece(100003 + i, static_cast<char>('a' + i));
            ASSERT_TRUE(file.Append(piece));
            expected += piece;
        }
        EXPECT_EQ(file.Size(), expected.size());
        EXPECT_TRUE(FolderEmpty());
        EXPECT_EQ(UnnamedFilesIn(dir).size(), 1u);
        EXPECT_EQ(ReadBack(file), expected);
        EXPECT_EQ(ReadBack(file), expected);  // read again, the same

        int chunks = 0;
        file.ReadAll([&](std::string_view) { return ++chunks < 2; });
        EXPECT_EQ(chunks, 2) << "a sink that says stop gets no more";
    }
    EXPECT_TRUE(FolderEmpty());
    EXPECT_TRUE(UnnamedFilesIn(dir).empty()) << "closing it frees it";
}

TEST_F(SpillFileTest, AFolderThatRefusesGivesWayToTheTemporaryFolderAndThenToAnError) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer from getenv; after that, saved
    // only tells whether the variable was set at all.
    const std::string savedValue = saved ? saved : "";
    const fs::path temporary = dir / "tmp";
    fs::create_directory(temporary);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    std::ofstream(dir / "file") << "not a folder";
    for (const fs::path& refusing : {dir / "missing", dir / "file"}) {
        SCOPED_TRACE(refusing.string());
        SpillFile file(refusing.string());
        EXPECT_EQ(file.Folder(), temporary.string());
        EXPECT_TRUE(file.Append("abc"));
        EXPECT_EQ(ReadBack(file), "abc");
        EXPECT_EQ(UnnamedFilesIn(temporary).size(), 1u);
        EXPECT_TRUE(fs::is_empty(temporary));
    }
    ::setenv("TMPDIR", (dir / "no-such-tmp").c_str(), 1);
    try {
        SpillFile file((dir / "missing").string());
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Error(), ENOENT);
        EXPECT_NE(e.Step().find((dir / "missing").string()), std::string::npos) << e.Step();
    }
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// A full disk, played by a file size limit in a child process: the bytes of
// a failed append do not count, and the next append takes their place.
TEST_F(SpillFileTest, AFailedAppendDoesNotCount) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        // Only the soft limit drops, so the child can raise it again. The first 40000 bytes fit;
        // the second append has room for 25536 more and must fail with EFBIG, not end the process
        // by SIGXFSZ.
        limit.rlim_cur = 65536;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SpillFile file(dir.string());
        // Each check sets its own bit, because failures recorded in the child never reach the
        // parent's test result; an exit status of 10 would mean checks 2 and 8.
        int failed = 0;
        if (!file.Append(std::string(40000, 'a'))) failed |= 1;
        if (file.Append(std::string(40000, 'b')) || file.LastError() != EFBIG) failed |= 2;
        if (file.Size() != 40000) failed |= 4;
        limit.rlim_cur = hard;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (!file.Append("c") || ReadBack(file) != std::string(40000, 'a') + "c") failed |= 8;
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits)";
}

TEST_F(SpillFileTest, AFileFoundShorterThanWrittenIsAReadError) {
    SpillFile file(dir.string());
    ASSERT_TRUE(file.Append(std::string(3 << 20, 'x')));
    const auto open = UnnamedFilesIn(dir);
    ASSERT_EQ(open.size(), 1u);
    // Opening the /proc/self/fd path reaches the same file although it has no name, so it can be
    // cut from 3 MiB to 1 MiB while the SpillFile still counts the full size.
    const int fd = ::open(open.front().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
    ::close(fd);
    size_t read = 0;
    try {
        file.ReadAll([&](std::string_view chunk) {
            read += chunk.size();
            return true;
        });
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Error(), EIO);
        EXPECT_EQ(e.Step(), "ошибка чтения временного файла");
    }
    // The sink gets the remaining 1 MiB before the error is thrown, so delivered chunks alone do
    // not mean a complete read.
    EXPECT_EQ(read, size_t(1) << 20);
}

}  // namespace
}  // namespace quill::platform
