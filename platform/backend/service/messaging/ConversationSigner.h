#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/Context.h"
#include "platform/foundation/Error.h"

namespace backend {

class Service;

// Signatures of messaging actions, made with the service's secret. The server-side function
// "conv_sign" hands them out to the signed-in user for his own client id only; the messaging
// area checks them when the service asks for signed conversations.
//
// conv_sign {"self_id", "convid"?, "targetIds"?, "action"?} → {"result": {"timestamp", "nonce",
// "signature"}}. The signed text is app id, self id, sorted target ids joined by ":", conversation
// id, timestamp, nonce and action, joined by ":"; the signature is its HMAC-SHA256 in hex.
class ConversationSigner {
public:
    static constexpr const char* kFunctionName = "conv_sign";
    // How far a signature's timestamp may lie from the service's clock.
    static constexpr int64_t kMaxSkewSeconds = 300;

    // Installs "conv_sign" on the service.
    static void install(Service& service);

    static std::string signatureOf(const std::string& secret, const std::string& appId, const std::string& selfId,
                                   const std::string& convId, std::vector<std::string> targetIds, int64_t timestamp,
                                   const std::string& nonce, const std::string& action);

    // Nothing when the service does not ask for signatures or `signature` ({"timestamp",
    // "nonce", "signature"}) signs exactly this action; else error 119.
    static fnd::MaybeError verify(Service& service, const std::string& selfId, const std::string& convId,
                                  const std::vector<std::string>& targetIds, const std::string& action,
                                  const Json& signature);

private:
    static Answer sign(Service& service, const Json& params, const Context& context);
};

}  // namespace backend
