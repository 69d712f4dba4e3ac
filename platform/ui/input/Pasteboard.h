#pragma once

#include <memory>
#include <string>

namespace ui {

// The general pasteboard: one string shared by the whole application.
class Pasteboard {
public:
    static std::shared_ptr<Pasteboard> generalPasteboard();

    const std::string& string() const { return string_; }
    void setString(std::string s) { string_ = std::move(s); }
    bool hasString() const { return !string_.empty(); }

private:
    std::string string_;
};

}  // namespace ui
