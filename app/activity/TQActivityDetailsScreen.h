#pragma once

#include <memory>

#include "app/model/TQActivity.h"

// What the feed pages need of the activity page (scene "TQActivityDetailsViewController" of
// storyboard "TQActivityDetail"): the activity to show.
class TQActivityDetailsScreen {
public:
    static constexpr const char* kClassName = "TQActivityDetailsViewController";
    virtual ~TQActivityDetailsScreen() = default;
    virtual void setThisActivity(std::shared_ptr<TQActivity> activity) = 0;
};
