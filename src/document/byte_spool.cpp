// The serialized lines of a book element, in memory blocks and an unnamed spill file.
#include "document/byte_spool.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "common/platform.h"

namespace quill {

struct ByteSpool::Spill {
    std::string folder;
    size_t threshold = 0;
    std::unique_ptr<platform::SpillFile> file;
    bool off = false;       // the spill file could not be made or written
    size_t fullBytes = 0;   // in the full blocks held (all but the last)
};

ByteSpool::ByteSpool() = default;
ByteSpool::~ByteSpool() = default;

void ByteSpool::SpillTo(std::string folder, size_t threshold) {
    if (!spill_) spill_ = std::make_unique<Spill>();
    spill_->folder = std::move(folder);
    spill_->threshold = threshold;
    spill_->fullBytes = blocks_.empty() ? 0 : HeldBytes() - blocks_.back().size();
}

std::string& ByteSpool::Block() {
    // A new block is started well before the last one is full, so that a line
    // seldom makes a block grow (and move).
    constexpr size_t kBlockSize = size_t(1) << 20;
    constexpr size_t kFirstBlockSize = size_t(1) << 14;
    constexpr size_t kHeadroom = size_t(1) << 14;
    if (blocks_.empty() || blocks_.back().size() + kHeadroom > blocks_.back().capacity()) {
        const size_t held = blocks_.empty() ? 0 : blocks_.back().capacity();
        if (stream_ && !blocks_.empty()) {
            // The full block goes to the file and takes the next bytes.
            StreamBlocks();
            blocks_.erase(blocks_.begin(), blocks_.end() - 1);
            std::string& next = blocks_.back();
            next.clear();
            if (held < kBlockSize) next.reserve(std::min(kBlockSize, std::max(kFirstBlockSize, held * 2)));
            return next;
        }
        if (spill_ && !blocks_.empty()) {
            spill_->fullBytes += blocks_.back().size();
            if (spill_->fullBytes > spill_->threshold) SpillFullBlocks();
        }
        blocks_.emplace_back();
        blocks_.back().reserve(std::min(kBlockSize, std::max(kFirstBlockSize, held * 2)));
    }
    return blocks_.back();
}

bool ByteSpool::StreamTo(std::ostream& out) {
    if (SpilledBytes() > 0) return false;
    spill_.reset();
    stream_ = &out;
    return true;
}

void ByteSpool::EndStream() {
    if (!stream_) return;
    StreamBlocks();
    blocks_.clear();
    stream_ = nullptr;
}

void ByteSpool::StreamBlocks() {
    for (const std::string& block : blocks_) {
        stream_->write(block.data(), static_cast<std::streamsize>(block.size()));
        streamed_ += block.size();
    }
}

void ByteSpool::SpillFullBlocks() {
    Spill& spill = *spill_;
    if (spill.off) return;
    if (!spill.file) {
        try {
            spill.file = std::make_unique<platform::SpillFile>(spill.folder);
        } catch (const platform::FileError&) {
            spill.off = true;  // no folder takes one: the lines stay in memory
            return;
        }
    }
    // Every block is full here (the open one is started after this).
    size_t moved = 0;
    for (; moved < blocks_.size(); ++moved) {
        if (!spill.file->Append(blocks_[moved])) {
            spill.off = true;  // disk full or failing: keep this block and the rest in memory
            break;
        }
        spill.fullBytes -= blocks_[moved].size();
    }
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(moved));
}

void ByteSpool::WriteTo(std::ostream& out) const {
    if (streamed_ > 0) throw std::logic_error("ByteSpool::WriteTo: the bytes were streamed");
    if (spill_ && spill_->file)
        spill_->file->ReadAll([&out](std::string_view chunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            return static_cast<bool>(out);
        });
    for (const std::string& block : blocks_) {
        if (!out) return;
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

void ByteSpool::AppendTo(std::string& out) const {
    if (streamed_ > 0) throw std::logic_error("ByteSpool::AppendTo: the bytes were streamed");
    out.reserve(out.size() + static_cast<size_t>(SpilledBytes()) + HeldBytes());
    if (spill_ && spill_->file)
        spill_->file->ReadAll([&out](std::string_view chunk) {
            out.append(chunk);
            return true;
        });
    for (const std::string& block : blocks_) out += block;
}

std::vector<std::string> ByteSpool::TakeBlocks() {
    if (streamed_ > 0) throw std::logic_error("ByteSpool::TakeBlocks: the bytes were streamed");
    std::vector<std::string> taken;
    if (spill_ && spill_->file) {
        taken.emplace_back();
        spill_->file->ReadAll([&taken](std::string_view chunk) {
            taken.back().append(chunk);
            return true;
        });
        spill_->file.reset();
    }
    for (std::string& block : blocks_) taken.push_back(std::move(block));
    blocks_.clear();
    if (spill_) spill_->fullBytes = 0;
    return taken;
}

void ByteSpool::AppendBlocks(std::vector<std::string> blocks) {
    if (stream_) {
        // What is held goes first, then the blocks, straight to the file.
        std::move(blocks.begin(), blocks.end(), std::back_inserter(blocks_));
        StreamBlocks();
        blocks_.clear();
        return;
    }
    for (std::string& block : blocks) {
        if (block.empty()) continue;
        if (spill_ && !blocks_.empty()) {
            spill_->fullBytes += blocks_.back().size();
            if (spill_->fullBytes > spill_->threshold) SpillFullBlocks();
        }
        blocks_.push_back(std::move(block));
    }
}

uint64_t ByteSpool::SpilledBytes() const { return spill_ && spill_->file ? spill_->file->Size() : 0; }

size_t ByteSpool::HeldBytes() const {
    size_t held = 0;
    for (const std::string& block : blocks_) held += block.size();
    return held;
}

}  // namespace quill
