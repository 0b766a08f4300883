#pragma once
#include <cstdint>

namespace vxl::db {

// Waiting for another connection's lock. A statement that meets another
// connection's (or program's) lock waits for it only while a TBusyWaitScope
// lives on its thread, and then for at most its connection's busy time-out;
// everywhere else it finds the lock at once (SQLite's BUSY), whatever the
// connection's time-out. An import run holds a scope for as long as it
// writes: only a run waits, and only while it runs. Scopes nest.
class TBusyWaitScope {
public:
    TBusyWaitScope();
    ~TBusyWaitScope();
    TBusyWaitScope(const TBusyWaitScope&) = delete;
    TBusyWaitScope& operator=(const TBusyWaitScope&) = delete;
};

// Inside a TBusyWaitScope, work that is not the scope's own: statements find
// another connection's lock at once again until it ends (the event handlers
// a run lets the message queue run are the window's, not the run's).
class TNoBusyWaitTurn {
public:
    TNoBusyWaitTurn() noexcept;
    ~TNoBusyWaitTurn();
    TNoBusyWaitTurn(const TNoBusyWaitTurn&) = delete;
    TNoBusyWaitTurn& operator=(const TNoBusyWaitTurn&) = delete;

private:
    int saved_;
};

// Whether a statement of this thread would now wait for a lock.
bool BusyWaitApplies() noexcept;
// How many times, in this process since it started, a statement slept
// waiting for another connection's lock (one sleep is a few milliseconds;
// a wait is a run of them).
std::uint64_t BusyWaits() noexcept;

}  // namespace vxl::db
