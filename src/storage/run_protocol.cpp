/*
 * Keeps a run's messages as rows of the table PROTOKOLL, whose column Text is read back in order
 * of Nr. A caller notes lastLine() and later reads linesAfter() it to get only what was written in
 * between.
 */
#include "storage/run_protocol.h"

#include "storage/row_writer.h"

namespace plvx::storage {

void RunProtocol::clear() { deleteRows(db_, QStringLiteral("PROTOKOLL"), QString(), {}); }

void RunProtocol::append(const QString& text) { insertRow(db_, QStringLiteral("PROTOKOLL"), {{"Text", text}}); }

void RunProtocol::append(const QStringList& lines) { insertTexts(db_, QStringLiteral("PROTOKOLL"), QStringLiteral("Text"), lines); }

QStringList RunProtocol::lines() const {
    QStringList out;
    for (const Row& r : db_.select(QStringLiteral("SELECT Text FROM PROTOKOLL ORDER BY Nr"))) out << r.text("Text");
    return out;
}

int RunProtocol::lastLine() const {
    // coalesce turns the max of an empty table into 0.
    return db_.scalar(QStringLiteral("SELECT coalesce(max(Nr), 0) FROM PROTOKOLL")).toInt();
}

// With lastLine 12 noted before a run, this returns the rows from Nr 13 on.
QStringList RunProtocol::linesAfter(int lastLine) const {
    QStringList out;
    for (const Row& r : db_.select(QStringLiteral("SELECT Text FROM PROTOKOLL WHERE Nr > ? ORDER BY Nr"), {lastLine}))
        out << r.text("Text");
    return out;
}

}  // namespace plvx::storage
