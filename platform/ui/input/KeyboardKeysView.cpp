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

constexpr double kGap = 6;        // between keys, and at the edges (half of it)
constexpr double kRowInset = 6;   // above and below the keys within a row
constexpr double kCorner = 5;

// One key: its cap, a one-point shadow under it and its centred label.
void drawKey(GraphicsContext& c, Rect r, const std::string& label, const Color& fill, const Color& ink, double size) {
    c.setFillColor(kKeyShadow);
    c.fillPath(BezierPath::roundedRect(Rect(r.x(), r.y() + 1, r.width(), r.height()), kCorner));
    c.setFillColor(fill);
    c.fillPath(BezierPath::roundedRect(r, kCorner));
    Font font = Font::systemFont(size);
    double lineHeight = font.lineHeight();
    Rect text(r.x(), r.y() + (r.height() - lineHeight) / 2, r.width(), lineHeight);
    c.drawText(label, text, font, ink, TextAlignment::Center, LineBreakMode::Clip, 1);
}

}  // namespace

void KeyboardKeysView::setReturnKeyType(ReturnKeyType type) {
    if (type == returnKeyType_) return;
    returnKeyType_ = type;
    setNeedsDisplay();
}

std::string KeyboardKeysView::returnKeyTitle(ReturnKeyType type) {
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

void KeyboardKeysView::drawRect(GraphicsContext& c, Rect) {
    Rect b = bounds();
    c.setFillColor(kBackground);
    c.fillRect(b);
    const double rowHeight = b.height() / 4;
    const double unit = b.width() / 10;  // a letter key and its gap
    const double keyHeight = rowHeight - 2 * kRowInset;
    auto rowTop = [&](int row) { return row * rowHeight + kRowInset; };

    static const std::array<std::string, 3> kRows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    for (int row = 0; row < 3; ++row) {
        const std::string& letters = kRows[row];
        double x0 = (b.width() - unit * double(letters.size())) / 2;
        for (size_t i = 0; i < letters.size(); ++i) {
            Rect key(x0 + double(i) * unit + kGap / 2, rowTop(row), unit - kGap, keyHeight);
            drawKey(c, key, std::string(1, letters[i]), kLetterKey, Color::black(), 20);
        }
    }
    // Shift and delete flank the third row.
    double sideWidth = unit * 1.5 - kGap;
    drawKey(c, Rect(kGap / 2, rowTop(2), sideWidth, keyHeight), "⇧", kFunctionKey, Color::black(), 18);
    drawKey(c, Rect(b.width() - kGap / 2 - sideWidth, rowTop(2), sideWidth, keyHeight), "⌫", kFunctionKey,
            Color::black(), 18);

    // The bottom row: numbers, the space bar and the return key.
    double numbersWidth = unit * 1.5 - kGap;
    double returnWidth = unit * 2.5 - kGap;
    double spaceX = kGap / 2 + numbersWidth + kGap;
    double returnX = b.width() - kGap / 2 - returnWidth;
    drawKey(c, Rect(kGap / 2, rowTop(3), numbersWidth, keyHeight), "123", kFunctionKey, Color::black(), 15);
    drawKey(c, Rect(spaceX, rowTop(3), returnX - kGap - spaceX, keyHeight), "空格", kLetterKey, Color::black(), 15);
    bool action = returnKeyType_ != ReturnKeyType::Default;
    drawKey(c, Rect(returnX, rowTop(3), returnWidth, keyHeight), returnKeyTitle(returnKeyType_),
            action ? kActionKey : kFunctionKey, action ? Color::whiteColor() : Color::black(), 15);
}

}  // namespace ui
