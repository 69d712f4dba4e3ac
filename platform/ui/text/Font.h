#pragma once

#include <string>
#include <utility>

namespace ui {

// A font: family, point size and weight. Every family resolves through the pinned
// family list so that text measures the same on every machine with the fonts installed.
class Font {
public:
    static constexpr const char* kSystemFamily = "Noto Sans CJK SC";
    static constexpr const char* kEmojiFamily = "Noto Color Emoji";

    Font() = default;
    static Font systemFont(double size) { return Font(kSystemFamily, size, false); }
    static Font boldSystemFont(double size) { return Font(kSystemFamily, size, true); }
    // A named family ("Helvetica-Bold" style names pick bold); unknown families fall back to
    // the system family.
    static Font named(const std::string& name, double size);

    const std::string& familyName() const { return family_; }
    double pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    Font withSize(double size) const { return Font(family_, size, bold_); }

    // Vertical metrics in points.
    double ascender() const;
    double descender() const;  // negative, below the baseline
    double lineHeight() const;

    // "family[,emoji] [Bold] size" as Pango reads it.
    std::string pangoDescription() const;

    bool operator==(const Font&) const = default;

private:
    Font(std::string family, double size, bool bold) : family_(std::move(family)), size_(size), bold_(bold) {}
    std::string family_ = kSystemFamily;
    double size_ = 17;
    bool bold_ = false;
};

}  // namespace ui
