#pragma once
// The run protocol: a table of check messages that a run or check empties at its start,
// fills line by line, and offers for preview or print afterwards.

#include "storage/database.h"

#include <QStringList>

namespace plvx::storage {

class RunProtocol {
public:
    explicit RunProtocol(Database& db) : db_(db) {}
    // Deletes every line.
    void clear();
    // Appends one line (cut to the table's 100 characters).
    void append(const QString& text);
    // Appends many lines in their order, many rows per statement (a run's whole protocol).
    void append(const QStringList& lines);
    // The lines in the order they were written.
    QStringList lines() const;
    // The number of the last line written so far (0 for none). Numbers are never reused, not even
    // after clear(), so the lines after it are exactly those written since.
    int lastLine() const;
    QStringList linesAfter(int lastLine) const;

private:
    Database& db_;
};

}  // namespace plvx::storage
