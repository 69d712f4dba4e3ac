#pragma once

#include <string>

#include "platform/ui/image/Image.h"

namespace resgen {

// The committed SVG sources (tools/resgen/sources/svg), rendered with rsvg-convert. The
// renderer runs only here, in the generator: the application reads the PNG and JPEG files.
class VectorSource {
public:
    explicit VectorSource(std::string folder);

    // `name` ("icons/pencil") at `size` points and `scale`; null when the file or the
    // renderer is missing or fails (the reason goes to stderr).
    ui::ImagePtr render(const std::string& name, ui::Size size, double scale) const;

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace resgen
