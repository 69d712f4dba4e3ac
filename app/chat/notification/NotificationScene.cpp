#include "app/chat/notification/NotificationScene.h"

#include "app/chat/notification/TQMainNotificationViewController.h"
#include "platform/ui/controller/Storyboard.h"

void registerNotificationScene() {
    ui::Storyboard::define("Main")->addScene(TQMainNotificationViewController::kClassName,
                                             [] { return std::make_shared<TQMainNotificationViewController>(); });
}
