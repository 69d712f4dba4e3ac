#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

// What each card's character is made of, so that it shows the card's name: emoji from the
// colour font for the creatures and figures it has (recoloured where the name asks, as the
// white fox or the red horse), and shapes of our own for what it lacks or draws unfit for the
// card (nine tails, banner flags, a golden headband and staff, wind-and-fire wheels, a gold
// ingot, a standing donkey, a red panda's face).
namespace resgen::figures {

// How a sticker's colours are changed.
enum class Tint { None, Snow, Ink, Crimson, Koi, Jade, Umber, Gold };

// One emoji placed in the figure: centre and size in parts of the figure's side.
struct Sticker {
    std::string emoji;
    double x = 0.5, y = 0.5, size = 0.7;
    double turn = 0;  // radians
    bool mirrored = false;
    Tint tint = Tint::None;
};

// A layer is a sticker or a shape drawn on a square of side `side`.
struct Layer {
    std::optional<Sticker> sticker;
    std::function<void(ui::GraphicsContext&, double side)> shape;
};

// The layers of a card's character by the card's name, back to front; the unknown card's
// (a question) for a name without a character.
const std::vector<Layer>& recipe(const std::string& cardName);
// Whether the card named so has a character of its own.
bool hasOwnRecipe(const std::string& cardName);

// Every emoji the recipes use, for checking that the font draws each one.
std::vector<std::string> emojiUsed();

// The character on a clear square of `side` points at `scale`.
ui::ImagePtr character(const std::string& cardName, double side, double scale);

// A sticker's emoji, recoloured by its tint, at about `pixels` high; null if the font drew nothing.
ui::ImagePtr stickerPicture(const Sticker& sticker, double pixels);

}  // namespace resgen::figures
