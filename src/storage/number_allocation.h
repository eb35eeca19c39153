#pragma once
// Internal numbers that the program assigns itself: the highest number in the table + 1.
// Gaps are never filled; deleting the highest row frees its number again. On a server, where
// several programs draw at once, a number once drawn is never drawn again, used or not (only a
// run's unused block goes back, below).

#include "storage/database.h"

#include <QString>
#include <deque>
#include <map>

namespace plvx::storage {

// The next number of `field` in `table`: the highest + 1, 1 in an empty table; −1 when the table
// cannot be read (damaged, missing). A database that is merely busy (another program holds it)
// or a lost transaction is no reason for a made-up answer: that StorageError goes on to the
// caller, whose report names it ("Die Datenbank wird gerade von einem anderen Programm benutzt…").
int nextNumber(Database& db, const QString& table, const QString& field);

// The next number for the table named by its allocation name ("Konto", "Buchung", …,
// compared case-sensitively), or −1 for an unknown name; otherwise as nextNumber().
int number_get_next(Database& db, const QString& name);

// While a run holds an association on a server, its numbers come in blocks: after the first,
// one question to the server draws many (16, then twice as many each time, up to 1024), where
// every row would otherwise wait for its own. Each is drawn from the sequence like a single one,
// so a program drawing at the same moment gets others; no lock is held inside the run's
// transaction. What the last block leaves unused goes back when the run ends, outside any
// transaction, if it is the sequence's top and nobody has drawn since: else it stays a gap, like
// any number drawn and not used. The run scope makes one for its run; nextNumber() draws from it.
class NumberBlocks {
public:
    explicit NumberBlocks(Database& db);
    // Gives back what is unused; a failure there only leaves a gap.
    ~NumberBlocks();
    NumberBlocks(const NumberBlocks&) = delete;
    NumberBlocks& operator=(const NumberBlocks&) = delete;

    qint64 draw(const QString& table, const QString& field);
    // The innermost for `db`, or nullptr.
    static NumberBlocks* of(const Database& db);

private:
    struct Block {
        std::deque<qint64> unused;  // drawn, ascending, not yet handed out
        qint64 size = 0;            // how many the last question drew
    };
    void giveBack(const QString& sequence, const Block& b);

    Database& db_;
    NumberBlocks* previous_;
    std::map<std::pair<QString, QString>, Block> blocks_;  // by table and field
};

}  // namespace plvx::storage
