#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace backend {

class Client;

// Parameters the operator sets on the service. A fetch stores them on the device; reads
// answer from the last successful fetch, also one of an earlier run. A failed fetch changes
// nothing.
class OnlineParameters {
public:
    using FetchCallback = std::function<void(fnd::Dictionary parameters, fnd::MaybeError error)>;

    static void fetchAllInBackground(FetchCallback callback, std::shared_ptr<Client> client = nullptr);
    static fnd::Value parameterForKey(const std::string& name, std::shared_ptr<Client> client = nullptr);
};

}  // namespace backend
