/*
 * Hands a signed-in user a keyed signature for a conversation action and later checks that such a
 * signature fits the action attempted. sign() and verify() both build it through signatureOf(), so
 * any change to the signed text affects both and invalidates signatures already handed out.
 * Nothing is stored in between: the timestamp and nonce travel with the signature, and verify()
 * recomputes the rest from the action itself.
 */
#include "platform/backend/service/messaging/ConversationSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cmath>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/Service.h"

namespace backend {

namespace {

// A missing parameter and one of another type both read as empty, so they are signed as an empty
// part.
std::string stringParam(const Json& params, const char* key) {
    auto it = params.find(key);
    return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Target ids as strings; nothing when the list holds anything else.
std::optional<std::vector<std::string>> idList(const Json& params, const char* key) {
    std::vector<std::string> ids;
    auto it = params.find(key);
    // Missing and null both mean no targets, which is not an error.
    if (it == params.end() || it->is_null()) return ids;
    if (!it->is_array()) return std::nullopt;
    for (const auto& id : *it) {
        // One bad entry refuses the list; skipping it would sign other targets than those asked
        // for.
        if (!id.is_string()) return std::nullopt;
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

fnd::Error refused(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

}  // namespace

// Returns lowercase hex of an HMAC-SHA256, 64 characters. For app "A", user "u", targets "c" and
// "b", conversation "k", time 100, nonce "n" and action "add", the signed text is
// "A:u:b:c:k:100:n:add". Without targets their place stays, as two colons in a row.
std::string ConversationSigner::signatureOf(const std::string& secret, const std::string& appId,
                                            const std::string& selfId, const std::string& convId,
                                            std::vector<std::string> targetIds, int64_t timestamp,
                                            const std::string& nonce, const std::string& action) {
    // Makes the order of the targets irrelevant, so signer and verifier may list them differently.
    // The list is a copy, so the caller's is not reordered.
    std::sort(targetIds.begin(), targetIds.end());
    std::string targets;
    for (size_t i = 0; i < targetIds.size(); ++i) targets += (i ? ":" : "") + targetIds[i];
    std::string text = appId + ":" + selfId + ":" + targets + ":" + convId + ":" + std::to_string(timestamp) + ":" +
                       nonce + ":" + action;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xa7 becomes "a7".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xf]);
    }
    return hex;
}

void ConversationSigner::install(Service& service) {
    Service* target = &service;  // the service owns its functions, so it outlives them
    service.installFunction(kFunctionName,
                            [target](const Json& params, const Context& context) { return sign(*target, params, context); });
}

Answer ConversationSigner::sign(Service& service, const Json& params, const Context& context) {
    const std::string& secret = service.config().messagingSignSecret;
    if (secret.empty()) return Answer::failure(errc::kScriptFailed, "conv_sign: no signing secret is configured");
    // Must come before the self_id comparison: a missing self_id reads as empty and would equal an
    // empty user id.
    if (context.userId.empty()) return Answer::failure(errc::kSessionMissing, "sign in before asking for a signature");
    std::string selfId = stringParam(params, "self_id");
    // A signature lets its holder act as self_id: only that user gets one.
    if (selfId != context.userId) return Answer::failure(errc::kOperationForbidden, "conv_sign signs for the signed-in user only");
    auto targets = idList(params, "targetIds");
    if (!targets) return Answer::failure(errc::kInvalidJson, "targetIds are a list of ids");
    // Whole seconds, because the signed text and the answer must carry the identical number: 100.9
    // becomes 100 in both.
    int64_t timestamp = static_cast<int64_t>(std::floor(service.now()));
    std::string nonce = random::token(8);
    std::string signature = signatureOf(secret, service.config().appId, selfId, stringParam(params, "convid"), *targets,
                                        timestamp, nonce, stringParam(params, "action"));
    return Answer::success(Json{{"result", {{"timestamp", timestamp}, {"nonce", nonce}, {"signature", signature}}}});
}

fnd::MaybeError ConversationSigner::verify(Service& service, const std::string& selfId, const std::string& convId,
                                           const std::vector<std::string>& targetIds, const std::string& action,
                                           const Json& signature) {
    const auto& config = service.config();
    // With signing switched off, whatever was sent as a signature is ignored, even a malformed
    // one.
    if (!config.signedConversations) return std::nullopt;
    // Signing switched on without a secret refuses every action instead of letting it pass
    // unsigned.
    if (config.messagingSignSecret.empty()) return refused("signed conversations need a signing secret");
    // Presence is tested before each access, since [] on a const Json must not be used with an
    // absent key, and the types are settled here so that the reads below cannot throw.
    if (!signature.is_object() || !signature.contains("timestamp") || !signature["timestamp"].is_number_integer() ||
        !signature.contains("nonce") || !signature["nonce"].is_string() || !signature.contains("signature") ||
        !signature["signature"].is_string())
        return refused("this action needs a signature");
    int64_t timestamp = signature["timestamp"].get<int64_t>();
    // Counts in both directions, so a timestamp too far ahead is refused like one too old. A
    // difference of exactly kMaxSkewSeconds still passes.
    double skew = std::fabs(service.now() - static_cast<double>(timestamp));
    if (skew > kMaxSkewSeconds) return refused("the signature has expired");
    // Only the timestamp and nonce come from the signature. User, conversation, targets and action
    // are those of the attempt, so a signature made for another action yields a different digest.
    std::string expected = signatureOf(config.messagingSignSecret, config.appId, selfId, convId, targetIds, timestamp,
                                       signature["nonce"].get<std::string>(), action);
    const auto& given = signature["signature"].get_ref<const std::string&>();
    // The lengths are compared first because CRYPTO_memcmp reads expected.size() bytes from both
    // sides. Its running time does not depend on where they differ, unlike that of an ordinary
    // comparison.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
        return refused("the signature does not match");
    return std::nullopt;
}

}  // namespace backend
