// Label measuring, random nicknames and the all-spaces test.
#include "app/service/TQShareFunction.h"

#include "app/service/TQShareParam.h"
#include "platform/foundation/Crypto.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/widgets/Label.h"

namespace {

// The empty list is ruled out first because its last index would be -1. A list of five words asks
// for an index from 0 to 4, and a failed draw gives nothing.
std::optional<std::string> randomWord(const std::optional<std::vector<std::string>>& list) {
    if (!list || list->empty()) return std::nullopt;
    auto index = fnd::crypto::randomInteger(0, static_cast<int64_t>(list->size()) - 1);
    if (!index) return std::nullopt;
    return (*list)[static_cast<size_t>(*index)];
}

}  // namespace

// Only the label's text and font enter the measurement; its other settings, such as its present
// frame, have no influence.
ui::Rect TQShareFunction::getLabelRectWith(const ui::Label& label, ui::Size maxSize) {
    return getLabelRectWith(label.text(), label.font(), maxSize);
}

ui::Rect TQShareFunction::getLabelRectWith(const std::string& text, const ui::Font& font, ui::Size maxSize) {
    ui::TextAttributes attributes;
    attributes.font = font;
    ui::ParagraphStyle paragraph;
    // Lines break between words, so the height found fits a label that wraps the same way within
    // maxSize.
    paragraph.lineBreakMode = ui::LineBreakMode::WordWrap;
    return ui::boundingRect(ui::AttributedString(text, attributes, paragraph), maxSize);
}

std::optional<std::string> TQShareFunction::randomName() {
    auto param = TQShareParam::shareInstance();
    auto first = randomWord(param->name1Arr());
    auto second = randomWord(param->name2Arr());
    auto third = randomWord(param->name3Arr());
    // One missing word drops the whole name, so a shortened nickname made of two words is never
    // returned.
    if (!first || !second || !third) return std::nullopt;
    return *first + *second + *third;
}

// A tab, a line break or a full-width space already makes the answer false.
bool TQShareFunction::isAllSpaceString(const std::optional<std::string>& text) {
    if (!text) return true;
    // In UTF-8 every byte of a character other than U+0020 differs from 0x20.
    for (char c : *text)
        if (c != ' ') return false;
    return true;
}
