/*
 * Turns random bytes into short text: mixed-case identifiers, hex tokens and salts, and six-digit
 * codes. Bytes come straight from OpenSSL through `draw`, or from a `Pool` that draws nearly a
 * page at once and deals it out under a mutex. The identifier and token builders take the byte
 * source as a parameter, so both routes give the same format.
 */
#include "platform/backend/service/store/Random.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace backend::random {

namespace {

// Throws when the generator fails, so no caller goes on to build text from unfilled bytes; a count
// of zero draws nothing.
void draw(unsigned char* out, size_t count) {
    if (count > 0 && RAND_bytes(out, static_cast<int>(count)) != 1) throw std::runtime_error("random generator failed");
}

std::string hex(const unsigned char* data, size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// `fill(bytes, n)` gives random bytes.
template <class Fill>
std::string objectIdFrom(Fill&& fill) {
    // Byte 247 gives 247 % 62 = 61, the final '9'; 248 would wrap to 'A' again and is skipped.
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    std::array<unsigned char, 16> bytes{};
    // 248 = 62 × 4: rejecting bytes above it keeps every letter equally likely.
    while (out.size() < 10) {
        fill(bytes.data(), bytes.size());
        for (auto b : bytes)
            if (b < 248 && out.size() < 10) out.push_back(alphabet[b % 62]);
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return out;
}

template <class Fill>
std::string tokenFrom(Fill&& fill, int count) {
    // `count` is in bytes, so 16 gives 32 hex characters; a negative count gives an empty string.
    std::vector<unsigned char> bytes(static_cast<size_t>(std::max(count, 0)));
    fill(bytes.data(), bytes.size());
    auto out = hex(bytes.data(), bytes.size());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return out;
}

}  // namespace

// One page: a child made by fork() finds it all zero, `left` included, so it draws afresh.
struct Pool::Block {
    size_t left = 0;  // unread bytes, at the end of `bytes`
    unsigned char bytes[4096 - sizeof(size_t)];
};

void Pool::Unmap::operator()(Block* block) const {
    OPENSSL_cleanse(block, sizeof(Block));
    ::munmap(block, 4096);
}

Pool::Pool() {
    static_assert(sizeof(Block) <= 4096);
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
#ifdef MADV_WIPEONFORK
    // Without the wipe a forked child would deal out the same bytes as its parent, so a refusal
    // leaves `block_` empty and `fill` draws directly.
    if (::madvise(page, 4096, MADV_WIPEONFORK) == 0) {
        block_.reset(new (page) Block);
        return;
    }
#endif
    ::munmap(page, 4096);
}

Pool::~Pool() = default;

void Pool::fill(unsigned char* out, size_t count) {
    if (!block_) return draw(out, count);
    std::lock_guard lock(mutex_);
    auto& block = *block_;
    constexpr size_t kSize = sizeof(Block::bytes);
    while (count > 0) {
        if (block.left == 0) {
            draw(block.bytes, kSize);
            // Set only after the draw succeeds: if it throws, `left` stays zero and the next call
            // draws again.
            block.left = kSize;
        }
        const size_t take = std::min(count, block.left);
        // Reading runs forward: after 16 bytes of a full block, `left` is kSize - 16 and the next
        // read starts at offset 16.
        unsigned char* from = block.bytes + (kSize - block.left);
        std::memcpy(out, from, take);
        // Bytes handed out are erased at once, so the page keeps only unread ones.
        OPENSSL_cleanse(from, take);
        block.left -= take;
        out += take;
        count -= take;
    }
}

std::string objectId() { return objectIdFrom(draw); }
std::string objectId(Pool& pool) {
    return objectIdFrom([&](unsigned char* out, size_t count) { pool.fill(out, count); });
}

std::string token(int count) { return tokenFrom(draw, count); }
std::string token(Pool& pool, int count) {
    return tokenFrom([&](unsigned char* out, size_t n) { pool.fill(out, n); }, count);
}

// Bytes from 250 up are skipped, since 250 to 255 would make the digits 0 to 5 likelier; leading
// zeros are kept.
std::string smsCode() {
    std::string out;
    std::array<unsigned char, 8> bytes{};
    while (out.size() < 6) {
        draw(bytes.data(), bytes.size());
        for (auto b : bytes)
            if (b < 250 && out.size() < 6) out.push_back(static_cast<char>('0' + b % 10));
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return out;
}

std::string salt() { return tokenFrom(draw, 16); }

}  // namespace backend::random
