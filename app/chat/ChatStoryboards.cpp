/*
 * Registers the chat room, the conversation list and the notification scene, in that order.
 */
#include "app/chat/ChatStoryboards.h"

#include "app/chat/list/ChatListScenes.h"
#include "app/chat/notification/NotificationScene.h"
#include "app/chat/room/ChatRoomStoryboard.h"

void registerChatStoryboards() {
    registerChatRoomStoryboard();
    registerChatListScenes();
    registerNotificationScene();
}
