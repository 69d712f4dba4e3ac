/*
 * Binds the library's serializer to the caller's string, which must outlive the writer, reusing
 * one string value.
 */
#include "platform/backend/protocol/JsonWriter.h"

namespace backend {

JsonWriter::JsonWriter(std::string& out)
    : writer_(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace) {}

void JsonWriter::string(std::string_view text) {
    text_.get_ref<std::string&>().assign(text);
    value(text_);
}

}  // namespace backend
