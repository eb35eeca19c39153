/*
 * Works on a SEPA file that already exists for a billing year and kind: takes it back, copies its
 * XML file, writes its data or its payments to the run protocol, builds a report of its payments,
 * and lists the register of files. Each per-year operation first looks up the collective payment
 * (SAMMELZAHLUNG) of the year and kind, and stops with the operation's own message when there is
 * none. The message rows are reached through the file number: the register row (SEPADATEI), the
 * group header (GROUPHEADER) and its MessageID, the blocks (PAYMENTINFO) and the payments
 * (PAYMENT). The take-back deletes all of these in one RunScope transaction; the XML file is moved
 * to a temporary name inside it and deleted only after the commit. Output for the user goes
 * through appendProtocol, which opens its own transaction.
 */
#include "bank/sepa_maintenance.h"

#include "bank/sepa_file.h"
#include "billing/invoice_run.h"
#include "billing/invoiced_persons.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/safe_output.h"
#include "common/system_error_text.h"
#include "storage/program_status.h"
#include "storage/record_binding.h"
#include "storage/run_protocol.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace plvx::bank {
namespace {

using storage::Row;

bool directDebit(SepaKind kind) { return kind == SepaKind::DirectDebit; }

// The kind is stored in Typ as its letter from typLetter.
std::optional<Row> collectivePayment(storage::Database& db, int year, SepaKind kind) {
    return db.selectOne(QStringLiteral("SELECT * FROM SAMMELZAHLUNG WHERE Jahr = ? AND Typ = ?"), {year, typLetter(kind)});
}

std::optional<Row> registerRow(storage::Database& db, int dateiNr) {
    return db.selectOne(QStringLiteral("SELECT * FROM SEPADATEI WHERE DateiNr = ?"), {dateiNr});
}

std::optional<Row> groupHeader(storage::Database& db, int dateiNr) {
    return db.selectOne(QStringLiteral("SELECT * FROM GROUPHEADER WHERE DateiNr = ?"), {dateiNr});
}

// The block of the message with the sequence type ("FRST", "RCUR"), or the message's first block.
std::optional<Row> block(storage::Database& db, const QString& messageId, const QString& sequence = QString()) {
    // Without a sequence, the message's block with the lowest rowid is taken.
    if (sequence.isEmpty())
        return db.selectOne(QStringLiteral("SELECT * FROM PAYMENTINFO WHERE MessageID = ? ORDER BY rowid LIMIT 1"), {messageId});
    return db.selectOne(QStringLiteral("SELECT * FROM PAYMENTINFO WHERE MessageID = ? AND SequenceType = ?"),
                        {messageId, sequence});
}

// A stored date (either form) as the user reads it.
QString shownDate(const QVariant& stored) {
    // ISO text goes through formatDate; any other stored text comes back unchanged.
    const QDate iso = QDate::fromString(stored.toString(), Qt::ISODate);
    return iso.isValid() ? formatDate(iso) : stored.toString();
}

// Each call commits on its own, so the lines stay even after a run has already committed or
// failed. With clear set, the earlier protocol goes first and the lines replace it.
void appendProtocol(storage::Database& db, const QStringList& lines, bool clear = false) {
    storage::Transaction tx(db);
    storage::RunProtocol protocol(db);
    if (clear) protocol.clear();
    for (const QString& l : lines) protocol.append(l);
    tx.commit();
}

QString folderProblem(const QString& folder) {
    const QFileInfo f(folder);
    // The folder must be a directory that can be entered (execute permission) for its files to be
    // reached; an empty text means no problem.
    if (f.isDir() && f.isExecutable()) return {};
    return QStringLiteral("Fehler beim Wechseln in das Verzeichnis: ") + folder + QStringLiteral("!");
}

// The XML file of a take-back: renamed to a temporary name inside the run (the register row
// still names it, so a kill before the commit gets it back at the next start), deleted after the
// commit (a kill before that leaves a scrap the next start removes), renamed back when the run
// fails.
struct RemovedFile {
    QString path;       // the file's own name
    QString temporary;  // where it lies meanwhile
    void restore() {
        // Renames back only while a temporary name is held, then clears it, so a second restore,
        // or a remove after it, does nothing. A failed rename keeps the name.
        if (!temporary.isEmpty() && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0)
            temporary.clear();
    }
    bool remove() {
        // Nothing set aside counts as done. A failed delete keeps the temporary name, so the
        // caller can still restore the file; after a delete the folder is synced (its result
        // ignored) before the name is cleared.
        if (temporary.isEmpty()) return true;
        if (!QFile::remove(temporary)) return false;
        (void)syncFolder(QFileInfo(path).absolutePath());
        temporary.clear();
        return true;
    }
};

// `XML_Datei_loeschen`, first half: the file is set aside under a temporary name; false when it is
// there and cannot be deleted (message shown).
bool deleteXmlFile(AppContext& app, storage::RunScope& run, const std::optional<Row>& reg, RemovedFile& removed) {
    if (!reg) {
        app.ui.error(QStringLiteral("Keine SEPA-Daten vorhanden!"));
        return true;  // nothing to delete: the take-back goes on
    }
    const QString folder = app.paths.exchangeDir();
    const QString name = reg->text("DateiName");
    const QString missing = name + QStringLiteral(" in Verzeichnis ") + folder + QStringLiteral(" nicht vorhanden");
    // An unreachable folder or a missing file is only shown or protocolled and returns true. Only
    // a file that is there but cannot be set aside returns false, and then nothing has moved.
    if (const QString problem = folderProblem(folder); !problem.isEmpty()) {
        app.ui.error(problem);
        run.protocol(missing);
        return true;
    }
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    if (name.isEmpty() || !info.exists()) {
        run.protocol(missing);
        return true;
    }
    // A hidden name in the same folder, ".<name>.XXXXXX", whose X's mkostemp replaces with unique
    // characters while it creates the file. Staying in the folder keeps the rename below on one
    // file system.
    QByteArray temporary = QFile::encodeName(QDir(folder).filePath(u'.' + name + QStringLiteral(".XXXXXX")));
    // Only a regular file in a writable folder is moved; otherwise fd stays -1 and the error path
    // runs. The placeholder is closed at once, because the rename puts the file in its place.
    const int fd = info.isFile() && QFileInfo(folder).isWritable() ? ::mkostemp(temporary.data(), O_CLOEXEC) : -1;
    if (fd >= 0) ::close(fd);
    if (fd < 0 || std::rename(QFile::encodeName(path).constData(), temporary.constData()) != 0) {
        // The rename failed after mkostemp had made the placeholder, so the empty placeholder is
        // deleted again.
        if (fd >= 0) ::unlink(temporary.constData());
        const QString text = QStringLiteral("Fehler beim Loeschen ") + name + QStringLiteral("!");
        app.ui.error(text);
        run.protocol(text);
        return false;
    }
    // From here the caller holds the set-aside file through `removed` and must either remove it or
    // restore it.
    removed = {path, QFile::decodeName(temporary)};
    return true;
}

// The collective payment of the year and kind, or nothing after the error that the file was not
// created (each operation has its own wording of it).
std::optional<Row> createdFile(AppContext& app, int year, SepaKind kind, const char* debitText, const char* creditText) {
    auto sz = collectivePayment(app.db, year, kind);
    if (!sz) app.ui.error(QString::fromUtf8(directDebit(kind) ? debitText : creditText));
    return sz;
}

// One block of the information printout.
void blockLines(QStringList& out, const std::optional<Row>& b, const QString& heading, const QString& missing,
                bool withCreditor, int year) {
    // A missing block prints only its missing line. Amounts use the year's currency unit. The
    // callers pass withCreditor only for direct-debit blocks.
    if (!b) {
        out << missing;
        return;
    }
    out << heading << QStringLiteral("Anzahl Transaktionen : ") + b->text("NumberOfTransactions")
        << QStringLiteral("Kontrollsumme : ") + b->money("ControlSum").toGerman(currencyUnit(year))
        << QStringLiteral("Auftraggeber :  ") + b->text("AuftraggeberName")
        << QStringLiteral("Ausführungsdatum : ") + shownDate(b->value("RequestedDate"))
        << QStringLiteral("IBAN : ") + b->text("IBAN") << QStringLiteral("BIC  : ") + b->text("BIC");
    if (withCreditor) out << QStringLiteral("Gläubiger-ID  : ") + b->text("CreditorID");
}

}  // namespace

// Returns false when there is no collective payment, when it is already booked (Ausgefuehrt), or
// when the run cannot start, is cancelled or fails. It returns true once the run has committed,
// even when deleting the XML file afterwards fails.
bool takeBackSepaFile(AppContext& app, int year, SepaKind kind) {
    storage::Database& db = app.db;
    const bool dd = directDebit(kind);
    const auto sz = createdFile(app, year, kind, "Lastschriftdatenträger wurde noch nicht erstellt!", "Gutschriftdatei wurde noch nicht erstellt!");
    if (!sz) return false;
    if (sz->boolean("Ausgefuehrt")) {
        // Its booking and the invoices' payments rest on the file's items.
        app.ui.error(dd ? QStringLiteral("Die Lastschriftdatei ist bereits als Sammelzahlung gebucht.\nBitte erst die Sammelzahlung stornieren!")
                        : QStringLiteral("Die Gutschriftdatei ist bereits als Sammelzahlung gebucht.\nBitte erst die Sammelzahlung stornieren!"));
        return false;
    }
    const QString failed = dd ? QStringLiteral("Fehler beim Zurücknehmen der Lastschriftdatei.")
                              : QStringLiteral("Fehler beim Zurücknehmen der Gutschriftdatei.");
    // DateiNr 0 is a collective payment without a file: then the register, header and message
    // steps are skipped and only the payment rows go.
    const int SZNr = sz->toInt("SZNr"), dateiNr = sz->toInt("DateiNr");

    // One transaction: the file goes last and comes back if the rows cannot go.
    storage::RunScope run(app, {.caption = QStringLiteral("SEPA-Datei zurücknehmen"), .errorContext = QStringLiteral("SEPA-Datei")});
    if (!run.started()) return false;
    RemovedFile removed;
    try {
        run.progress(QStringLiteral("Auftragsdaten löschen"), 1);
        // The register row is read here and handed to deleteXmlFile at the end, which takes the
        // file name from it.
        const auto reg = dateiNr ? registerRow(db, dateiNr) : std::nullopt;
        // The message is found by the number its header carries, also without a register row.
        if (const auto header = dateiNr ? groupHeader(db, dateiNr) : std::nullopt) {
            const QString msgId = header->text("MessageID");
            // One progress step per deleted payment, against the number of invoiced persons as the
            // total.
            run.progress(QStringLiteral("Aufträge löschen"), billing::invoicedPersonCount(db));
            // One prepared statement is used for every payment; reset clears its last run before
            // the next bind.
            storage::Statement remove = db.prepare(QStringLiteral("DELETE FROM PAYMENT WHERE PaymentID = ?"));
            for (const Row& b : db.select(QStringLiteral("SELECT InfoID FROM PAYMENTINFO WHERE MessageID = ?"), {msgId}))
                for (const Row& p :
                     db.select(QStringLiteral("SELECT PaymentID FROM PAYMENT WHERE InfoID = ? AND Jahr = ?"),
                               {b.text("InfoID"), QString::number(year)})) {
                    remove.reset();
                    remove.bind(1, p.text("PaymentID")).run();
                    // A cancel from the progress window ends the run without a commit. Nothing has
                    // been set aside yet at this point, so restore does nothing.
                    if (!run.step()) {
                        removed.restore();
                        return run.cancel(billing::runCancelledText());
                    }
                }
            // Blocks and header go after their payments; the delete by MessageID takes every block
            // of the message.
            db.exec(QStringLiteral("DELETE FROM PAYMENTINFO WHERE MessageID = ?"), {msgId});
            db.exec(QStringLiteral("DELETE FROM GROUPHEADER WHERE MessageID = ?"), {msgId});
        }
        // The next file decides first and recurrent collections afresh from the earlier years.
        if (dd) db.exec(QStringLiteral("UPDATE MANDAT SET Verwendet = 0 WHERE Jahr = ?"), {QString::number(year)});

        run.progress(QStringLiteral("Buchungsinformationen löschen"), 1);
        // The ZAHLUNGSPOSTEN rows with this SZNr are deleted before the SAMMELZAHLUNG row itself.
        db.exec(QStringLiteral("DELETE FROM ZAHLUNGSPOSTEN WHERE SZNr = ?"), {SZNr});
        db.exec(QStringLiteral("DELETE FROM SAMMELZAHLUNG WHERE SZNr = ?"), {SZNr});
        if (dateiNr != 0) {
            // The file is set aside only after all row deletes, so a storage error before this
            // leaves no file to restore. A false return means nothing was moved, and the run fails
            // without a commit.
            if (!deleteXmlFile(app, run, reg, removed)) return run.fail(failed);
            db.exec(QStringLiteral("DELETE FROM SEPADATEI WHERE DateiNr = ?"), {dateiNr});
        }
    } catch (const storage::StorageError& e) {
        // A storage error after the file was set aside renames it back before the run fails, so
        // the file matches rows that are still there.
        removed.restore();
        return run.fail(e, failed);
    }
    // finish commits the run. When the commit fails, the rows remain, so the file is renamed back
    // to match them.
    if (!run.finish(dd ? QStringLiteral("Lastschriftddatei wurde zurückgenommen!")
                       : QStringLiteral("Gutschriftddatei wurde zurückgenommen!"))) {
        removed.restore();
        app.ui.error(failed);
        return false;
    }
    // The rows are gone: the file goes last. Should it stay, it has no row, and the next start
    // moves it aside.
    if (!removed.path.isEmpty()) {
        const QString name = QFileInfo(removed.path).fileName();
        // The run is already committed, so the line goes to the protocol in a transaction of its
        // own.
        if (removed.remove()) {
            appendProtocol(db, {QStringLiteral("Datei geloescht:") + name});
        } else {
            removed.restore();
            const QString text = QStringLiteral("Fehler beim Loeschen ") + name + QStringLiteral("!");
            app.ui.error(text);
            appendProtocol(db, {text});
        }
    }
    return true;
}

// Copies the year's file from the exchange folder to a target that `choose` returns; choose gets
// the folder and the file name, and gives nothing back on cancel. The protocol is cleared first,
// and each path after that adds at most one line to it. Returns true only when the target was
// written.
bool copySepaFile(AppContext& app, int year, SepaKind kind, const CopyTargetChooser& choose) {
    storage::Database& db = app.db;
    const auto sz = createdFile(app, year, kind, "Lastschriftdatei wurde noch nicht erstellt!", "Gutschriftdatenträger wurde noch nicht erstellt!");
    if (!sz) return false;
    appendProtocol(db, {}, true);
    const auto reg = registerRow(db, sz->toInt("DateiNr"));
    if (!reg) {
        app.ui.error(QStringLiteral("Keine SEPA-Daten vorhanden!"));
        return false;
    }
    const QString folder = app.paths.exchangeDir();
    const QString name = reg->text("DateiName");
    const auto target = choose(folder, name);
    if (!target) {
        appendProtocol(db, {QStringLiteral("Sichern durch Benutzer abgebrochen.")});
        return false;
    }
    const QString missing =
        QStringLiteral("Kopieren: Datei ") + name + QStringLiteral(" in Verzeichnis ") + folder + QStringLiteral(" nicht vorhanden");
    if (const QString problem = folderProblem(folder); !problem.isEmpty()) {
        app.ui.error(problem);
        appendProtocol(db, {missing});
        return false;
    }
    QFile source(QDir(folder).filePath(name));
    // When missingExchangeFileText returns a text, that text is shown with the added sentence and
    // the copy stops.
    if (const auto gone = missingExchangeFileText(app.paths, name)) {
        app.ui.error(*gone + QStringLiteral(" Sie kann nicht kopiert werden."));
        appendProtocol(db, {missing});
        return false;
    }
    const QString failure = QStringLiteral("Fehler beim Kopieren ") + *target + QStringLiteral("!");
    std::optional<QString> problem;
    // QFile's own texts are English; the errno of its failed call names the cause in German.
    if (!source.open(QIODevice::ReadOnly)) problem = germanSystemError(errno);
    // A failed open leaves `bytes` empty and skips the steps below. A read error is taken from
    // source.error(), because readAll reports no failure of its own.
    const QByteArray bytes = problem ? QByteArray() : source.readAll();
    if (!problem && source.error() != QFileDevice::NoError) problem = germanSystemError(errno);
    // A returned text is taken as the failure; no text means the target was written.
    if (!problem) problem = writeFileSafely(*target, bytes);
    if (problem) {
        app.ui.error(failure + QLatin1Char('\n') + *problem);
        appendProtocol(db, {failure});
        return false;
    }
    appendProtocol(db, {QStringLiteral("Datei kopiert:") + *target});
    return true;
}

// Replaces the run protocol with a summary of the file: the register data, the group header, and
// then for direct debits the RCUR block before the FRST block, for credit transfers the message's
// first block, with lines of 58 dashes between the parts. A missing register row or header adds an
// error line and the printout goes on; only a missing collective payment returns false.
bool sepaFileInfo(AppContext& app, int year, SepaKind kind) {
    storage::Database& db = app.db;
    const bool dd = directDebit(kind);
    const auto sz = createdFile(app, year, kind, "Lastschriftdatei wurde noch nicht erstellt!", "Gutschriftdatei wurde noch nicht erstellt!");
    if (!sz) return false;
    const int dateiNr = sz->toInt("DateiNr");
    const QString rule(58, QLatin1Char('-'));
    QStringList out;
    if (const auto reg = registerRow(db, dateiNr))
        out << QStringLiteral("SEPA Datei: ") + reg->text("DateiName") << QStringLiteral("  Datei Nr.: ") + reg->text("DateiNr")
            << (dd ? QStringLiteral("  Lastschriften Jahresrechnung ") : QStringLiteral("  Gutschriften Jahresrechnung ")) +
                   reg->text("Jahr")
            << QStringLiteral("  Erstellt am:  ") + shownDate(reg->value("Erstellungsdatum"));
    else
        out << QStringLiteral(" Fehler: Keine Informationen zur SEPA Datei gefunden.");
    out << rule;
    const auto header = groupHeader(db, dateiNr);
    const QString msgId = header ? header->text("MessageID") : QString();
    if (header)
        out << QStringLiteral("Message-ID : ") + msgId << QStringLiteral("erstellt am: ") + shownDate(header->value("CreDate"))
            << QStringLiteral("         um: ") + header->text("CreTime")
            << QStringLiteral("Anzahl Transaktionen : ") + header->text("NumberOfTransactions")
            << QStringLiteral("Kontrollsumme : ") + header->money("ControlSum").toGerman(currencyUnit(year))
            << QStringLiteral("Auftraggeber : ") + header->text("AuftraggeberName");
    else
        out << QStringLiteral(" Fehler: Keine Gruppen-Informationen gefunden.");
    out << rule;
    // Without a header there is no message id, so every block is passed as absent and prints its
    // missing line.
    const auto none = std::optional<Row>();
    if (dd) {
        blockLines(out, header ? block(db, msgId, QStringLiteral("RCUR")) : none, QStringLiteral("Wiederkehrende Lastschriften: "),
                   QStringLiteral("Keine wiederkehrenden Lastschriften."), true, year);
        out << rule;
        blockLines(out, header ? block(db, msgId, QStringLiteral("FRST")) : none, QStringLiteral("Erstmalige Lastschriften: "),
                   QStringLiteral(" Keine erstmaligen Lastschriften."), true, year);
    } else {
        blockLines(out, header ? block(db, msgId) : none, QStringLiteral("Gutschriften: "), QStringLiteral("Keine Gutschriften."),
                   false, year);
    }
    out << rule;
    appendProtocol(db, out, true);
    return true;
}

// Two InfoID parameters cover both blocks of a direct-debit file; a file with one block passes the
// same id twice. Payers sort by name with the DE collation, then by PaymentID.
QString sepaTransactionsQuery() {
    return QStringLiteral("SELECT * FROM PAYMENT WHERE Jahr = ? AND (InfoID = ? OR InfoID = ?)"
                          " ORDER BY Jahr, NameZahler COLLATE DE, PaymentID");
}

SepaTransaction transactionFromRow(const Row& r) {
    using storage::field;
    // Built once, on the first call, and reused after it. SignDate is the only field with its own
    // read and write: null reads as empty, and empty is written back as null.
    static const storage::RecordBinding<SepaTransaction> b(QStringLiteral("PAYMENT"), {
        field("PaymentID", &SepaTransaction::PaymentID),
        field("NameZahler", &SepaTransaction::NameZahler),
        field("PNr", &SepaTransaction::PNr),
        field("InstructedAmount", &SepaTransaction::InstructedAmount),
        field("MandatID", &SepaTransaction::MandatID),
        // Kept as an ISO date, shown dd.mm.yyyy; none stays empty.
        field<SepaTransaction>(
            "SignDate", [](SepaTransaction& t, const QVariant& v) { t.SignDate = v.isNull() ? QString() : shownDate(v); },
            [](const SepaTransaction& t) { return t.SignDate.isEmpty() ? QVariant() : QVariant(t.SignDate); }),
        field("IBAN", &SepaTransaction::IBAN),
        field("BIC", &SepaTransaction::BIC),
        field("RemittanceInfo", &SepaTransaction::RemittanceInfo),
        field("First", &SepaTransaction::First),
        field("AmendmentIndicator", &SepaTransaction::AmendmentIndicator),
        field("OriginalMandatID", &SepaTransaction::OriginalMandatID),
        field("OriginalCreditorID", &SepaTransaction::OriginalCreditorID),
        field("OriginalCreditorName", &SepaTransaction::OriginalCreditorName),
        field("OriginalIBAN", &SepaTransaction::OriginalIBAN),
        field("OriginalBIC", &SepaTransaction::OriginalBIC),
    });
    return b.read(r);
}

// Returns nothing after a message when there is no collective payment or no group header. A
// missing register row only leaves DateiName and Erstellungsdatum empty.
std::optional<SepaTransactionList> sepaTransactions(AppContext& app, int year, SepaKind kind) {
    storage::Database& db = app.db;
    const bool dd = directDebit(kind);
    const auto sz = createdFile(app, year, kind, "Lastschriftdatenträger wurde noch nicht erstellt!", "Gutschriftdatei wurde noch nicht erstellt!");
    if (!sz) return std::nullopt;
    const auto header = groupHeader(db, sz->toInt("DateiNr"));
    if (!header) {
        app.ui.error(dd ? QStringLiteral("Fehler Lastschriftdaten!") : QStringLiteral("Fehler Gutschriftdaten!"));
        return std::nullopt;
    }
    const QString msgId = header->text("MessageID");
    SepaTransactionList list;
    list.year = year;
    list.kind = kind;
    list.DateiNr = sz->toInt("DateiNr");
    if (const auto reg = registerRow(db, list.DateiNr)) {
        list.DateiName = reg->text("DateiName");
        list.Erstellungsdatum = shownDate(reg->value("Erstellungsdatum"));
    }
    if (dd) {
        const auto first = block(db, msgId, QStringLiteral("FRST")), rcur = block(db, msgId, QStringLiteral("RCUR"));
        // With both blocks, infoId1 is FRST and infoId2 is RCUR. With only one block, both ids
        // name it. With neither, both stay empty; for credit transfers this also happens when the
        // message has no block.
        list.infoId1 = first ? first->text("InfoID") : rcur ? rcur->text("InfoID") : QString();
        list.infoId2 = rcur ? rcur->text("InfoID") : list.infoId1;
    } else if (const auto b = block(db, msgId)) {
        list.infoId1 = list.infoId2 = b->text("InfoID");
    }
    for (const Row& r : db.select(sepaTransactionsQuery(), list.params())) list.rows.push_back(transactionFromRow(r));
    return list;
}

QString transactionListCaption(SepaKind kind) {
    return directDebit(kind) ? QStringLiteral("SEPA Lastschriftdatensätze") : QStringLiteral("SEPA Gutschriftdatensätze");
}

// For each payment the lines give name, id, amount and IBAN/BIC. Direct debits add the mandate,
// first or recurrent collection, and for an amended mandate each previous value that is not empty.
QStringList transactionListLines(const SepaTransactionList& list) {
    const bool dd = directDebit(list.kind);
    QStringList out{dd ? QStringLiteral("Lastschriften: ") : QStringLiteral("Gutschriften: "), QStringLiteral("-------------- "),
                    QString()};
    for (const SepaTransaction& t : list.rows) {
        out << QStringLiteral("Name: ") + t.NameZahler
            << QStringLiteral("  ") + t.PaymentID + QStringLiteral(" Betrag: ") +
                   t.InstructedAmount.toGerman(currencyUnit(list.year)) + QStringLiteral(" EUR");
        if (dd) out << QStringLiteral("  Mandat:") + t.MandatID + QStringLiteral(" vom ") + t.SignDate;
        out << QStringLiteral("  IBAN: ") + t.IBAN + QStringLiteral("  BIC:: ") + t.BIC;
        // Credit transfers stop after IBAN and BIC; the sequence and amendment lines belong to
        // direct debits only.
        if (!dd) continue;
        out << (t.First ? QStringLiteral("  Erstmalige Lastschrift") : QStringLiteral("  Wiederkehrende Lastschrift"));
        if (!t.AmendmentIndicator) continue;
        out << QStringLiteral("  Mandat geändert:");
        const std::pair<const char*, QString> previous[] = {{"    Vorherige Mandats-ID: ", t.OriginalMandatID},
                                                            {"    Vorherige Gläubiger-ID: ", t.OriginalCreditorID},
                                                            {"    Vorherige IBAN: ", t.OriginalIBAN},
                                                            {"    Vorherige BIC: ", t.OriginalBIC}};
        for (const auto& [label, value] : previous)
            if (!value.isEmpty()) out << QString::fromUtf8(label) + value;
    }
    // An empty list has no count line; exactly one row reads in the singular.
    if (list.rows.size() == 1) out << QStringLiteral(" Es ist ein Datensatz vorhanden.");
    else if (list.rows.size() > 1)
        out << QStringLiteral(" Es sind ") + QString::number(list.rows.size()) + QStringLiteral(" Datensätze vorhanden.");
    return out;
}

void writeTransactionList(AppContext& app, const SepaTransactionList& list) {
    // The protocol is cleared first, so it then holds only this list.
    appendProtocol(app.db, transactionListLines(list), true);
}

// Builds a request for the RvP_Bank.rav report: one row per payment goes into the RvTC_Payment
// table, and every row shares a single list of column names. Amounts become German text in the
// year's unit, and their sum becomes P_Summe, so the total matches the listed rows.
reports::ReportRequest transactionListReport(storage::Database& db, const SepaTransactionList& list) {
    const bool dd = directDebit(list.kind);
    const QString unit = currencyUnit(list.year);
    reports::ReportRequest r;
    r.file = QStringLiteral("RvP_Bank.rav");
    r.report = dd ? QStringLiteral("RepSepaLastschriften") : QStringLiteral("RepSepaGutschriften");
    r.title = transactionListCaption(list.kind);
    r.currency = unit;
    const QStringList columns{QStringLiteral("NameZahler"), QStringLiteral("PaymentID"), QStringLiteral("Betrag"),
                              QStringLiteral("IBAN"),       QStringLiteral("BIC"),       QStringLiteral("MandatID"),
                              QStringLiteral("SignDate"),   QStringLiteral("Sequenz"),   QStringLiteral("RemittanceInfo")};
    const auto names = std::make_shared<const QStringList>(columns);
    std::vector<Row> rows;
    Money sum;
    for (const SepaTransaction& t : list.rows) {
        sum += t.InstructedAmount;
        // Empty for credit transfers; direct debits show first or recurrent collection.
        const QString sequence = !dd ? QString()
                                 : t.First ? QStringLiteral("Erste Lastschrift")
                                           : QStringLiteral("Wiederkehrende Lastschrift");
        rows.emplace_back(names, std::vector<QVariant>{t.NameZahler, t.PaymentID, t.InstructedAmount.toGerman(unit), t.IBAN,
                                                       t.BIC, t.MandatID, t.SignDate, sequence, t.RemittanceInfo});
    }
    r.bindRows(QStringLiteral("RvTC_Payment"), columns, std::move(rows));
    r.setParameter(QStringLiteral("P_Verein"), storage::vereinName(db));
    r.setParameter(QStringLiteral("P_Ueberschrift"), transactionListCaption(list.kind));
    // Parts are joined with " · ", and the name and creation date are left out when empty. For
    // example, file 42 with a name and no date gives "Datei Nr. 42 · <name> · <kind word>
    // Jahresrechnung <year>".
    QString file = QStringLiteral("Datei Nr. ") + QString::number(list.DateiNr);
    if (!list.DateiName.isEmpty()) file += QStringLiteral(" · ") + list.DateiName;
    file += QStringLiteral(" · ") + kindWord(list.kind) + QStringLiteral(" Jahresrechnung ") + QString::number(list.year);
    if (!list.Erstellungsdatum.isEmpty()) file += QStringLiteral(" · erstellt am ") + list.Erstellungsdatum;
    r.setParameter(QStringLiteral("P_Datei"), file);
    // The singular is used for exactly one; zero rows read "0 Transaktionen".
    r.setParameter(QStringLiteral("P_Anzahl"), list.rows.size() == 1 ? QStringLiteral("1 Transaktion")
                                                                       : QString::number(list.rows.size()) +
                                                                             QStringLiteral(" Transaktionen"));
    r.setParameter(QStringLiteral("P_Summe"), sum.toGerman(unit));
    return r;
}

std::vector<SepaFileEntry> sepaFiles(storage::Database& db) {
    std::vector<SepaFileEntry> out;
    // Every register row, in file-number order. The left join on file number and kind marks a file
    // as booked when its collective payment is executed; COALESCE makes a file with no collective
    // payment count as unbooked.
    for (const Row& r : db.select(QStringLiteral("SELECT f.*, COALESCE(s.Ausgefuehrt, 0) AS booked FROM SEPADATEI f"
                                                 " LEFT JOIN SAMMELZAHLUNG s ON s.DateiNr = f.DateiNr AND s.Typ = f.Typ"
                                                 " ORDER BY f.DateiNr"))) {
        SepaFileEntry e;
        e.DateiNr = r.toInt("DateiNr");
        e.Jahr = r.text("Jahr");
        e.Typ = r.text("Typ");
        e.Erstellungsdatum = shownDate(r.value("Erstellungsdatum"));
        e.AnzahlSaetze = r.toInt("AnzahlSaetze");
        e.DateiName = r.text("DateiName");
        e.OK = r.boolean("OK");
        e.booked = r.boolean("booked");
        out.push_back(e);
    }
    return out;
}

std::optional<SepaFileEntry> sepaFileByNumber(storage::Database& db, int dateiNr) {
    // Searches the whole register list, so every register row is read on each call.
    for (const SepaFileEntry& e : sepaFiles(db))
        if (e.DateiNr == dateiNr) return e;
    return std::nullopt;
}

}  // namespace plvx::bank
