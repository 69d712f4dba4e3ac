#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view/View.h"

namespace tq::entry {

// Checks a typed nickname before it is used: not blank, and held by nobody. The progress and
// every refusal ("请输入昵称", "昵称已被占用", or the backend's error) show on `root`, a
// refusal under `below` when given (where it covers none of the form); `onFree` runs only for
// a free name, and not at all once `root` is gone. A query that failed checked nothing, so it
// refuses too.
void checkNicknameFree(const std::shared_ptr<ui::View>& root, const std::string& nickname,
                       std::function<void()> onFree, std::shared_ptr<ui::View> below = nullptr);

}  // namespace tq::entry
