#pragma once

#include <string>

#include "platform/ui/image/Image.h"

namespace resgen {

// Writes generated pictures into the bundle's image folder under the names the code asks for,
// and keeps count of what it wrote.
class BundleWriter {
public:
    explicit BundleWriter(std::string folder);

    // "name@2x.png" for a name the code asks for without extension (the image must be at scale 2).
    bool writeRetinaPNG(const std::string& name, const ui::ImagePtr& image);
    // The file name exactly as given ("crown_01.png", "theme_dynamic_1.jpg").
    bool writePNG(const std::string& fileName, const ui::ImagePtr& image);
    bool writeJPEG(const std::string& fileName, const ui::ImagePtr& image, double quality);

    int files() const { return files_; }
    long long bytes() const { return bytes_; }
    bool failed() const { return failed_; }

private:
    bool write(const std::string& fileName, const std::optional<fnd::Data>& bytes);

    std::string folder_;
    int files_ = 0;
    long long bytes_ = 0;
    bool failed_ = false;
};

}  // namespace resgen
