#include "app/chat/notification/NotificationScene.h"

void registerNotificationScene() {}
