#include "app/shell/TQErrorText.h"
#include "app/entry/TQNicknameCheck.h"

#include "app/service/TQNetworkAction.h"
#include "app/service/TQShareFunction.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/kinds/hud/ProgressHud.h"

namespace tq::entry {

void checkNicknameFree(const std::shared_ptr<ui::View>& root, const std::string& nickname,
                       std::function<void()> onFree) {
    kinds::ProgressHud::show(root, true);
    if (TQShareFunction::isAllSpaceString(nickname)) {
        kinds::ProgressHud::hide(root, true);
        TQShareFunction::showHUDText("请输入昵称", root);
        return;
    }
    std::weak_ptr<ui::View> weakRoot = root;
    auto action = std::make_shared<TQNetworkAction>();
    action->isNicknameHasUsed(nickname, [weakRoot, action, onFree = std::move(onFree)](
                                            std::shared_ptr<backend::BackendUser> user, fnd::MaybeError error) {
        auto root = weakRoot.lock();
        if (!root) return;
        kinds::ProgressHud::hide(root, true);
        if (user) {
            TQShareFunction::showHUDText("昵称已被占用", root);
            return;
        }
        // Nobody found answers "not found"; any other failure leaves the name unchecked.
        if (error && error->code != backend::errc::kObjectNotFound) {
            TQShareFunction::showHUDText(tq::errorText(*error), root);
            return;
        }
        onFree();
    });
}

}  // namespace tq::entry
