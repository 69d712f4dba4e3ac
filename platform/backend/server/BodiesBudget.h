#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace backend {

// The request bodies the server holds in memory, shared fairly among the addresses they come
// from. A body holds what has arrived of it (and a small first window), never what its header
// announces, so a body that does not come holds next to nothing; one address holds at most
// `perAddress` of all the bodies together; a body announced longer than `smallBytes` draws on
// three quarters of `total` only, the last quarter kept for small requests, which may take
// all of it.
class BodiesBudget {
public:
    struct Limits {
        size_t total = size_t(128) << 20;
        size_t perAddress = size_t(16) << 20;
        size_t smallBytes = size_t(512) << 10;
    };
    // What a body is given before any of it arrives: room for a small request whole.
    static constexpr size_t kFirstWindow = 4096;

    // One body's part, given back when it goes.
    class Hold {
    public:
        Hold() = default;  // holds nothing and refuses nothing
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();
        // Holds at least `bytes` for the body (what has arrived of it), when they fit; false
        // (and nothing more held) when they do not.
        bool growTo(size_t bytes);
        size_t held() const { return held_; }

    private:
        friend class BodiesBudget;
        struct Pool;
        Hold(std::shared_ptr<Pool> pool, std::string address, bool small)
            : pool_(std::move(pool)), address_(std::move(address)), small_(small) {}
        void release();
        std::shared_ptr<Pool> pool_;
        std::string address_;
        bool small_ = true;
        size_t held_ = 0;
    };

    explicit BodiesBudget(Limits limits);
    // A body from `address` announced as `announced` bytes long, holding nothing yet.
    Hold open(const std::string& address, size_t announced) const;
    size_t inFlight() const;

private:
    std::shared_ptr<Hold::Pool> pool_;
};

struct BodiesBudget::Hold::Pool {
    explicit Pool(Limits l) : limits(l) {}
    const Limits limits;
    mutable std::mutex mutex;
    size_t inFlight = 0;
    std::map<std::string, size_t> byAddress;
};

}  // namespace backend
