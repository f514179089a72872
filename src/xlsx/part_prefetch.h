// Inflates one package part on a second thread while the caller parses what
// came before, so that inflating and parsing overlap on two cores. The
// bytes arrive in order, in chunks from a small ring of buffers (memory stays
// bounded however large the part); a failure of the stream (a damaged entry,
// more bytes than declared) is raised in the caller's thread when it reaches
// that point.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "xlsx/zip_package.h"

namespace quill {

class TPartPrefetch {
public:
    static constexpr size_t kChunkBytes = size_t(256) << 10;
    static constexpr size_t kChunks = 4;

    // Starts inflating at once; the stream must outlive this object, and
    // nothing else may read its package until this object is gone.
    explicit TPartPrefetch(TZipPartStream& stream);
    // Stops the inflating thread (also halfway through the part).
    ~TPartPrefetch();
    TPartPrefetch(const TPartPrefetch&) = delete;
    TPartPrefetch& operator=(const TPartPrefetch&) = delete;

    // The next chunk, valid until the next call; empty at the end of the
    // part. Raises the stream's error where it happened.
    std::string_view Next();

private:
    struct TChunk {
        std::vector<char> Bytes;
        size_t Size = 0;
    };
    void Inflate();

    TZipPartStream& FStream;
    std::vector<TChunk> FRing;
    std::mutex FLock;
    std::condition_variable FChanged;
    size_t FFilled = 0;     // chunks inflated so far (the writer's count)
    size_t FConsumed = 0;   // chunks handed out and given back (the reader's count)
    bool FHolding = false;  // the reader holds chunk FConsumed % kChunks
    bool FDone = false;     // the writer reached the end or failed
    bool FStop = false;     // the reader asks the writer to stop
    std::exception_ptr FError;
    std::thread FThread;
};

}  // namespace quill
