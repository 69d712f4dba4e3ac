#pragma once

#include <string>
#include <string_view>

#include "platform/backend/protocol/Message.h"

namespace backend {

// Values appended to a text exactly as Json::dump without indent writes them (invalid UTF-8
// replaced), by the library's own writer, made once for many values.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void value(const Json& value) { writer_.dump(value, false, false, 0); }
    // `text` as a JSON string, quotes included, without a value made for it.
    void string(std::string_view text);

private:
    nlohmann::detail::serializer<Json> writer_;
    Json text_ = std::string();  // one value, each text copied in turn
};

}  // namespace backend
