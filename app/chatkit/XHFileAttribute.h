/*
 * Pairs a file's path with a snapshot of its date, size and folder flag; nothing here reads the
 * disk, so the values do not follow later changes to the file.
 */
#pragma once

#include <cstdint>
#include <string>

// One cached file with the attributes the trimming reads.
struct XHFileAttributes {
    double modificationDate = 0;  // seconds since 1970
    uint64_t size = 0;
    bool folder = false;
};

class XHFileAttribute {
public:
    XHFileAttribute(std::string filePath, XHFileAttributes attributes)
        : filePath_(std::move(filePath)), fileAttributes_(attributes) {}
    const std::string& filePath() const { return filePath_; }
    const XHFileAttributes& fileAttributes() const { return fileAttributes_; }
    double fileModificationDate() const { return fileAttributes_.modificationDate; }
    // The path itself, by reference, so it is valid only while this object lives.
    const std::string& description() const { return filePath_; }

private:
    std::string filePath_;
    XHFileAttributes fileAttributes_;
};
