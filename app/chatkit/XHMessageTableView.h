#pragma once

#include "platform/ui/scroll/TableView.h"

// The message table: a plain table, the concrete type the keyboard tracking is applied to.
class XHMessageTableView : public ui::TableView {
public:
    using ui::TableView::TableView;
};
