// resgen: draws the bundle pictures the application names and writes them into the bundle's
// image folder. Deterministic: the same sources always give the same files.
//
//   resgen [output folder] [cards.json]
// Defaults: <resources>/images and <resources>/seed/cards.json.
#include <iostream>

#include "platform/foundation/Paths.h"
#include "tools/resgen/BundleWriter.h"
#include "tools/resgen/CardArt.h"
#include "tools/resgen/CardCatalogue.h"
#include "tools/resgen/GuideArt.h"
#include "tools/resgen/HeadwearArt.h"
#include "tools/resgen/IconArt.h"
#include "tools/resgen/ThemeArt.h"

int main(int argc, char** argv) {
    std::string resources = fnd::paths::resourceDir();
    std::string folder = argc > 1 ? argv[1] : fnd::paths::join(resources, "images");
    std::string cardsFile = argc > 2 ? argv[2] : fnd::paths::join(resources, "seed/cards.json");

    auto cards = resgen::loadCards(cardsFile);
    if (cards.empty()) {
        std::cerr << "resgen: no cards in " << cardsFile << "\n";
        return 1;
    }
    if (auto error = fnd::paths::ensureDirectory(folder)) {
        std::cerr << "resgen: cannot make " << folder << ": " << error->localizedDescription() << "\n";
        return 1;
    }
    resgen::BundleWriter out(folder);
    resgen::makeCardArt(out, cards);
    resgen::makeThemeArt(out);
    resgen::makeHeadwearArt(out, cards);
    resgen::makeIconArt(out);
    resgen::makeGuideArt(out);
    std::cout << "resgen: " << out.files() << " files, " << out.bytes() << " bytes in " << folder << "\n";
    return out.failed() ? 1 : 0;
}
