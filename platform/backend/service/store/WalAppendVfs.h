#pragma once

#include <memory>
#include <string>

namespace backend {

// A VFS over the default one (the system's) for one writing connection, which gathers the
// connection's appends to its write-ahead log and hands them on in one write per commit. SQLite
// writes each frame of a commit as two small writes (its header, then its page), a system call
// each: a group commit of fifty pages made a hundred of them, most of the writer's time under
// the lock. The frames are gathered only while SQLite writes them: the write of a commit's last
// page sends them all, and its failure fails the commit before SQLite publishes it in the log's
// index, so every frame a reader or a checkpoint can see is in the file, and the next commit
// writes again. A process that dies first leaves an unpublished, uncommitted tail, as it would
// midway through SQLite's own writes. Anything else done to the log (a read, a sync, a write
// elsewhere, its size) writes what is gathered first; nothing is written while SQLite publishes.
//
// One instance per connection (opened with its name), registered while it lives; it stays in
// memory until the last file opened through it is closed, so a connection that closes after it
// (a statement or a blob still open when the connection was let go) still finds it.
class WalAppendVfs {
public:
    // Over the default VFS. Null when SQLite has none or refuses the registration.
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
