#pragma once

#include <memory>
#include <string>

namespace backend {

// A VFS over the system's default one for one writing connection, which gathers the
// connection's appends to its write-ahead log and hands them to the system in one write per
// commit. SQLite writes each frame of a commit as two small writes (its header, then its page),
// a system call each: a group commit of fifty pages made a hundred of them, most of the
// writer's time under the lock. The frames are held in memory only until SQLite publishes the
// commit in the log's index (its barrier on the shared memory, made by the same connection):
// every frame a reader or a checkpoint can see is in the file before, and a process that dies
// first leaves an unpublished, uncommitted tail, as it would midway through SQLite's own writes.
// Anything else done to the log (a read, a sync, a write elsewhere, its size) writes what is
// held first.
//
// One instance per connection (opened with its name), registered while it lives; it goes after
// the connection is closed.
class WalAppendVfs {
public:
    // Null when SQLite has no default VFS or refuses the registration.
    static std::unique_ptr<WalAppendVfs> make();
    ~WalAppendVfs();
    WalAppendVfs(const WalAppendVfs&) = delete;
    WalAppendVfs& operator=(const WalAppendVfs&) = delete;

    const char* name() const { return name_.c_str(); }

    struct State;

private:
    WalAppendVfs() = default;
    std::string name_;
    std::unique_ptr<State> state_;
};

}  // namespace backend
