#include "app/viewmodel/TQNameCut.h"

#include <vector>

#include "platform/ui/text/TextLayout.h"

namespace tq {

std::string nameCutToWidth(const std::string& name, const ui::Font& font, double width) {
    if (ui::textSize(name, font).width <= width) return name;
    // Byte offsets where a character starts: the places the name may be cut.
    std::vector<size_t> starts;
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(name.size());
    if (starts.size() < 2) return name;
    auto cut = [&](size_t characters) { return name.substr(0, starts[characters]) + "…"; };
    size_t low = 1, high = starts.size() - 1;  // characters kept: at least one, fewer than all
    while (high - low > 1) {
        const size_t mid = (low + high) / 2;
        if (ui::textSize(cut(mid), font).width <= width) low = mid;
        else high = mid;
    }
    return cut(low);
}

}  // namespace tq
