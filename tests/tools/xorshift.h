// A small repeatable source of random bits for the tests that check a fast
// routine against a plain one on many generated inputs (xorshift64).
#pragma once

#include <cstdint>

namespace quill::test {

class XorShift {
public:
    explicit XorShift(uint64_t seed) : state_(seed) {}
    uint64_t operator()() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

private:
    uint64_t state_;
};

}  // namespace quill::test
