#pragma once

#include <string>

#include "platform/ui/text/Font.h"

namespace tq {

// A name quoted inside a text (a reply's "回复<name>："), where no label of its own cuts it:
// the whole name when it is at most `width` wide in `font`, else its longest start that fits
// with "…" after it (at least its first character), as a name label shows it.
std::string nameCutToWidth(const std::string& name, const ui::Font& font, double width);

}  // namespace tq
