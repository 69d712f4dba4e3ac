#pragma once

#include <memory>
#include <optional>

#include "platform/backend/sdk/BackendQuery.h"
#include "platform/foundation/Value.h"

namespace backend {

// Sends a push to every installation an installation query matches. The payload keys
// "alert", "badge" ("Increment" raises the badge by one), "sound" and any custom keys travel
// as they are; the service logs each push as one "_Notification" row.
class PushSender {
public:
    explicit PushSender(std::shared_ptr<Client> client = nullptr);

    void setQuery(BackendQuery query) { query_ = std::move(query); }
    void setData(fnd::Dictionary data) { data_ = std::move(data); }
    void setProductionMode(bool production) { production_ = production; }
    bool productionMode() const { return production_; }

    void sendPushInBackground(BoolCallback callback = {});
    static void sendPushDataToQueryInBackground(const BackendQuery& query, const fnd::Dictionary& data,
                                                BoolCallback callback = {});

private:
    std::shared_ptr<Client> client_;
    std::optional<BackendQuery> query_;
    fnd::Dictionary data_;
    bool production_ = true;
};

}  // namespace backend
