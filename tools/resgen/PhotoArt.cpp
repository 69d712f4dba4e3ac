/*
 * Paints the numbered sample photos one by one and writes each as a JPEG into the bundle. Two
 * tables drive the loop: the shape repeats every three photos, while the subject is looked up by
 * number.
 */
#include "tools/resgen/PhotoArt.h"

#include <cstdio>

#include "platform/ui/image/Image.h"
#include "tools/resgen/SceneArt.h"

namespace resgen {

void makePhotoArt(BundleWriter& out) {
    // Shapes in turn: 4:3 landscape, 3:4 portrait, square.
    const ui::Size shapes[] = {{1024, 768}, {768, 1024}, {900, 900}};
    // Subjects: -1 blossoms, -2 a lake, else a scene variant (kind = variant % kSceneKinds).
    const int subjects[kSamplePhotos] = {-1, 32, 61, -2, 43, 99, 75, -1, 50, 27, 64, -2};
    for (int n = 1; n <= kSamplePhotos; ++n) {
        ui::Size size = shapes[(n - 1) % 3];
        // Blossoms and lakes are seeded with the photo number, so photos 1 and 8 differ, but
        // moving them changes their look.
        int subject = subjects[n - 1];
        auto photo = ui::Image::draw(size, 1, [&](ui::GraphicsContext& g) {
            if (subject == -1) paintBlossoms(g, size.width, size.height, uint32_t(n));
            else if (subject == -2) paintLake(g, size.width, size.height, uint32_t(n));
            else paintScene(g, size.width, size.height, uint32_t(subject));
        }, true);
        char name[32];
        std::snprintf(name, sizeof name, "sample_photo_%02d.jpg", n);
        out.writeJPEG(name, photo, 0.82);
    }
}

}  // namespace resgen
