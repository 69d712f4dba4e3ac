#pragma once

#include <cstdint>

// What a bubble draws.
enum XHMessageMediaType : int64_t {
    XHMessageMediaTypeText = 0,
    XHMessageMediaTypePhoto = 1,
    XHMessageMediaTypeVideo = 2,
    XHMessageMediaTypeVoice = 3,
    XHMessageMediaTypeEmotion = 4,
    XHMessageMediaTypeLocalPosition = 5,
};

// Side of the bubble: own messages on the right, received ones on the left.
enum XHBubbleMessageType : int64_t {
    XHBubbleMessageTypeSending = 0,
    XHBubbleMessageTypeReceiving = 1,
};

// How far sending has come; received messages are delivered.
enum XHMessageSendStatus : int64_t {
    XHMessageSendStatusSending = 0,
    XHMessageSendStatusSent = 1,
    XHMessageSendStatusDelivered = 2,
    XHMessageSendStatusFailed = 3,
};
