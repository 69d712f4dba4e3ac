#pragma once

#include <string>

#include "platform/ui/scroll/TableViewCell.h"

// A table cell whose standard image, text and detail parts are empty and hidden.
class XHBaseTableViewCell : public ui::TableViewCell {
public:
    explicit XHBaseTableViewCell(std::string reuseIdentifier) : ui::TableViewCell(Style::Default, std::move(reuseIdentifier)) {
        setText("");
        setDetailText("");
        setImage(nullptr);
        setStandardPartsHidden(true);
    }
};
