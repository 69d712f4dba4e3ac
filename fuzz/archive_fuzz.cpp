// Feeds arbitrary bytes to the keyed-archive reader: it must return or refuse, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

// A registered kind, so object items get past the class lookup and into decode().
class FuzzPoint : public fnd::Object, public fnd::Archivable {
public:
    std::string className() const override { return "P"; }
    void encode(fnd::KeyedArchiver& a) const override { a.encodeInt64("x", x); }
    bool decode(const fnd::KeyedUnarchiver& u) override {
        x = u.decodeInt64("x");
        return true;
    }
    int64_t x = 0;
};

const bool kRegistered = [] {
    fnd::KeyedArchive::registerClass("P", [] { return std::make_shared<FuzzPoint>(); });
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fnd::Data bytes(data, data + size);
    if (auto value = fnd::KeyedArchive::unarchive(bytes)) {
        // What was read must write back to an archive that reads again.
        auto again = fnd::KeyedArchive::archive(*value);
        if (!again || !fnd::KeyedArchive::unarchive(*again)) __builtin_trap();
    }
    return 0;
}
