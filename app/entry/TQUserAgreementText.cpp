/*
 * Finds the bundled agreement, reads it whole and copies its bytes unchanged, without checking or
 * converting the encoding.
 */
#include "app/entry/TQUserAgreementText.h"

#include "platform/foundation/Paths.h"

std::string TQUserAgreementText() {
    std::string path = fnd::paths::resource("UserAgreement.txt");
    if (path.empty()) return {};
    auto bytes = fnd::paths::readFile(path);
    if (!bytes) return {};
    return std::string(bytes->begin(), bytes->end());
}
