// Runs made on two threads and taken in order: the order, an early stop, and
// a failure on either thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/ordered_runs.h"

namespace quill {
namespace {

// Runs whose making takes uneven time, so that the threads overtake each other.
std::string MakeSlowly(size_t k) {
    std::this_thread::sleep_for(std::chrono::microseconds(k % 3 == 0 ? 2000 : 100));
    return "run " + std::to_string(k);
}

TEST(MakeInOrder, TakesEveryRunInOrderAndStopsWhenAsked) {
    for (size_t ahead : {1, 2, 4}) {
        std::vector<std::string> taken;
        MakeInOrder<std::string>(20, ahead, MakeSlowly, [&](size_t k, std::string& r) {
            EXPECT_EQ(k, taken.size());
            taken.push_back(r);
            return true;
        });
        ASSERT_EQ(taken.size(), 20u);
        for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], "run " + std::to_string(k));
    }

    std::vector<size_t> taken;
    std::atomic<size_t> made = 0;
    MakeInOrder<size_t>(
        100, 4,
        [&](size_t k) {
            ++made;
            return k;
        },
        [&](size_t k, size_t&) {
            taken.push_back(k);
            return k < 5;
        });
    EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_LE(made.load(), 6u + 4u + 1u);  // no run made far beyond the stop
}

// A failure in making a run, whichever thread made it, or in taking one,
// comes out of the call after the runs before it were taken.
TEST(MakeInOrder, RaisesWhatMakingOrTakingRaised) {
    for (size_t failing : {0, 1, 6, 7}) {
        std::vector<size_t> taken;
        EXPECT_THROW(MakeInOrder<size_t>(
                         12, 2,
                         [&](size_t k) {
                             if (k == failing) throw std::runtime_error("bad run");
                             MakeSlowly(k);
                             return k;
                         },
                         [&](size_t k, size_t&) {
                             taken.push_back(k);
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_LE(taken.size(), failing);
        for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], k);
    }
    EXPECT_THROW(MakeInOrder<size_t>(
                     12, 2, [](size_t k) { return k; },
                     [](size_t k, size_t&) -> bool {
                         if (k == 3) throw std::logic_error("bad take");
                         return true;
                     }),
                 std::logic_error);
}

// Runs from a stream of inputs of unknown length: numbered in the order the
// stream gives them, each input given once, and a failure of the stream
// raised after the runs before it.
TEST(MakeInOrderFrom, NumbersTheInputsInTheirOrder) {
    for (const int failAt : {-1, 0, 9}) {
        int given = 0;
        const auto next = [&]() -> std::optional<int> {
            if (given == failAt) throw std::runtime_error("stream broken");
            if (given == 30) return std::nullopt;
            return given++;  // called by one thread at a time
        };
        std::vector<std::string> taken;
        const auto run = [&] {
            MakeInOrderFrom<std::string>(3, next, [](int input) { return MakeSlowly(static_cast<size_t>(input)); },
                                         [&](size_t k, std::string& r) {
                                             EXPECT_EQ(k, taken.size());
                                             taken.push_back(r);
                                             return true;
                                         });
        };
        if (failAt < 0) {
            run();
            ASSERT_EQ(taken.size(), 30u);
        } else {
            EXPECT_THROW(run(), std::runtime_error);
            EXPECT_LE(taken.size(), static_cast<size_t>(failAt));
        }
        for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], "run " + std::to_string(k));
    }
}

}  // namespace
}  // namespace quill
