#pragma once

#include <memory>

#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/TableViewCell.h"

// The first section's row while the user has created no channel: a button that starts the
// creation (the page showing the row gives it its action). 104 points high.
class TQChannelCreateTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kClassName = "TQChannelCreateTableViewCell";
    static constexpr double kRowHeight = 104;

    TQChannelCreateTableViewCell() : ui::TableViewCell(Style::Default, kClassName) {}

    static std::shared_ptr<TQChannelCreateTableViewCell> cellInit();
    static void registerNib();

    std::shared_ptr<ui::Button> createChannelButton() const { return createChannelButton_.lock(); }

private:
    std::weak_ptr<ui::Button> createChannelButton_;
};
