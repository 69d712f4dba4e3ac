#pragma once

#include <vector>

#include "tools/resgen/BundleWriter.h"
#include "tools/resgen/CardCatalogue.h"

namespace resgen {

// Card figures "card_figure_<no>" (the round avatar of a shapeshifted user, 0 for a card the
// catalogue does not know) and card pictures "card_<no>" (the face of a drawn card): the card's
// character (CardFigures), in its category's colours, with name, number and level;
// and "card_back", the face-down card (also the app's logo).
void makeCardArt(BundleWriter& out, const std::vector<CardEntry>& cards);

// The card face alone, for the sheets.
ui::ImagePtr cardFace(const CardEntry& card);
ui::ImagePtr cardFigure(const CardEntry* card);
ui::ImagePtr cardBack();

constexpr double kFigureSide = 90;
constexpr double kCardPictureWidth = 128, kCardPictureHeight = 141;  // the card face's 256:282

}  // namespace resgen
