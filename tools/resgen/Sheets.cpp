/*
 * Lays pictures that are already on disk out as one labelled contact sheet and saves it as a PNG.
 * The sheet kind picks a builder that turns file names into a list of tiles, and one shared grid
 * routine draws that list in rows, with columns and cell size chosen for the kind. Nothing is kept
 * between calls, and the art has to be generated beforehand. A tile whose picture fails to load
 * still takes its place, so the rest of the sheet does not shift.
 */
#include "tools/resgen/Sheets.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"
#include "tools/resgen/HeadwearArt.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

struct Tile {
    std::string label;
    // May be null: the grid then draws the label alone, which shows which file is absent.
    ui::ImagePtr image;
};

// Loads a file of the folder at the scale its name gives ("@2x" or one pixel a point).
ui::ImagePtr load(const std::string& folder, const std::string& file) {
    auto bytes = fnd::paths::readFile(fnd::paths::join(folder, file));
    if (!bytes) return nullptr;
    // The dot in "@2x." ties the mark to the end of the name, right before the extension.
    return ui::Image::fromData(*bytes, file.find("@2x.") != std::string::npos ? 2 : 1);
}

// Tiles in rows of `columns`, each cell `cell` points with the label under the picture.
ui::ImagePtr grid(const std::vector<Tile>& tiles, int columns, ui::Size cell, const ui::Color& background,
                  const ui::Color& ink) {
    // Division rounded up, so a part-filled last row counts: 50 tiles in 5 columns give 54 / 5 =
    // 10 rows. No tiles give 0 rows and a sheet that is only padding.
    int rows = int((tiles.size() + columns - 1) / columns);
    const double labelHeight = 14, pad = 8;
    // One gap follows each cell and one more leads, so the edges match the spacing. For 50 tiles
    // of 187.5 by 82 in 5 columns: 5 * 195.5 + 8 = 985.5 wide and 10 * 104 + 8 = 1048 high.
    ui::Size size{columns * (cell.width + pad) + pad, rows * (cell.height + labelHeight + pad) + pad};
    return ui::Image::draw(size, 2, [&](ui::GraphicsContext& g) {
        g.setFillColor(background);
        g.fillPath(ui::BezierPath::rect(ui::Rect(0, 0, size.width, size.height)));
        for (size_t i = 0; i < tiles.size(); ++i) {
            double x = pad + double(i % columns) * (cell.width + pad);
            double y = pad + double(i / columns) * (cell.height + labelHeight + pad);
            if (const auto& image = tiles[i].image) {
                ui::Size s = image->size();
                // The smaller ratio keeps the whole picture inside the cell in proportion, and the
                // 1.0 stops small pictures being enlarged. A 750 by 328 theme in a 187.5 by 82
                // cell gets 0.25 and fills it exactly.
                double k = std::min({1.0, cell.width / s.width, cell.height / s.height});
                ui::Rect r(x + (cell.width - s.width * k) / 2, y + (cell.height - s.height * k) / 2, s.width * k,
                           s.height * k);
                g.drawImage(*image, r);
            }
            // The label box reaches half a gap past the cell on both sides, so long names get more
            // room while neighbouring boxes meet without overlapping.
            paint::centredText(g, tiles[i].label, ui::Rect(x - pad / 2, y + cell.height, cell.width + pad, labelHeight),
                               8, false, ink);
        }
    }, true);
}

// Faces first, then figures, both in catalogue order: n cards give 2n + 1 tiles.
std::vector<Tile> cardTiles(const std::string& folder, const std::vector<CardEntry>& cards) {
    std::vector<Tile> tiles;
    for (const auto& card : cards) {
        std::string n = std::to_string(card.cardNo);
        tiles.push_back({"card_" + n, load(folder, "card_" + n + "@2x.png")});
    }
    // Figure 0 has no face tile and is added by hand, since the loops only follow the catalogue's
    // numbers. The headwear sheet uses the same figure as its avatar.
    tiles.push_back({"card_figure_0", load(folder, "card_figure_0@2x.png")});
    for (const auto& card : cards) {
        std::string n = std::to_string(card.cardNo);
        tiles.push_back({"card_figure_" + n, load(folder, "card_figure_" + n + "@2x.png")});
    }
    return tiles;
}

// Icons have no naming mark of their own, so they are found by ruling out the other families; a
// new family of PNG files needs its prefix added here or it turns up among the icons.
bool isIcon(const std::string& file) {
    for (const char* prefix : {"card_", "theme_", "guide_", "sample_"})
        if (file.rfind(prefix, 0) == 0) return false;
    // Headwear frames are numbered plain files ("crown_01.png").
    auto dot = file.rfind('.');
    if (dot != std::string::npos && dot >= 3 && file[dot - 3] == '_' && std::isdigit(static_cast<unsigned char>(file[dot - 1])))
        return false;
    // At least one character must precede the extension; iconTiles relies on this when it cuts
    // four characters off for the label.
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0;
}

std::vector<Tile> iconTiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string file = entry.path().filename().string();
        if (isIcon(file)) files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    std::vector<Tile> tiles;
    for (const auto& file : files) tiles.push_back({file.substr(0, file.size() - 4), load(folder, file)});
    return tiles;
}

// Goes tag by tag, frame by frame. The sheet has kHeadwearFrames columns, so each row shows one
// headwear's whole sequence.
std::vector<Tile> headwearTiles(const std::string& folder, const std::vector<CardEntry>& cards) {
    std::vector<Tile> tiles;
    auto avatar = load(folder, "card_figure_0@2x.png");
    for (const auto& tag : headwearTags(cards)) {
        for (int frame = 1; frame <= kHeadwearFrames; ++frame) {
            char file[96];
            std::snprintf(file, sizeof file, "%s_%02d.png", tag.c_str(), frame);
            auto hat = load(folder, file);
            // The frame laid over an avatar: the headwear sits on the top of the head.
            auto worn = ui::Image::draw({kHeadwearSide, kHeadwearSide}, 2, [&](ui::GraphicsContext& g) {
                // Either layer may be missing: without the hat file the tile shows the bare
                // avatar.
                if (avatar) g.drawImage(*avatar, ui::Rect(15, 25, 70, 70));
                if (hat) g.drawImage(*hat, ui::Rect(0, 0, kHeadwearSide, kHeadwearSide));
            });
            tiles.push_back({file, worn});
        }
    }
    return tiles;
}

// `pattern` is a printf format that must take exactly one int. Numbers start at 1, so
// "sample_photo_%02d.jpg" begins with sample_photo_01.jpg.
std::vector<Tile> numberedTiles(const std::string& folder, const char* pattern, int count) {
    std::vector<Tile> tiles;
    for (int n = 1; n <= count; ++n) {
        char file[64];
        std::snprintf(file, sizeof file, pattern, n);
        tiles.push_back({file, load(folder, file)});
    }
    return tiles;
}

}  // namespace

// The counts 50 and 10 repeat kChannelThemes and kActivityThemes and have to change with them.
// Photos are looked up in photos/ beside the image folder, where the generator puts them.
bool writeSheet(const std::string& kind, const std::string& folder, const std::vector<CardEntry>& cards,
                const std::string& file) {
    ui::ImagePtr sheet;
    if (kind == "cards")
        sheet = grid(cardTiles(folder, cards), 9, {128, 141}, ui::Color::rgb(242, 242, 246), ui::Color::white(0.3));
    else if (kind == "icons")
        sheet = grid(iconTiles(folder), 10, {64, 64}, ui::Color::rgb(226, 228, 232), ui::Color::white(0.3));
    else if (kind == "headwear")
        sheet = grid(headwearTiles(folder, cards), kHeadwearFrames, {100, 100}, ui::Color::rgb(242, 242, 246),
                     ui::Color::white(0.3));
    else if (kind == "themes")
        sheet = grid(numberedTiles(folder, "theme_channel_%d.jpg", 50), 5, {187.5, 82}, ui::Color::whiteColor(),
                     ui::Color::white(0.3));
    else if (kind == "activity-themes")
        sheet = grid(numberedTiles(folder, "theme_dynamic_%d.jpg", 10), 5, {150, 267}, ui::Color::whiteColor(),
                     ui::Color::white(0.3));
    else if (kind == "photos")
        sheet = grid(numberedTiles(fnd::paths::join(folder, "../photos"), "sample_photo_%02d.jpg", 12), 4, {160, 160}, ui::Color::whiteColor(),
                     ui::Color::white(0.3));
    else {
        std::cerr << "resgen: unknown sheet " << kind << " (cards, icons, headwear, themes, activity-themes, photos)\n";
        // Returns before anything is written, so an existing output file is left as it was.
        return false;
    }
    if (!sheet || !sheet->writePNG(file)) {
        std::cerr << "resgen: could not write " << file << "\n";
        return false;
    }
    return true;
}

}  // namespace resgen
