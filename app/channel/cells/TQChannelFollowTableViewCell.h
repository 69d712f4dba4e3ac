#pragma once

#include <memory>

#include "platform/ui/scroll/TableViewCell.h"

// The second section's row while the user follows no channel of someone else. 44 points high.
class TQChannelFollowTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kClassName = "TQChannelFollowTableViewCell";
    static constexpr double kRowHeight = 44;

    TQChannelFollowTableViewCell() : ui::TableViewCell(Style::Default, kClassName) {}

    static std::shared_ptr<TQChannelFollowTableViewCell> cellInit();
    static void registerNib();
};
