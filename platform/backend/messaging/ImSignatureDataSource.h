#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImSignature.h"

namespace backend {

// Where a messaging client takes the signatures of its actions from, when one is installed.
// Actions: "open" (no conversation, no targets) and "start" (the member ids of a new
// conversation). Asked on the main thread, blocking; nothing means "no signature", and the
// action goes out unsigned (a service that asks for signatures then refuses it).
class ImSignatureDataSource {
public:
    virtual ~ImSignatureDataSource() = default;
    virtual std::optional<ImSignature> signatureWithClientId(const std::string& clientId,
                                                             const std::optional<std::string>& conversationId,
                                                             const std::vector<std::string>& targetIds,
                                                             const std::string& action) = 0;
};

}  // namespace backend
