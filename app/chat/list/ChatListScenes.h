#pragma once

// The chat tab's scenes of "Main": the conversation list and the interaction notification list.
void registerChatListScenes();
