// The compound file reader: both versions, name lookup, seeking, broken files.
#include "xls/cfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "xls/cfb_builder.h"
#include "xls/xls_error.h"

namespace quill {
namespace {

using test::BuildCfb;
using test::CfbEntry;
using test::CfbLayout;
using test::Get32;
using test::Pattern;
using test::Put16;
using test::Put32;

// Checks the compound file reader on documents made by BuildCfb. A test builds the bytes, may
// patch them at offsets taken from CfbLayout, opens them from memory, a stream or a path, and
// compares what comes back with the Pattern that went in. The damaged documents are table-driven:
// a Breakage spoils one copy of the sample and names the error code expected, and one test body
// runs them all. Items belong to their TCFile and are used while it lives. ReadAll rewinds first,
// so it can be repeated on one stream with different chunk sizes.
std::string ReadAll(TCFileStream& s, int chunk) {
    std::string out;
    std::string buf(size_t(chunk), '\0');
    s.SetPosition(0);
    for (int n; (n = s.Read(buf.data(), chunk)) > 0;) out.append(buf.data(), size_t(n));
    return out;
}

// Covers both storage paths: 10000 and 5000 bytes go through the FAT, 300 and 70 through the mini
// stream, and one stream is empty. BuildCfb numbers the entries Workbook 1, summary 2,
// _VBA_PROJECT_CUR 3, Empty 4, VBA 5, PROJECT 6, dir 7. The broken cases rely on these names and
// sizes.
std::vector<CfbEntry> SampleItems() {
    return {
        {"Workbook", false, Pattern(10000, 1), {}},
        {"\x05SummaryInformation", false, Pattern(300, 2), {}},
        {"_VBA_PROJECT_CUR",
         true,
         "",
         {{"VBA", true, "", {{"dir", false, Pattern(5000, 3), {}}}}, {"PROJECT", false, Pattern(70, 4), {}}}},
        {"Empty", false, "", {}},
    };
}

// The parameter is the format version: 3 gives 512-byte sectors, 4 gives 4096-byte ones.
class CFileVersionTest : public ::testing::TestWithParam<int> {};

TEST_P(CFileVersionTest, OpensTheTreeAndReadsEveryStreamWhole) {
    std::string bytes = BuildCfb(SampleItems(), GetParam());
    auto file = TCFile::CreateFromBytes(bytes);
    TCFileStorage& root = file->Root();
    EXPECT_EQ(root.Name(), "Root Entry");
    ASSERT_EQ(root.Count(), 4);
    EXPECT_EQ(root.Items(0)->Name(), "Workbook");
    EXPECT_EQ(root.Items(1)->Name(), "\x05SummaryInformation");
    ASSERT_TRUE(root.Items(2)->IsStorage());
    EXPECT_FALSE(root.Items(3)->IsStorage());

    // The odd spelling shows that lookup ignores case. Casting to a reference throws std::bad_cast
    // if the item is of the wrong kind.
    auto& workbook = dynamic_cast<TCFileStream&>(*root.FindItem("workBOOK"));
    EXPECT_EQ(workbook.Size(), 10000);
    // One byte at a time, a size that doesn't divide a sector, exactly one version 3 sector, and
    // more than the whole stream.
    for (int chunk : {1, 7, 512, 100000}) EXPECT_EQ(ReadAll(workbook, chunk), Pattern(10000, 1)) << chunk;
    auto& summary = dynamic_cast<TCFileStream&>(*root.Items(1));
    EXPECT_EQ(ReadAll(summary, 33), Pattern(300, 2));  // from the mini stream

    auto& vbaCur = dynamic_cast<TCFileStorage&>(*root.Items(2));
    ASSERT_EQ(vbaCur.Count(), 2);
    auto& vba = dynamic_cast<TCFileStorage&>(*vbaCur.FindItem("VBA"));
    EXPECT_EQ(ReadAll(dynamic_cast<TCFileStream&>(*vba.Items(0)), 4096), Pattern(5000, 3));
    // 70 bytes take two mini sectors, and the first chunk of 64 ends exactly at the border between
    // them.
    EXPECT_EQ(ReadAll(dynamic_cast<TCFileStream&>(*vbaCur.FindItem("project")), 64), Pattern(70, 4));
    EXPECT_EQ(vbaCur.FindItem("dir"), nullptr);  // direct children only
    EXPECT_EQ(dynamic_cast<TCFileStream&>(*root.Items(3)).Size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, CFileVersionTest, ::testing::Values(3, 4));

TEST(CFileTest, FindItemMatchesAStreamNamedInCapitals) {
    auto file = TCFile::CreateFromBytes(BuildCfb({{"WORKBOOK", false, Pattern(5000), {}}}));
    TCFileItem* item = file->Root().FindItem("Workbook");
    ASSERT_NE(item, nullptr);
    // The item keeps the spelling stored in the file, not the one it was looked up by.
    EXPECT_EQ(item->Name(), "WORKBOOK");
}

TEST(CFileTest, SeekPositionAndShortReads) {
    auto file = TCFile::CreateFromBytes(BuildCfb({{"Workbook", false, Pattern(5000), {}}}));
    auto& s = dynamic_cast<TCFileStream&>(*file->Root().Items(0));
    const std::string all = Pattern(5000);
    // The second argument is the origin, as in fseek: 2 counts from the end, so 5000 - 10 = 4990.
    EXPECT_EQ(s.Seek(-10, 2), 4990u);
    char buf[32];
    EXPECT_EQ(s.Read(buf, 32), 10);  // only what is left
    EXPECT_EQ(std::string(buf, 10), all.substr(4990));
    // Origin 1 with offset 0 reports the current position, here the end. With nothing left to
    // read, ReadBytes returns false.
    EXPECT_TRUE(s.Seek(0, 1) == 5000u && !s.ReadBytes(buf, 4));
    s.SetPosition(4998);
    EXPECT_TRUE(s.ReadBytes(buf, 4));  // a short read still counts
    uint32_t d = 0;
    s.SetPosition(4998);
    // The same two remaining bytes that satisfied ReadBytes are not enough here: a number needs
    // all four.
    EXPECT_FALSE(s.ReadDWord(d));
    s.SetPosition(511);
    uint16_t w = 0;
    ASSERT_TRUE(s.ReadWord(w));  // straddles two sectors
    EXPECT_EQ(w, uint16_t(uint8_t(all[511]) | (uint8_t(all[512]) << 8)));
    // The word read at 511 left the position at 513, and a seek to before the start must not move
    // it.
    EXPECT_EQ(s.Seek(-100000, 0), 513u);  // refused: position kept
    // SetPosition throws on a target that Seek would merely refuse.
    EXPECT_THROW(s.SetPosition(-1), ECFileError);
}

TEST(CFileTest, ManyFatSectorsAreFoundThroughTheDifatChain) {
    // 8 MB in 512-byte sectors needs more FAT sectors than the header's 109 entries.
    std::string big = Pattern(8 << 20, 5);
    // The stream fills 16384 sectors. Together with the directory and the FAT itself that takes
    // 130 FAT sectors of 128 entries, so 21 of them are listed only in a DIFAT sector.
    auto file = TCFile::CreateFromBytes(BuildCfb({{"Workbook", false, big, {}}}));
    auto& s = dynamic_cast<TCFileStream&>(*file->Root().Items(0));
    EXPECT_EQ(ReadAll(s, 1 << 20), big);
}

// FAT sectors that follow each other are read at once; the FAT must still be
// put together in the header's order when the sectors lie out of order.
TEST(CFileTest, FatSectorsOutOfOrderInTheFileKeepTheHeadersOrder) {
    const std::string data = Pattern(300000, 3);
    CfbLayout layout;
    std::string bytes = BuildCfb({{"Workbook", false, data, {}}}, 3, &layout);
    // 586 stream sectors and one directory sector need 5 FAT sectors, so the two that are swapped
    // have neighbours on both sides.
    ASSERT_GE(layout.fatSectors.size(), 4u);
    const uint32_t a = layout.fatSectors[1], b = layout.fatSectors[2];
    const std::string first = bytes.substr(layout.SectorOffset(a), 512);
    bytes.replace(layout.SectorOffset(a), 512, bytes.substr(layout.SectorOffset(b), 512));
    bytes.replace(layout.SectorOffset(b), 512, first);
    // The header's FAT list starts at 0x4C with 4 bytes per id. Contents and ids are swapped
    // together, so the FAT means the same as before, and only a reader that goes by file position
    // gets it wrong.
    Put32(bytes, 0x4C + 4 * 1, b);
    Put32(bytes, 0x4C + 4 * 2, a);
    auto file = TCFile::CreateFromBytes(bytes);
    EXPECT_EQ(ReadAll(dynamic_cast<TCFileStream&>(*file->Root().Items(0)), 65536), data);
}

TEST(CFileTest, LastSectorCutShortByTheEndOfTheFileReadsAsZeros) {
    std::string bytes = BuildCfb({{"Workbook", false, Pattern(5000), {}}});
    // The stream's last sector is the file's last: drop its unused tail, as some writers do.
    bytes.resize(bytes.size() - (512 - 5000 % 512));
    // 5000 is 9 * 512 + 392, so the cut removed 120 padding bytes and the file now ends with the
    // stream's last byte.
    auto file = TCFile::CreateFromBytes(bytes);
    EXPECT_EQ(ReadAll(dynamic_cast<TCFileStream&>(*file->Root().Items(0)), 999), Pattern(5000));
}

struct Breakage {
    // Also becomes part of the test's name, so no two cases may share it.
    const char* what;
    // Edits the bytes in place; the layout describes them as they were before the damage.
    std::function<void(std::string&, const CfbLayout&)> breakIt;
    TCFileErrorCode fromBytes;  // the code when opened from bytes; from a file the document-level
                                // code is ECFILE_OPEN_DOCFILE instead of ECFILE_CREATE_DOCFILE
};

class CFileBrokenTest : public ::testing::TestWithParam<Breakage> {};

// Opens the same damaged bytes twice, from memory and from a file, since the two ways report a
// document-level failure with different codes.
TEST_P(CFileBrokenTest, EndsInTheDocumentedError) {
    CfbLayout layout;
    std::string bytes = BuildCfb(SampleItems(), 3, &layout);
    GetParam().breakIt(bytes, layout);
    try {
        TCFile::CreateFromBytes(bytes);
        FAIL() << "opened";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), GetParam().fromBytes);
    }

    // The process id keeps test processes running side by side from overwriting each other's file.
    auto path = std::filesystem::temp_directory_path() / ("cfile_broken_" + std::to_string(::getpid()) + ".xls");
    // The temporary ofstream is destroyed at the end of the statement, so the file is flushed and
    // closed before it is opened below.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    TCFileErrorCode fromFile =
        GetParam().fromBytes == ECFILE_CREATE_DOCFILE ? ECFILE_OPEN_DOCFILE : GetParam().fromBytes;
    try {
        TCFile file(cfCreateFromFile, path.string());
        FAIL() << "opened";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), fromFile);
    }
    std::filesystem::remove(path);
}

// Follows the FAT from the given sector to the one that holds the end mark and returns its id,
// which may be the starting sector itself. Call it while the chain is still sound: on a loop it
// would not return.
uint32_t Last(const std::string& b, const CfbLayout& l, uint32_t sector) {
    while (Get32(b, l.FatEntryOffset(sector)) != 0xFFFFFFFE) sector = Get32(b, l.FatEntryOffset(sector));
    return sector;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CFileBrokenTest,
    ::testing::Values(
        Breakage{"not a compound file",
                 [](std::string& b, const CfbLayout&) {
                     // A ZIP archive begins with PK, and so do the newer Excel files.
                     b[0] = 'P';
                     b[1] = 'K';
                 },
                 ECFILE_CREATE_DOCFILE},
        Breakage{"too small", [](std::string& b, const CfbLayout&) { b.resize(68); }, ECFILE_CREATE_DOCFILE},
        Breakage{"bad byte order mark", [](std::string& b, const CfbLayout&) { Put16(b, 0x1C, 0xFEFF); },
                 ECFILE_CREATE_DOCFILE},
        Breakage{"sector size of another version", [](std::string& b, const CfbLayout&) { Put16(b, 0x1E, 12); },
                 ECFILE_CREATE_DOCFILE},
        Breakage{"FAT sector outside the file", [](std::string& b, const CfbLayout&) { Put32(b, 0x4C, 0x00FFFFFF); },
                 ECFILE_CREATE_DOCFILE},
        Breakage{"FAT count beyond the file", [](std::string& b, const CfbLayout&) { Put32(b, 0x2C, 0x7FFFFFFF); },
                 ECFILE_CREATE_DOCFILE},
        Breakage{"directory chain loops",
                 [](std::string& b, const CfbLayout& l) {
                     // The sample's 8 entries fill two directory sectors. The second one's FAT
                     // slot held the end mark and now leads back to the first.
                     Put32(b, l.FatEntryOffset(Last(b, l, l.firstDirSector)), l.firstDirSector);
                 },
                 ECFILE_CREATE_DOCFILE},
        Breakage{"directory tree loops",
                 [](std::string& b, const CfbLayout& l) { Put32(b, l.EntryOffset("Empty") + 72, 1); },
                 ECFILE_CREATE_DOCFILE},
        Breakage{"sibling index past the directory",
                 [](std::string& b, const CfbLayout& l) { Put32(b, l.EntryOffset("Workbook") + 68, 5000); },
                 ECFILE_CREATE_DOCFILE},
        Breakage{
            "loop inside a storage's tree",
            [](std::string& b, const CfbLayout& l) { Put32(b, l.EntryOffset("PROJECT") + 72, l.entryIndex.at("VBA")); },
            ECFILE_OPEN_STORAGE},
        Breakage{"stream chain loops",
                 [](std::string& b, const CfbLayout& l) {
                     uint32_t first = l.streamStart.at("Workbook");
                     // Workbook has 20 sectors, so its chain now circles through the first six and
                     // never reaches an end mark.
                     Put32(b, l.FatEntryOffset(first + 5), first);
                 },
                 ECFILE_OPEN_STREAM},
        Breakage{"stream claims more bytes than the file",
                 [](std::string& b, const CfbLayout& l) { Put32(b, l.EntryOffset("Workbook") + 120, 0xFFFFFF00); },
                 ECFILE_OPEN_STREAM},
        Breakage{"stream starts outside the file",
                 [](std::string& b, const CfbLayout& l) { Put32(b, l.EntryOffset("Workbook") + 116, 90000); },
                 ECFILE_OPEN_STREAM},
        Breakage{"sector used by two streams",
                 [](std::string& b, const CfbLayout& l) {
                     // Either chain is sound by itself; the fault shows only when sectors are
                     // tracked across streams.
                     Put32(b, l.EntryOffset("dir") + 116, l.streamStart.at("Workbook"));
                 },
                 ECFILE_OPEN_STREAM},
        Breakage{"stream chain runs into a FAT sector",
                 [](std::string& b, const CfbLayout& l) { Put32(b, l.EntryOffset("Workbook") + 116, l.fatSectors[0]); },
                 ECFILE_OPEN_STREAM},
        Breakage{"mini stream chain outside the mini stream",
                 [](std::string& b, const CfbLayout& l) { Put32(b, l.EntryOffset("PROJECT") + 116, 4000); },
                 ECFILE_OPEN_STREAM},
        Breakage{"mini sector used twice",
                 [](std::string& b, const CfbLayout& l) {
                     // The summary stream starts at mini sector 0, so the two mini sectors of
                     // PROJECT now fall on data already in use.
                     Put32(b, l.EntryOffset("PROJECT") + 116, Get32(b, l.EntryOffset("\x05SummaryInformation") + 116));
                 },
                 ECFILE_OPEN_STREAM},
        Breakage{"truncated inside a stream",
                 [](std::string& b, const CfbLayout& l) { b.resize(l.SectorOffset(l.streamStart.at("dir")) + 100); },
                 ECFILE_OPEN_STREAM}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names: "too small"
        // becomes "too_small".
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(CFileTest, FileOpenKeepsTheNameAndRefusesWhatIsNoFile) {
    EXPECT_THROW(
        {
            try {
                TCFile(cfCreateFromFile, "/nonexistent/book.xls");
            } catch (const ECFileError& e) {
                EXPECT_EQ(e.ErrorCode(), ECFILE_OPEN_DOCFILE);
                // Passing the exception on lets EXPECT_THROW confirm that one was thrown at all;
                // the catch alone would stay silent if the open succeeded.
                throw;
            }
        },
        ECFileError);
    auto path = std::filesystem::temp_directory_path() / ("cfile_ok_" + std::to_string(::getpid()) + ".xls");
    std::string bytes = BuildCfb({{"Workbook", false, Pattern(100), {}}});
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    TCFile file(cfCreateFromFile, path.string());
    // A document opened by path reports that path as its name, whereas one opened from a stream
    // has an empty name.
    EXPECT_EQ(file.Name(), path.string());
    EXPECT_EQ(ReadAll(dynamic_cast<TCFileStream&>(*file.Root().Items(0)), 10), Pattern(100));
    std::filesystem::remove(path);
}

// A document opened from its file is read as the streams need it: sectors
// out of order in the file come back in the stream's order, and a file cut
// short after opening ends in an error, not in zeros taken for its data.
TEST(CFileTest, FileIsReadAsNeededInTheStreamsOrder) {
    const size_t size = 300000;
    CfbLayout layout;
    std::string bytes = BuildCfb({{"Workbook", false, Pattern(size, 5), {}}}, 3, &layout);
    // Sectors 1 and 2 of the stream swap places in the file: 0 -> 2 -> 1 -> 3.
    const uint32_t s0 = layout.streamStart.at("Workbook");
    const auto sector = [&](uint32_t id) { return bytes.substr(layout.SectorOffset(id), 512); };
    // Both copies must be taken before the first replace, or the second would pick up bytes
    // already overwritten.
    const std::string one = sector(s0 + 1), two = sector(s0 + 2);
    bytes.replace(layout.SectorOffset(s0 + 1), 512, two);
    bytes.replace(layout.SectorOffset(s0 + 2), 512, one);
    // Only three links change. Sector 3 and those after it keep theirs, and the directory still
    // points to sector 0.
    Put32(bytes, layout.FatEntryOffset(s0), s0 + 2);
    Put32(bytes, layout.FatEntryOffset(s0 + 2), s0 + 1);
    Put32(bytes, layout.FatEntryOffset(s0 + 1), s0 + 3);

    auto path = std::filesystem::temp_directory_path() / ("cfile_big_" + std::to_string(::getpid()) + ".xls");
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    {
        // The inner block ends the life of the file object before its path is removed.
        TCFile file(cfCreateFromFile, path.string());
        auto& stream = dynamic_cast<TCFileStream&>(*file.Root().Items(0));
        for (int chunk : {1, 700, 65536, 400000}) EXPECT_EQ(ReadAll(stream, chunk), Pattern(size, 5)) << chunk;
        // Jumps straight into sector 390 of the stream, at byte 320, without reading up to it in
        // order.
        stream.SetPosition(200000);
        std::string tail(100, '\0');
        ASSERT_EQ(stream.Read(tail.data(), 100), 100);
        EXPECT_EQ(tail, Pattern(size, 5).substr(200000, 100));

        // Shortens the file while it is open. Half its length lies inside the stream, so ReadAll
        // gets good data at first and then meets the missing part.
        std::filesystem::resize_file(path, bytes.size() / 2);
        try {
            ReadAll(stream, 4096);
            FAIL() << "read past the cut";
        } catch (const ECFileError& e) {
            // The code is the one for streams, although the document itself had opened without
            // error.
            EXPECT_EQ(e.ErrorCode(), ECFILE_OPEN_STREAM);
        }
    }
    std::filesystem::remove(path);
}

TEST(CFileTest, StreamPositionedAtItsEndIsReadWholeFromTheStart) {
    std::stringstream in(BuildCfb({{"Workbook", false, Pattern(300000), {}}}));
    // Leaves the read position at the end, so CreateFromStream has to go back to the start by
    // itself to find the header.
    in.seekg(0, std::ios::end);
    auto file = TCFile::CreateFromStream(in);
    EXPECT_TRUE(file->Name().empty());
    EXPECT_EQ(ReadAll(dynamic_cast<TCFileStream&>(*file->Root().Items(0)), 65536), Pattern(300000));

    // Plain text, far shorter than a header; it must give the document-level error with its fixed
    // message.
    std::stringstream text("Attachment f:\\at this is no compound document");
    try {
        TCFile::CreateFromStream(text);
        FAIL();
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ECFILE_CREATE_DOCFILE);
        EXPECT_STREQ(e.what(), "Can not create a file");
    }
}

}  // namespace
}  // namespace quill
