#pragma once

namespace ui {

// Views (and cells) that finish their set-up once a nib has built and connected them.
class NibAwakable {
public:
    virtual ~NibAwakable() = default;
    virtual void awakeFromNib() {}
};

}  // namespace ui
