/*
 * Runs the JSON library's own serializer into a sink that only adds up lengths, so the count
 * follows its escaping rules.
 */
#include "platform/backend/service/messaging/WrittenBytes.h"

#include <memory>

namespace backend {

namespace {

class Counter : public nlohmann::detail::output_adapter_protocol<char> {
public:
    void write_character(char) override { ++bytes; }
    void write_characters(const char*, std::size_t length) override { bytes += length; }
    size_t bytes = 0;
};

}  // namespace

size_t writtenBytes(const Json& value) {
    auto counter = std::make_shared<Counter>();
    nlohmann::detail::serializer<Json> writer(counter, ' ', nlohmann::detail::error_handler_t::replace);
    // Neither indented nor forced to ASCII: a two-byte é counts as 2, not 6.
    writer.dump(value, false, false, 0);
    return counter->bytes;
}

}  // namespace backend
