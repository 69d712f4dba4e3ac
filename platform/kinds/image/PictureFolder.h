#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace kinds {

// Downloaded pictures on disk, one file per URL holding its bytes as they came: under the root,
// 256 bucket folders "00" … "FF" keep each folder small; a URL's file is <root>/<first two
// characters of N>/N, N the upper-case MD5 text of the URL (up to a zero byte). A file's
// modification date is its last use: every read and write through here sets it to now, so that
// trimming keeps the pictures used last. The buckets are made on first use and again after the
// folder is removed. Safe from any thread; two objects on one root share its files.
class PictureFolder {
public:
    explicit PictureFolder(std::string root);

    const std::string& root() const { return root_; }
    // N for the text; nothing for an empty one.
    static std::optional<std::string> nameOf(const std::string& text);
    // The URL's file (the buckets made first); empty for an empty URL.
    std::string pathFor(const std::string& url);

    // Its bytes, its date set to now; nothing when there is no such file.
    std::optional<fnd::Data> read(const std::string& url);
    // Written whole or not at all (a reader never sees half a picture); false when it could not be.
    bool write(const std::string& url, const fnd::Data& bytes);
    bool contains(const std::string& url);
    // Its date set to now, when the file is there.
    void touch(const std::string& url);
    void remove(const std::string& url);
    // The root with everything in it; made again on the next use.
    void removeAll();

    struct File {
        std::string path;
        double modified = 0;  // seconds since 1970
        uint64_t size = 0;
        bool folder = false;
    };
    // Every entry of the buckets, "00" to "FF", by name within each.
    std::vector<File> files();
    // Whether the root is a folder (it may have been removed by hand).
    bool listable() const;
    // The root and its buckets, where missing.
    void makeBuckets();

private:
    const std::string root_;
    std::mutex mutex_;
    bool made_ = false;  // the buckets were made (as far as this object knows)
};

}  // namespace kinds
