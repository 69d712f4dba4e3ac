#pragma once

#include "platform/backend/service/hooks/CountedFields.h"

namespace servercode {

// What the service counts for the app: a post's likes and comments, a channel's posts
// (RecordCounters).
class PostCounters final : public backend::CountedFields {
public:
    bool counts(const std::string& className) const override;
    void prepare(backend::SaveEvent& save) const override;
    fnd::MaybeError settle(backend::SaveEvent& save, backend::StoredRecord& saved) const override;
    fnd::MaybeError removed(const backend::DeleteEvent& deleted) const override;
};

}  // namespace servercode
