// resgen: draws the bundle pictures the application names and writes them into the bundle's
// image folder. Deterministic: the same sources always give the same files.
//
//   resgen [output folder] [cards.json]
//   resgen --sheet cards|icons|headwear|themes|activity-themes|photos FILE.png [image folder] [cards.json]
// Defaults: <resources>/images and <resources>/seed/cards.json; the sample photos go beside the
// image folder, in photos/. The vector sources are read
// from tools/resgen/sources/svg (rendered with rsvg-convert).
#include <iostream>
#include <string>

#include "platform/foundation/Paths.h"
#include "tools/resgen/BundleWriter.h"
#include "tools/resgen/CardArt.h"
#include "tools/resgen/CardCatalogue.h"
#include "tools/resgen/ChatKitArt.h"
#include "tools/resgen/VoiceRecordArt.h"
#include "tools/resgen/GuideArt.h"
#include "tools/resgen/HeadwearArt.h"
#include "tools/resgen/IconArt.h"
#include "tools/resgen/IconSetArt.h"
#include "tools/resgen/PhotoArt.h"
#include "tools/resgen/Sheets.h"
#include "tools/resgen/ThemeArt.h"
#include "tools/resgen/VectorSource.h"

int main(int argc, char** argv) {
    std::string resources = fnd::paths::resourceDir();
    bool sheet = argc > 1 && std::string(argv[1]) == "--sheet";
    int first = sheet ? 4 : 1;
    if (sheet && argc < 4) {
        std::cerr << "usage: resgen --sheet cards|icons|headwear|themes|activity-themes|photos FILE.png [image folder] [cards.json]\n";
        return 2;
    }
    std::string folder = argc > first ? argv[first] : fnd::paths::join(resources, "images");
    std::string cardsFile = argc > first + 1 ? argv[first + 1] : fnd::paths::join(resources, "seed/cards.json");

    auto cards = resgen::loadCards(cardsFile);
    if (cards.empty()) {
        std::cerr << "resgen: no cards in " << cardsFile << "\n";
        return 1;
    }
    if (sheet) return resgen::writeSheet(argv[2], folder, cards, argv[3]) ? 0 : 1;

    if (auto error = fnd::paths::ensureDirectory(folder)) {
        std::cerr << "resgen: cannot make " << folder << ": " << error->localizedDescription() << "\n";
        return 1;
    }
    resgen::VectorSource vectors(RESGEN_VECTOR_SOURCES);
    resgen::BundleWriter out(folder);
    resgen::makeCardArt(out, cards);
    resgen::makeThemeArt(out);
    resgen::makeHeadwearArt(out, cards);
    resgen::makeIconArt(out);
    resgen::makeIconSetArt(out, vectors);
    resgen::makeGuideArt(out);
    resgen::makeChatKitArt(out);
    resgen::makeVoiceRecordArt(out);
    std::cout << "resgen: " << out.files() << " files, " << out.bytes() << " bytes in " << folder << "\n";

    std::string photoFolder = fnd::paths::join(folder, "../photos");
    if (auto error = fnd::paths::ensureDirectory(photoFolder)) {
        std::cerr << "resgen: cannot make " << photoFolder << ": " << error->localizedDescription() << "\n";
        return 1;
    }
    resgen::BundleWriter photos(photoFolder);
    resgen::makePhotoArt(photos);
    std::cout << "resgen: " << photos.files() << " files, " << photos.bytes() << " bytes in " << photoFolder << "\n";
    return out.failed() || photos.failed() ? 1 : 0;
}
