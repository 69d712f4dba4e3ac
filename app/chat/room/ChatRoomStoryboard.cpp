#include "app/chat/room/ChatRoomStoryboard.h"

void registerChatRoomStoryboard() {}
