#pragma once
// A disk that fails on purpose: an SQLite VFS over the system's default one that lets the n-th
// write or sync (to the database, its journal or a temporary file) fail with a full disk or an
// I/O error, the way a real disk fails in the middle of a run. While a FaultyDisk lives it is
// the default VFS of the process, so every database the test opens goes through it.
//
//     test::FaultyDisk disk;
//     disk.failAt(7, test::FaultyDisk::Full);   // the 7th write or sync from now fails
//     run(...);
//     disk.off();
//
// Only one FaultyDisk may live at a time; close every connection opened through it before it ends.

namespace plvx::test {

class FaultyDisk {
public:
    enum Fault { Full, IoError };

    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // The n-th write or sync from now (1-based) fails once with `fault`; the counting restarts.
    void failAt(int n, Fault fault);
    // Counts writes and syncs from now on without failing any (to measure a run).
    void count();
    // No more faults (the counting goes on).
    void off();
    // Writes and syncs since the last failAt() or count().
    int operations() const;
    // Whether the armed fault has been given.
    bool fired() const;
};

}  // namespace plvx::test
