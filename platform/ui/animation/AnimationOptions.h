#pragma once

#include <cstdint>

namespace ui {

// Block animation options, bit-compatible with the platform's values so a keyboard
// notification's curve number shifted left by 16 can be passed straight through.
using AnimationOptions = uint32_t;

enum class AnimationCurve : uint32_t { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3, Keyboard = 7 };

constexpr AnimationOptions AnimationOptionNone = 0;
constexpr AnimationOptions AnimationOptionLayoutSubviews = 1u << 0;
constexpr AnimationOptions AnimationOptionAllowUserInteraction = 1u << 1;
constexpr AnimationOptions AnimationOptionBeginFromCurrentState = 1u << 2;
constexpr AnimationOptions AnimationOptionRepeat = 1u << 3;
constexpr AnimationOptions AnimationOptionAutoreverse = 1u << 4;
constexpr AnimationOptions AnimationOptionCurveEaseInOut = 0u << 16;
constexpr AnimationOptions AnimationOptionCurveEaseIn = 1u << 16;
constexpr AnimationOptions AnimationOptionCurveEaseOut = 2u << 16;
constexpr AnimationOptions AnimationOptionCurveLinear = 3u << 16;
constexpr AnimationOptions AnimationOptionTransitionNone = 0u << 20;
constexpr AnimationOptions AnimationOptionTransitionFlipFromLeft = 1u << 20;
constexpr AnimationOptions AnimationOptionTransitionFlipFromRight = 2u << 20;
constexpr AnimationOptions AnimationOptionTransitionCrossDissolve = 5u << 20;

constexpr AnimationOptions animationOptionsForCurve(AnimationCurve c) { return static_cast<uint32_t>(c) << 16; }
constexpr AnimationCurve curveOf(AnimationOptions o) { return static_cast<AnimationCurve>((o >> 16) & 0xF); }
constexpr uint32_t transitionOf(AnimationOptions o) { return (o >> 20) & 0xF; }

// Progress 0…1 through the curve at time fraction t (0…1).
double evaluateCurve(AnimationCurve curve, double t);

}  // namespace ui
