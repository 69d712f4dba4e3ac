/*
 * Encodes pictures and writes them into one folder, counting files and bytes. The public writers
 * all end in write(), where a null picture and a failed encoding both arrive as empty bytes. Each
 * failure prints a message, returns false and sets failed_, which is not reset, so a caller may
 * ask once after the last picture.
 */
#include "tools/resgen/BundleWriter.h"

#include <iostream>

#include "platform/foundation/Paths.h"

namespace resgen {

BundleWriter::BundleWriter(std::string folder) : folder_(std::move(folder)) {}

bool BundleWriter::writeRetinaPNG(const std::string& name, const ui::ImagePtr& image) {
    // A null image passes this test and is reported by write() instead.
    if (image && image->scale() != 2) {
        std::cerr << "resgen: " << name << " is not drawn at scale 2\n";
        failed_ = true;
        return false;
    }
    return writePNG(name + "@2x.png", image);
}

bool BundleWriter::writePNG(const std::string& fileName, const ui::ImagePtr& image) {
    return write(fileName, image ? image->pngData() : std::nullopt);
}

bool BundleWriter::writeJPEG(const std::string& fileName, const ui::ImagePtr& image, double quality) {
    return write(fileName, image ? image->jpegData(quality) : std::nullopt);
}

bool BundleWriter::write(const std::string& fileName, const std::optional<fnd::Data>& bytes) {
    if (!bytes) {
        std::cerr << "resgen: could not encode " << fileName << "\n";
        failed_ = true;
        return false;
    }
    if (auto error = fnd::paths::writeFileAtomically(fnd::paths::join(folder_, fileName), *bytes)) {
        std::cerr << "resgen: could not write " << fileName << ": " << error->localizedDescription() << "\n";
        failed_ = true;
        return false;
    }
    // Reached only after a successful write; a name written twice counts twice.
    ++files_;
    bytes_ += static_cast<long long>(bytes->size());
    return true;
}

}  // namespace resgen
