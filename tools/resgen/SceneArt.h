#pragma once

#include <cstdint>

#include "platform/ui/graphics/GraphicsContext.h"

namespace resgen {

// Procedural scenes for theme pictures and sample photos: landscapes, seas, skies, city
// lights and textures. `variant` picks the kind of scene and its look; the same variant and
// size always paint the same picture.
void paintScene(ui::GraphicsContext& g, double width, double height, uint32_t variant);

constexpr uint32_t kSceneKinds = 10;

// Close subjects for photos: blossoms in front of a blurred garden, and mountains mirrored in
// a lake.
void paintBlossoms(ui::GraphicsContext& g, double width, double height, uint32_t seed);
void paintLake(ui::GraphicsContext& g, double width, double height, uint32_t seed);

}  // namespace resgen
