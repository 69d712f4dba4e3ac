/*
 * Shows a list of names kept in the user defaults and lets rows be deleted from it. viewDidLoad
 * copies the stored array into blacklistArr_, and the table is answered from that copy. A deletion
 * changes the copy first, then writes it back whole and reloads the table, so the three stay in
 * step.
 */
#include "app/settings/TQSettingBlacklistViewController.h"

#include "platform/foundation/UserDefaults.h"

void TQSettingBlacklistViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    setTitle("黑名单");
    auto table = std::make_shared<ui::TableView>(ui::Rect(0, 64, root->bounds().width(), root->bounds().height() - 64));
    table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    table->setRowHeight(48);
    root->addSubview(table);
    blacklistTableView_ = table;
}

// A missing key or a value that is not an array leaves the list empty. Entries that are not
// strings are skipped, and since a deletion writes back this copy, they leave the store with the
// next one.
void TQSettingBlacklistViewController::viewDidLoad() {
    blacklistArr_.clear();
    const fnd::Value stored = fnd::UserDefaults::standard()->object(kBlacklistKey);
    if (stored.isArray())
        for (const auto& name : stored.asArray())
            if (name.isString()) blacklistArr_.push_back(name.asString());
    auto self = std::static_pointer_cast<TQSettingBlacklistViewController>(shared_from_this());
    auto table = blacklistTableView();
    table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
}

long TQSettingBlacklistViewController::numberOfRowsInSection(ui::TableView&, long) {
    return static_cast<long>(blacklistArr_.size());
}

std::shared_ptr<ui::TableViewCell> TQSettingBlacklistViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                          ui::IndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCellIdentifier);
    // The row needs no check here as long as the table asks within the count numberOfRowsInSection
    // gave, so each change to the array needs a reload.
    cell->setText(blacklistArr_[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void TQSettingBlacklistViewController::commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style,
                                                          ui::IndexPath indexPath) {
    if (style != ui::TableViewCellEditingStyle::Delete) return;
    auto row = static_cast<size_t>(indexPath.row);
    // The cast makes a negative row huge (-1 becomes the largest size_t), so this one test refuses
    // both ends, and any row of an empty list.
    if (row >= blacklistArr_.size()) return;
    blacklistArr_.erase(blacklistArr_.begin() + static_cast<long>(row));
    fnd::Array stored;
    // Rebuilt from the shortened copy: deleting row 1 of {a, b, c} stores {a, c}.
    for (const auto& name : blacklistArr_) stored.emplace_back(name);
    auto defaults = fnd::UserDefaults::standard();
    defaults->set(kBlacklistKey, fnd::Value(std::move(stored)));
    defaults->synchronize();
    table.reloadData();
}
