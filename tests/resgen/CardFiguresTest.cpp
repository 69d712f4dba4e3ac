// Card characters are composed from the colour emoji font: a sticker the installed font cannot
// draw would leave a box, a blank or two half pictures where the card's creature should be,
// and a card the recipes do not know would show the unknown card's question.
#include <string>

#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/Font.h"
#include "tests/support/TestEnvironment.h"
#include "tools/resgen/CardCatalogue.h"
#include "tools/resgen/CardFigures.h"
#include "tools/resgen/EmojiArt.h"

namespace {

class CardFiguresTest : public testenv::Test {};

ui::ImagePtr drawnIn(const std::string& text, const ui::Color& color) {
    return ui::Image::draw({96, 96}, 1, [&](ui::GraphicsContext& g) {
        g.drawText(text, ui::Rect(0, 16, 96, 80), ui::Font::systemFont(48), color, ui::TextAlignment::Center,
                   ui::LineBreakMode::Clip, 1);
    });
}

// Pixels that differ when the same text is drawn in two colours.
int pixelsFollowingTheTextColour(const std::string& text) {
    auto black = drawnIn(text, ui::Color::black()), red = drawnIn(text, ui::Color::red());
    int differ = 0;
    for (int y = 0; y < black->pixelHeight(); ++y)
        for (int x = 0; x < black->pixelWidth(); ++x) {
            ui::Color a = black->colorAt(x, y), b = red->colorAt(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.a - b.a) > 0.1) ++differ;
        }
    return differ;
}

TEST_F(CardFiguresTest, EveryStickerIsOneColourGlyphOfTheFont) {
    // The check itself: plain text follows its colour, a colour glyph does not.
    ASSERT_GT(pixelsFollowingTheTextColour("狐"), 50);
    auto used = resgen::figures::emojiUsed();
    ASSERT_FALSE(used.empty());
    for (const auto& emoji : used) {
        EXPECT_EQ(pixelsFollowingTheTextColour(emoji), 0) << emoji << " is not drawn by the colour font";
        auto glyph = resgen::emoji::glyph(emoji, 64);
        ASSERT_TRUE(glyph) << emoji << " draws nothing";
        // One picture, no wider than one glyph's advance (about 1.1 times the height asked for);
        // a sequence the font does not join falls apart into pictures side by side.
        EXPECT_GT(glyph->pixelHeight(), 64 * 0.4) << emoji;
        EXPECT_LT(glyph->pixelWidth(), 64 * 1.4) << emoji << " is more than one picture";
    }
}

TEST_F(CardFiguresTest, EverySeededCardHasACharacterOfItsOwn) {
    auto cards = resgen::loadCards(fnd::paths::resource("seed/cards.json"));
    ASSERT_FALSE(cards.empty());
    for (const auto& card : cards) EXPECT_TRUE(resgen::figures::hasOwnRecipe(card.cardName)) << card.cardName;
    // A name outside the catalogue gets the unknown card's character, which still draws.
    EXPECT_FALSE(resgen::figures::hasOwnRecipe("不存在的卡"));
    EXPECT_FALSE(resgen::figures::recipe("不存在的卡").empty());
    EXPECT_TRUE(resgen::figures::character("不存在的卡", 40, 2));
}

}  // namespace
