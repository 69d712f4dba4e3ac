/*
 * Runs the ownership, copy and share rules around a save or delete. beforeSave checks the changes
 * first and then rewrites them: a new record gets its maker's copies, an update loses any it sent.
 * For an update it also puts the length of the comments in save.kept, which afterSave needs to
 * work out how far the saver moved the list. Deletes are checked before and their shares dropped
 * after.
 */
#include "servercode/OwnedRecordHooks.h"

#include "servercode/ListShares.h"
#include "servercode/MakerCopies.h"
#include "servercode/RecordOwnership.h"

namespace servercode {

namespace {
constexpr const char* kCommentsBefore = "commentsBefore";
}  // namespace

fnd::MaybeError OwnedRecordHooks::beforeSave(backend::SaveEvent& save) const {
    auto& scope = save.scope;
    const std::string& userId = scope.context.userId;
    if (!save.before) {
        // The rules judge what the client sent; then its copies of the maker are taken from his
        // records, not from the client.
        if (auto e = ownership::checkNewRecord(save.className, save.changes, userId)) return e;
        if (!makercopies::copiesMaker(save.className)) return std::nullopt;
        // One database serves both as the store of files and as the source of the parameters.
        const makercopies::Sources sources{&scope.db, scope.filesBaseUrl, times_->textAt(scope.now), &scope.db};
        makercopies::fill(save.className, save.changes, userId, scope.records, sources);
        return makercopies::fillReplyName(save.className, save.changes, scope.records, sources);
    }
    if (auto e = ownership::checkUpdate(*save.before, save.changes, userId, scope.records)) return e;
    makercopies::keep(save.className, save.changes);
    // The saver's part of the post's lists.
    save.kept[kCommentsBefore] = listshares::entriesBefore(*save.before);
    return std::nullopt;
}

fnd::MaybeError OwnedRecordHooks::afterSave(backend::SaveEvent& save, const backend::StoredRecord& saved) const {
    auto before = save.kept.find(kCommentsBefore);
    // beforeSave leaves this key on updates alone, so a newly created record moves no share. For a
    // class without comments the key holds -1, which settle ignores.
    if (before == save.kept.end()) return std::nullopt;
    return listshares::settle(save.scope.db, saved, save.scope.context.userId, before->get<int64_t>(),
                              save.scope.limits.maxUserCommentsPerPost);
}

fnd::MaybeError OwnedRecordHooks::beforeDelete(const backend::DeleteEvent& deleted) const {
    return ownership::checkDelete(deleted.record, deleted.scope.context.userId);
}

fnd::MaybeError OwnedRecordHooks::afterDelete(const backend::DeleteEvent& deleted) const {
    return listshares::forget(deleted.scope.db, deleted.record);
}

}  // namespace servercode
