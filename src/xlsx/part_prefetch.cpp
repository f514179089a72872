// A part inflated on its own thread into a ring of chunks.
#include "xlsx/part_prefetch.h"

namespace quill {

// Runs a writer thread that fills ring slots from the stream while the caller drains them through
// Next. FFilled and FConsumed only grow, and their difference is the number of slots in use.
// Counts and flags change under FLock, but the stream is read outside it, so the two sides
// overlap.
TPartPrefetch::TPartPrefetch(TZipPartStream& stream) : FStream(stream), FRing(kChunks) {
    for (TChunk& chunk : FRing) chunk.Bytes.resize(kChunkBytes);
    FThread = std::thread([this] { Inflate(); });
}

TPartPrefetch::~TPartPrefetch() {
    {
        // Without the lock, the writer could miss both the flag and the wake-up, and join would
        // wait forever.
        std::lock_guard<std::mutex> hold(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TPartPrefetch::Inflate() {
    for (;;) {
        size_t slot = 0;
        {
            std::unique_lock<std::mutex> hold(FLock);
            // With 6 filled and 2 consumed the ring is full: chunk 6 would overwrite slot 2, which
            // the reader may hold.
            FChanged.wait(hold, [&] { return FStop || FFilled - FConsumed < kChunks; });
            if (FStop) break;
            slot = FFilled % kChunks;
        }
        // The slot is the writer's alone until FFilled moves past it.
        TChunk& chunk = FRing[slot];
        size_t got = 0;
        std::exception_ptr error;
        try {
            got = FStream.Read(chunk.Bytes.data(), chunk.Bytes.size());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(FLock);
        if (error || got == 0) {
            FError = error;
            FDone = true;
            FChanged.notify_all();
            return;
        }
        chunk.Size = got;
        ++FFilled;
        FChanged.notify_all();
    }
    std::lock_guard<std::mutex> hold(FLock);
    FDone = true;
}

std::string_view TPartPrefetch::Next() {
    std::unique_lock<std::mutex> hold(FLock);
    if (FHolding) {
        FHolding = false;
        ++FConsumed;
        FChanged.notify_all();
    }
    FChanged.wait(hold, [&] { return FDone || FFilled > FConsumed; });
    // Queued chunks go out before the end or an error is reported, so a failure after three good
    // chunks surfaces on the fourth call.
    if (FFilled > FConsumed) {
        FHolding = true;
        const TChunk& chunk = FRing[FConsumed % kChunks];
        return std::string_view(chunk.Bytes.data(), chunk.Size);
    }
    if (FError) std::rethrow_exception(FError);
    return {};
}

}  // namespace quill
