// Work split into numbered runs, made on this thread and one more and taken
// in run order on this thread: what comes out is what making and taking the
// runs one after another gives, whichever thread made which run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quill {

// Makes runs 0 .. runs-1 with make(k) (on either thread, at most `ahead` runs
// beyond the one waiting to be taken) and hands each to take(k, result) on
// this thread, in order. take returns false to stop: the runs not taken are
// dropped. Whatever make or take raises is raised here, once the second
// thread has ended.
template <class Result, class Make, class Take>
void MakeInOrder(size_t runs, size_t ahead, Make make, Take take) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> made(runs);
    size_t next = 0;   // the next run to make
    size_t taken = 0;  // the runs taken
    bool quit = false;
    std::exception_ptr helperFailure;

    // Makes the next run with the lock released.
    const auto makeNext = [&](std::unique_lock<std::mutex>& lock) {
        const size_t k = next++;
        lock.unlock();
        Result result = make(k);
        lock.lock();
        made[k].emplace(std::move(result));
        changed.notify_all();
    };

    std::jthread helper([&] {
        std::unique_lock lock(mutex);
        try {
            for (;;) {
                changed.wait(lock, [&] { return quit || next >= runs || next < taken + ahead; });
                if (quit || next >= runs) return;
                makeNext(lock);
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            helperFailure = std::current_exception();
            changed.notify_all();
        }
    });
    // However this ends, the helper takes no further run; the thread's
    // destructor, which runs after this one, waits for the run it is making.
    struct Quit {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& quit;
        ~Quit() {
            const std::lock_guard lock(mutex);
            quit = true;
            changed.notify_all();
        }
    } stopHelper{mutex, changed, quit};

    for (size_t k = 0; k < runs; ++k) {
        std::optional<Result> result;
        {
            std::unique_lock lock(mutex);
            while (!made[k]) {
                if (helperFailure) std::rethrow_exception(helperFailure);
                // Make a run here rather than wait, while there is one to make.
                if (next < runs && next < k + ahead)
                    makeNext(lock);
                else
                    changed.wait(lock, [&] { return made[k] || helperFailure; });
            }
            result = std::move(made[k]);
        }
        if (!take(k, *result)) return;
        const std::lock_guard lock(mutex);
        taken = k + 1;
        changed.notify_all();
    }
}

}  // namespace quill
