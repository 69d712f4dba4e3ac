#pragma once

#include <memory>
#include <string>

namespace backend {

// A VFS over another one (the system's default) for one writing connection, which gathers the
// connection's appends to its write-ahead log and hands them on in one write per commit. SQLite
// writes each frame of a commit as two small writes (its header, then its page), a system call
// each: a group commit of fifty pages made a hundred of them, most of the writer's time under
// the lock.
//
// Frames are held in memory only while SQLite writes them: the write of a commit's last page
// sends everything held, and its failure is that write's, so SQLite fails the commit before it
// publishes it in the log's index; every frame a reader or a checkpoint can see is in the file.
// The next commit writes its frames again from where the last good one ended. Anything else done
// to the log (a read, a sync, a write elsewhere, its size) writes what is held first. Frames of a
// transaction that ends without committing (spilled, then rolled back) are dropped when its write
// lock goes: nobody reads past the last commit. Nothing is written while SQLite publishes.
//
// One instance per connection (opened with its name), registered while the handle lives; it
// stays in memory until the last file opened through it is closed, so a connection closed
// later (a statement or a blob still open when its owner went) still finds it.
class WalAppendVfs {
public:
    // Over `baseName`'s VFS (the default when null). Null when there is no such VFS, it lacks
    // the methods forwarded here, or SQLite refuses the registration.
    static std::unique_ptr<WalAppendVfs> make(const char* baseName = nullptr);
    ~WalAppendVfs();
    WalAppendVfs(const WalAppendVfs&) = delete;
    WalAppendVfs& operator=(const WalAppendVfs&) = delete;

    const char* name() const;

    struct State;

private:
    explicit WalAppendVfs(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace backend
