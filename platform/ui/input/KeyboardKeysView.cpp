/*
 * Lays out and paints the keys of the on-screen keyboard. The keyboard type picks one of three
 * layouts: letters, digits with punctuation, or a twelve-key pad. Each builds a fresh list of keys
 * with frames from a grid of four equal rows, and drawing walks that list. Nothing is cached, so
 * changing a type only has to request a repaint. The grid measures from zero and takes only the
 * size of the view's bounds.
 */
#include "platform/ui/input/KeyboardKeysView.h"

#include <array>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/Font.h"

namespace ui {

namespace {

const Color kBackground = Color::rgb(209, 213, 219);
const Color kLetterKey = Color::whiteColor();
const Color kFunctionKey = Color::rgb(171, 177, 186);
const Color kKeyShadow = Color::rgb(137, 139, 143);
const Color kActionKey = Color::rgb(0, 122, 255);

// A key gives up half a gap on each side of its slot, so neighbours end up 6 points apart and the
// outer keys 3 points from the edge.
constexpr double kGap = 6;        // between keys, and at the edges (half of it)
constexpr double kRowInset = 6;   // above and below the keys within a row
constexpr double kCorner = 5;
constexpr double kLetterSize = 20, kSymbolSize = 18, kWordSize = 15;
constexpr double kDigitSize = 24, kCaptionSize = 10;

using Key = KeyboardKeysView::Key;
using KeyKind = KeyboardKeysView::KeyKind;

// A key of a row laid out from left to right: `units` tenths of the width, or 0 for the one
// key that takes what the others leave.
struct RowKey {
    std::string label;
    // The slot's width, gap included: on a view 320 wide, 1.5 units is a slot of 48 and a key of
    // 42.
    double units;
    KeyKind kind;
    double fontSize;
};

// The rows share the height in four; each key keeps a gap around it.
struct Grid {
    Rect bounds;
    double rowHeight() const { return bounds.height() / 4; }
    double unit() const { return bounds.width() / 10; }
    // At a height of 216 a row is 54 and its keys 42; at 264 they are 66 and 54.
    double keyHeight() const { return rowHeight() - 2 * kRowInset; }
    double rowTop(int row) const { return row * rowHeight() + kRowInset; }

    // Keys of one unit each, centred in the row.
    void centred(std::vector<Key>& out, int row, const std::vector<std::string>& labels) const {
        // Nine labels on a width of 320 take 288 points, so the row starts at 16 and its first key
        // at 19, 26 wide.
        double x0 = (bounds.width() - unit() * double(labels.size())) / 2;
        for (size_t i = 0; i < labels.size(); ++i)
            out.push_back({labels[i], "", Rect(x0 + double(i) * unit() + kGap / 2, rowTop(row), unit() - kGap, keyHeight()),
                           KeyKind::Letter, kLetterSize});
    }

    // Keys edge to edge across the row.
    void spread(std::vector<Key>& out, int row, const std::vector<RowKey>& keys) const {
        // The width of the sized keys without their gaps, which are taken off separately below.
        double fixed = 0;
        for (const auto& k : keys) fixed += k.units > 0 ? k.units * unit() - kGap : 0;
        // What is left for the key with 0 units after the sized keys, the gaps between keys and
        // half a gap at each edge. At width 320, keys of 1.5 and 2.5 units take 42 and 74, which
        // leaves 320 - 6 - 116 - 12 = 186. A row may have only one such key, since each would be
        // given the whole remainder.
        double fill = bounds.width() - kGap - fixed - double(keys.size() - 1) * kGap;
        double x = kGap / 2;
        for (const auto& k : keys) {
            double w = k.units > 0 ? k.units * unit() - kGap : fill;
            out.push_back({k.label, "", Rect(x, rowTop(row), w, keyHeight()), k.kind, k.fontSize});
            x += w + kGap;
        }
    }
};

// Splits by byte, so it suits ASCII only; a label such as "¥" takes several bytes in UTF-8 and has
// to be listed as its own string.
std::vector<std::string> letters(const std::string& s) {
    std::vector<std::string> out;
    for (char c : s) out.emplace_back(1, c);
    return out;
}

// One key: its cap, a one-point shadow under it and its centred label (a pad's digit sits
// above its caption).
void drawKey(GraphicsContext& c, const Key& key, bool actionReturn) {
    // A blank key holds a place in the list but paints nothing, leaving the background to show.
    if (key.kind == KeyKind::Blank) return;
    // A return key with a specific action is blue with white text; the default one looks like the
    // other function keys.
    Color fill = key.kind == KeyKind::Letter ? kLetterKey : key.kind == KeyKind::Return && actionReturn ? kActionKey : kFunctionKey;
    Color ink = key.kind == KeyKind::Return && actionReturn ? Color::whiteColor() : Color::black();
    const Rect& r = key.frame;
    c.setFillColor(kKeyShadow);
    // Drawn first and one point lower, so the cap covers all of it but a thin line at the bottom.
    c.fillPath(BezierPath::roundedRect(Rect(r.x(), r.y() + 1, r.width(), r.height()), kCorner));
    c.setFillColor(fill);
    c.fillPath(BezierPath::roundedRect(r, kCorner));
    Font font = Font::systemFont(key.fontSize);
    double lineHeight = font.lineHeight();
    // Raised keys place the digit high to leave room for a caption. The 1 is raised although its
    // caption is empty, which keeps it level with the 2 and 3 beside it.
    if (!key.raised) {
        Rect text(r.x(), r.y() + (r.height() - lineHeight) / 2, r.width(), lineHeight);
        c.drawText(key.label, text, font, ink, TextAlignment::Center, LineBreakMode::Clip, 1);
        return;
    }
    // The digit's line centred at a third of the key, the caption's at four fifths.
    Font small = Font::systemFont(kCaptionSize);
    c.drawText(key.label, Rect(r.x(), r.y() + r.height() * 0.34 - lineHeight / 2, r.width(), lineHeight), font, ink,
               TextAlignment::Center, LineBreakMode::Clip, 1);
    if (!key.caption.empty())
        c.drawText(key.caption, Rect(r.x(), r.y() + r.height() * 0.8 - small.lineHeight() / 2, r.width(), small.lineHeight()),
                   small, ink, TextAlignment::Center, LineBreakMode::Clip, 1);
}

}  // namespace

void KeyboardKeysView::setReturnKeyType(ReturnKeyType type) {
    // The keyboard sets this each time it installs its own keys for an input, so an unchanged
    // value skips the repaint.
    if (type == returnKeyType_) return;
    returnKeyType_ = type;
    setNeedsDisplay();
}

void KeyboardKeysView::setKeyboardType(KeyboardType type) {
    if (type == keyboardType_) return;
    keyboardType_ = type;
    setNeedsDisplay();
}

std::string KeyboardKeysView::returnKeyTitle(ReturnKeyType type) {
    // Several types share a title, and the return after the switch covers a value that matches no
    // case.
    switch (type) {
    case ReturnKeyType::Default: return "换行";
    case ReturnKeyType::Go: return "前往";
    case ReturnKeyType::Google:
    case ReturnKeyType::Search:
    case ReturnKeyType::Yahoo: return "搜索";
    case ReturnKeyType::Join: return "加入";
    case ReturnKeyType::Next: return "下一项";
    case ReturnKeyType::Route: return "路线";
    case ReturnKeyType::Send: return "发送";
    case ReturnKeyType::Done: return "完成";
    case ReturnKeyType::EmergencyCall: return "紧急呼叫";
    }
    return "换行";
}

std::vector<Key> KeyboardKeysView::keys() const {
    switch (keyboardType_) {
    case KeyboardType::NumberPad:
    case KeyboardType::PhonePad: return padKeys();
    case KeyboardType::NumbersAndPunctuation: return punctuationKeys();
    // The remaining types share the letter layout, which looks at the type again to choose its
    // bottom row.
    default: return letterKeys();
    }
}

// Three rows of letters flanked by shift and delete; the bottom row follows the kind.
std::vector<Key> KeyboardKeysView::letterKeys() const {
    Grid g{bounds()};
    std::vector<Key> out;
    g.centred(out, 0, letters("QWERTYUIOP"));
    g.centred(out, 1, letters("ASDFGHJKL"));
    g.centred(out, 2, letters("ZXCVBNM"));
    // Seven letters centred in ten units leave 1.5 units on each side, which shift and delete
    // fill. At width 320, shift spans 3 to 45 and the Z starts at 51, the usual 6 points on.
    double sideWidth = g.unit() * 1.5 - kGap;
    out.push_back({"⇧", "", Rect(kGap / 2, g.rowTop(2), sideWidth, g.keyHeight()), KeyKind::Function, kSymbolSize});
    out.push_back({"⌫", "", Rect(bounds().width() - kGap / 2 - sideWidth, g.rowTop(2), sideWidth, g.keyHeight()),
                   KeyKind::Function, kSymbolSize});

    // These two keys have fixed widths in each variant of the bottom row; the key with 0 units
    // between them absorbs the difference.
    const RowKey numbers{"123", 1.5, KeyKind::Function, kWordSize};
    const RowKey ret{returnKeyTitle(returnKeyType_), 2.5, KeyKind::Return, kWordSize};
    switch (keyboardType_) {
    case KeyboardType::EmailAddress:
        g.spread(out, 3, {numbers, {"空格", 0, KeyKind::Letter, kWordSize}, {"@", 1, KeyKind::Letter, kLetterSize},
                          {".", 1, KeyKind::Letter, kLetterSize}, ret});
        break;
    case KeyboardType::URL:
        // Here ".com" is the stretching key, and this row has no space key.
        g.spread(out, 3, {numbers, {".", 1, KeyKind::Letter, kLetterSize}, {"/", 1, KeyKind::Letter, kLetterSize},
                          {".com", 0, KeyKind::Letter, kWordSize}, ret});
        break;
    case KeyboardType::ASCIICapable:
        g.spread(out, 3, {numbers, {"space", 0, KeyKind::Letter, kWordSize}, ret});
        break;
    default:
        g.spread(out, 3, {numbers, {"空格", 0, KeyKind::Letter, kWordSize}, ret});
        break;
    }
    return out;
}

// Digits over punctuation, the symbols key and delete, and the way back to the letters.
std::vector<Key> KeyboardKeysView::punctuationKeys() const {
    Grid g{bounds()};
    std::vector<Key> out;
    g.centred(out, 0, letters("1234567890"));
    g.centred(out, 1, {"-", "/", ":", ";", "(", ")", "¥", "&", "@", "\""});
    // Two side keys of 1.5 units and five marks of 1.4 add up to exactly 10, so this row fills the
    // width without a stretching key. Changing one width means adjusting the others.
    const double mark = 7.0 / 5;  // five wide marks share what the two side keys leave
    g.spread(out, 2, {{"#+=", 1.5, KeyKind::Function, kWordSize},
                      {".", mark, KeyKind::Letter, kLetterSize},
                      {",", mark, KeyKind::Letter, kLetterSize},
                      {"?", mark, KeyKind::Letter, kLetterSize},
                      {"!", mark, KeyKind::Letter, kLetterSize},
                      {"'", mark, KeyKind::Letter, kLetterSize},
                      {"⌫", 1.5, KeyKind::Function, kSymbolSize}});
    g.spread(out, 3, {{"ABC", 1.5, KeyKind::Function, kWordSize}, {"空格", 0, KeyKind::Letter, kWordSize},
                      {returnKeyTitle(returnKeyType_), 2.5, KeyKind::Return, kWordSize}});
    return out;
}

// Twelve keys in three columns: the digits with their letters, 0 between a blank (the phone
// pad's "+*#") and delete. A pad has no return key.
std::vector<Key> KeyboardKeysView::padKeys() const {
    Grid g{bounds()};
    static const std::array<std::array<const char*, 2>, 9> kDigits = {{{"1", ""},
                                                                       {"2", "ABC"},
                                                                       {"3", "DEF"},
                                                                       {"4", "GHI"},
                                                                       {"5", "JKL"},
                                                                       {"6", "MNO"},
                                                                       {"7", "PQRS"},
                                                                       {"8", "TUV"},
                                                                       {"9", "WXYZ"}}};
    const double column = bounds().width() / 3;
    // Columns are a third of the width rather than grid units, while the row positions still come
    // from the grid.
    auto at = [&](int row, int col) { return Rect(col * column + kGap / 2, g.rowTop(row), column - kGap, g.keyHeight()); };
    std::vector<Key> out;
    // The index gives row and column by division and remainder: i = 5, the 6, lands in row 1,
    // column 2.
    for (int i = 0; i < 9; ++i)
        out.push_back({kDigits[size_t(i)][0], kDigits[size_t(i)][1], at(i / 3, i % 3), KeyKind::Letter, kDigitSize, true});
    if (keyboardType_ == KeyboardType::PhonePad)
        out.push_back({"+*#", "", at(3, 0), KeyKind::Function, kWordSize});
    else
        out.push_back({"", "", at(3, 0), KeyKind::Blank, kWordSize});
    // Added without a caption or the raised flag, unlike the digits above.
    out.push_back({"0", "", at(3, 1), KeyKind::Letter, kDigitSize});
    out.push_back({"⌫", "", at(3, 2), KeyKind::Function, kSymbolSize});
    return out;
}

void KeyboardKeysView::drawRect(GraphicsContext& c, Rect) {
    // Repaints the whole view whatever area was asked for; the background goes first so that the
    // keys lie on top.
    c.setFillColor(kBackground);
    c.fillRect(bounds());
    bool action = returnKeyType_ != ReturnKeyType::Default;
    for (const Key& key : keys()) drawKey(c, key, action);
}

}  // namespace ui
