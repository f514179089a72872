// Work split into numbered runs, made on this thread and one more and taken
// in run order on this thread: what comes out is what making and taking the
// runs one after another gives, whichever thread made which run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace quill {

// Runs made from a stream of inputs. next() gives the next input, or nothing
// at the end; it is called by one thread at a time, and the runs are
// numbered in the order of its inputs. make(input) makes a run (on either
// thread, at most `ahead` runs beyond the one waiting to be taken) and
// take(k, result) takes it on this thread, in order. take returns false to
// stop: the runs not taken are dropped. Whatever next, make or take raises
// is raised here, once the second thread has ended.
template <class Result, class Next, class Make, class Take>
void MakeInOrderFrom(size_t ahead, Next next, Make make, Take take) {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<size_t, Result> made;
    size_t produced = 0;     // inputs given by next
    bool producing = false;  // a thread is in next
    bool ended = false;      // next gave nothing
    size_t taken = 0;        // the runs taken
    bool quit = false;
    std::exception_ptr helperFailure;

    const auto canMake = [&] { return !producing && !ended && produced < taken + ahead; };
    // Takes the next input and makes its run, with the lock released.
    const auto makeNext = [&](std::unique_lock<std::mutex>& lock) {
        producing = true;
        lock.unlock();
        auto input = [&] {
            try {
                return next();
            } catch (...) {
                lock.lock();
                producing = false;
                changed.notify_all();
                throw;
            }
        }();
        lock.lock();
        producing = false;
        changed.notify_all();
        if (!input) {
            ended = true;
            return;
        }
        const size_t k = produced++;
        lock.unlock();
        Result result = make(std::move(*input));
        lock.lock();
        made.emplace(k, std::move(result));
        changed.notify_all();
    };

    std::jthread helper([&] {
        std::unique_lock lock(mutex);
        try {
            for (;;) {
                changed.wait(lock, [&] { return quit || ended || canMake(); });
                if (quit || ended) return;
                makeNext(lock);
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            helperFailure = std::current_exception();
            changed.notify_all();
        }
    });
    // However this ends, the helper takes no further input; the thread's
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

    for (size_t k = 0;; ++k) {
        std::optional<Result> result;
        {
            std::unique_lock lock(mutex);
            for (;;) {
                if (const auto found = made.find(k); found != made.end()) {
                    result.emplace(std::move(found->second));
                    made.erase(found);
                    break;
                }
                if (helperFailure) std::rethrow_exception(helperFailure);
                if (ended && !producing && k >= produced) return;  // every run taken
                // Make a run here rather than wait, while there is one to make.
                if (canMake())
                    makeNext(lock);
                else
                    changed.wait(lock);
            }
        }
        if (!take(k, *result)) return;
        const std::lock_guard lock(mutex);
        taken = k + 1;
        changed.notify_all();
    }
}

// Makes runs 0 .. runs-1 with make(k) and hands each to take(k, result) on
// this thread, in order, as MakeInOrderFrom does.
template <class Result, class Make, class Take>
void MakeInOrder(size_t runs, size_t ahead, Make make, Take take) {
    size_t next = 0;
    MakeInOrderFrom<Result>(
        ahead, [&]() -> std::optional<size_t> { return next < runs ? std::optional<size_t>(next++) : std::nullopt; },
        make, take);
}

}  // namespace quill
