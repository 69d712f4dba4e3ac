#pragma once

#include <memory>

#include "app/chatkit/XHBaseViewController.h"
#include "app/chatkit/XHMessage.h"
#include "platform/media/map/MapView.h"

// A location message on the map: a pin "消息的位置" with the place text, 150 m around it.
class XHDisplayLocationViewController : public XHBaseViewController, public media::MapViewDelegate {
public:
    static constexpr const char* kClassName = "XHDisplayLocationViewController";
    static constexpr const char* kAnnotationTitle = "消息的位置";
    std::string className() const override { return kClassName; }

    ~XHDisplayLocationViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const XHMessagePtr& message() const { return message_; }
    void setMessage(XHMessagePtr message) { message_ = std::move(message); }
    // Made on first use with the view's frame.
    std::shared_ptr<media::MapView> mapView();

    void loadLocations();

private:
    XHMessagePtr message_;
    std::shared_ptr<media::MapView> mapView_;
    bool locationsLoaded_ = false;
};
