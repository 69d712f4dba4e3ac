#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Value.h"

namespace backend {

class Client;

// Server-side functions by name. A name the service does not have fails with
// errc::kScriptFailed and a message naming the function.
class CloudFunction {
public:
    using Callback = std::function<void(fnd::Value result, fnd::MaybeError error)>;

    static Result<fnd::Value> call(const std::string& name, const fnd::Dictionary& parameters,
                                   std::shared_ptr<Client> client = nullptr);
    static void callInBackground(const std::string& name, const fnd::Dictionary& parameters, Callback callback,
                                 std::shared_ptr<Client> client = nullptr);
};

}  // namespace backend
