#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"

namespace apptest {

// A bundle for one test: the project's resources plus small PNGs under the given names, so
// that a test can tell which bundle image a model or view chose. The k-th name gets a
// picture k + 1 pixels wide. The resource folder is restored when this goes away.
class BundleImages {
public:
    BundleImages(const std::string& root, const std::vector<std::string>& names) : names_(names) {
        if (const char* old = std::getenv("APP_RESOURCE_DIR")) previous_ = old;
        std::string real = fnd::paths::resourceDir();
        dir_ = fnd::paths::join(root, "bundle");
        std::filesystem::create_directories(dir_ + "/images");
        for (const auto& entry : std::filesystem::directory_iterator(real)) {
            if (entry.path().filename() == "images") continue;
            std::error_code ec;
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(dir_) / entry.path().filename(), ec);
        }
        for (size_t i = 0; i < names_.size(); ++i) {
            // A name with its own extension ("theme_dynamic_1.jpg") is the file name as it is.
            const std::string& n = names_[i];
            bool hasExtension = n.size() > 4 && (n.ends_with(".jpg") || n.ends_with(".png"));
            ui::Image::filled(ui::Size{double(i + 1), 1}, 1, ui::Color::red())
                ->writePNG(dir_ + "/images/" + n + (hasExtension ? "" : ".png"));
        }
        ::setenv("APP_RESOURCE_DIR", dir_.c_str(), 1);
    }
    ~BundleImages() {
        if (previous_) ::setenv("APP_RESOURCE_DIR", previous_->c_str(), 1);
        else ::unsetenv("APP_RESOURCE_DIR");
    }
    BundleImages(const BundleImages&) = delete;
    BundleImages& operator=(const BundleImages&) = delete;

    const std::string& dir() const { return dir_; }

    // The bundle name whose picture this is (by its width); empty for no image or another one.
    std::string nameOf(const ui::ImagePtr& image) const {
        if (!image) return {};
        int width = image->pixelWidth();
        if (image->pixelHeight() != 1 || width < 1 || size_t(width) > names_.size()) return "?";
        return names_[size_t(width - 1)];
    }

private:
    std::vector<std::string> names_;
    std::string dir_;
    std::optional<std::string> previous_;
};

}  // namespace apptest
