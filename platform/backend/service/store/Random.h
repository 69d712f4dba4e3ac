#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace backend::random {

// Bytes from OpenSSL's generator drawn a block at a time, for a caller that makes an id on
// every write: one draw (and the system call the generator makes on each) serves many ids.
// A byte handed out is wiped from the block at once. The block's memory is wiped in a forked
// child, so a child and its parent never hand out the same bytes; where the system cannot
// promise that, every call draws from the generator itself. Safe from any thread.
class Pool {
public:
    Pool();
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void fill(unsigned char* out, size_t count);

private:
    struct Block;
    struct Unmap {
        void operator()(Block* block) const;
    };
    std::mutex mutex_;
    std::unique_ptr<Block, Unmap> block_;  // empty: no block, every call draws
};

// From OpenSSL's generator; never predictable from the clock.
std::string objectId();      // 10 letters and digits
std::string token(int bytes = 24);  // lower-case hex
std::string smsCode();       // six digits
std::string salt();          // 16 bytes, hex

// The same, their bytes from `pool`.
std::string objectId(Pool& pool);
std::string token(Pool& pool, int bytes);

}  // namespace backend::random
