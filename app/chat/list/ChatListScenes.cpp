#include "app/chat/list/ChatListScenes.h"

void registerChatListScenes() {}
