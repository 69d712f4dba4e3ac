/*
 * Checks a nickname in two stages: a local test for blank input, then a backend lookup whose reply
 * leads either to a toast or to onFree. The progress shows from the start, and each stage hides it
 * before its own toast.
 */
#include "app/shell/TQErrorText.h"
#include "app/entry/TQNicknameCheck.h"

#include "app/service/TQNetworkAction.h"
#include "app/entry/TQEntryStyle.h"
#include "app/service/TQShareFunction.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/kinds/hud/ProgressHud.h"

namespace tq::entry {

void checkNicknameFree(const std::shared_ptr<ui::View>& root, const std::string& nickname,
                       std::function<void()> onFree, std::shared_ptr<ui::View> below) {
    kinds::ProgressHud::show(root, true);
    if (TQShareFunction::isAllSpaceString(nickname)) {
        kinds::ProgressHud::hide(root, true);
        tq::entry::showToastBelow("请输入昵称", root, below);
        return;
    }
    std::weak_ptr<ui::View> weakRoot = root, weakBelow = below;
    auto action = std::make_shared<TQNetworkAction>();
    // The callback captures action as well, so the request object lives for as long as its
    // callback is kept.
    action->isNicknameHasUsed(nickname, [weakRoot, weakBelow, action, onFree = std::move(onFree)](
                                            std::shared_ptr<backend::BackendUser> user, fnd::MaybeError error) {
        auto root = weakRoot.lock();
        if (!root) return;
        kinds::ProgressHud::hide(root, true);
        if (user) {
            tq::entry::showToastBelow("昵称已被占用", root, weakBelow.lock());
            return;
        }
        // Nobody found answers "not found"; any other failure leaves the name unchecked.
        if (error && error->code != backend::errc::kObjectNotFound) {
            tq::entry::showToastBelow(tq::errorText(*error), root, weakBelow.lock());
            return;
        }
        // Reached only without a user, and with either no error or kObjectNotFound.
        onFree();
    });
}

}  // namespace tq::entry
