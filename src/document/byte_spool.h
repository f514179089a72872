// ByteSpool: bytes appended in order and given back in order, the serialized
// lines of a book element. They are kept in blocks of up to about a megabyte
// that never move. With a spill folder set, once the full blocks held pass a
// threshold they are written to an unnamed file and freed, so that a long
// book does not hold its lines in memory until the save. Should the spill
// file fail, the blocks stay in memory from then on and nothing is lost.
// Streamed instead, each full block goes straight to the file being saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quill {

namespace platform {
class SpillFile;
}

class ByteSpool {
public:
    // What the full blocks held may reach before they go to the spill file.
    static constexpr size_t kDefaultSpillThreshold = size_t(8) << 20;

    ByteSpool();
    ~ByteSpool();
    ByteSpool(const ByteSpool&) = delete;
    ByteSpool& operator=(const ByteSpool&) = delete;

    // Lets the full blocks go to an unnamed file in `folder` (or in the
    // temporary folder, where that one refuses) once they hold more than
    // `threshold` bytes. The file is made when first needed.
    void SpillTo(std::string folder, size_t threshold = kDefaultSpillThreshold);
    bool SpillSet() const { return spill_ != nullptr; }
    // From now on each full block is written to `out` and freed (the file
    // being saved, whose bytes before these are written already); no spill
    // file is made then. False, and nothing changes, once a spill file
    // holds bytes. `out` must outlive the spool or the next StopStreaming.
    bool StreamTo(std::ostream& out);
    // Writes the blocks held to the stream too, then stops streaming.
    void EndStream();
    // Stops streaming and holds the blocks again; the bytes streamed stay counted.
    void StopStreaming() { stream_ = nullptr; }
    // The bytes written to the stream.
    uint64_t StreamedBytes() const { return streamed_; }

    // The block that takes the next bytes; append to it, a piece of a few
    // kilobytes at a time (a block is started well before the last is full).
    std::string& Block();

    // Writes the bytes to out: the spilled ones read back in large chunks,
    // then the blocks held. Stops reading once out fails (a stopped save).
    // Raises platform::FileError when the spill file cannot be read back.
    // Both raise std::logic_error once bytes have been streamed (they are
    // not held to give).
    void WriteTo(std::ostream& out) const;
    // Appends the bytes to out; raises likewise.
    void AppendTo(std::string& out) const;
    // Hands over the bytes as blocks in order (the spilled ones read back
    // into the first) and holds nothing more; raises likewise.
    std::vector<std::string> TakeBlocks();
    // Appends blocks taken from another spool, moved rather than copied:
    // streamed at once while streaming, else held (or spilled) as they are.
    void AppendBlocks(std::vector<std::string> blocks);

    // The bytes in the spill file, and the bytes held in memory.
    uint64_t SpilledBytes() const;
    size_t HeldBytes() const;

private:
    struct Spill;
    // Moves the full blocks to the spill file while it takes them.
    void SpillFullBlocks();
    // Writes every block held to the stream (they stay held).
    void StreamBlocks();

    std::vector<std::string> blocks_;
    std::unique_ptr<Spill> spill_;
    std::ostream* stream_ = nullptr;
    uint64_t streamed_ = 0;
};

}  // namespace quill
