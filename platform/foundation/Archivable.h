#pragma once

#include <string>

namespace fnd {

class KeyedArchiver;
class KeyedUnarchiver;

// An object that can be written into a keyed archive. A kind that derives from fnd::Object
// and Archivable can travel inside a Value through KeyedArchive::archive / unarchive; its
// class name must be registered with KeyedArchive::registerClass to be read back.
class Archivable {
public:
    virtual ~Archivable() = default;
    virtual std::string className() const = 0;
    virtual void encode(KeyedArchiver& archiver) const = 0;
    // Reads the fields back; false rejects the archive as malformed.
    virtual bool decode(const KeyedUnarchiver& unarchiver) = 0;
};

}  // namespace fnd
