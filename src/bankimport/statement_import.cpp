/*
 * Reads a statement file into KONTOAUSZUG, AUSZUGSZEILE and AUSZUGSPOSTEN and keeps a copy of the
 * file. importStatement reads the bytes and parses them, then resolves the payment account with
 * accountOf. It refuses a file whose checksum or statement id is already stored, or one with an
 * entry that readBefore finds in another statement of the account. Only then does it open a run.
 * Inside it, it inserts the statement, its lines and the details of batch entries, lets
 * matchStatement propose what each line is, and writes the copy under a temporary name. The copy
 * is published only once the run has finished.
 */
#include "bankimport/statement_import.h"

#include "bookkeeping/payments.h"
#include "bankimport/entry_key.h"
#include "bankimport/statement_reader.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/safe_output.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace plvx::bankimport {

namespace {

using bookkeeping::PaymentKind;

QString bankName(PaymentKind k) { return k == PaymentKind::Bank2 ? QStringLiteral("Bank 2") : QStringLiteral("Bank 1"); }

// An invalid date is stored as an empty string.
QString date(const QDate& d) { return d.isValid() ? formatDate(d) : QString(); }

// The payment account of the statement's IBAN, or the reason why there is none. `assign` tells
// whether the IBAN is to be stored with it.
struct Account {
    // Empty when no account can be used; problem then holds the message.
    std::optional<PaymentKind> bank;
    bool assign = false;
    QString problem;
};

// Compares the statement's IBAN with the IBANs stored for Bank 1 and Bank 2, then falls back on
// the bank the user asked for, then on the association's own IBAN.
Account accountOf(storage::Database& db, const QString& iban, std::optional<PaymentKind> asked) {
    QHash<QString, QString> stored;  // steering key → IBAN
    for (const auto& r : db.select(QStringLiteral("SELECT Kennzeichen, IBAN FROM ZAHLUNGSSTEUERUNG WHERE Kennzeichen IN ('1', '2')")))
        stored.insert(r.text("Kennzeichen"), QString(r.text("IBAN")).remove(u' ').toUpper());
    std::optional<PaymentKind> known;
    for (PaymentKind k : {PaymentKind::Bank1, PaymentKind::Bank2})
        if (stored.value(bookkeeping::steeringKeyOf(k)) == iban) known = k;
    if (known) {
        // A known IBAN with a different bank asked for is refused rather than reassigned.
        if (asked && *asked != *known)
            return {{}, false, QStringLiteral("Das Konto %1 ist %2 zugeordnet, nicht %3.").arg(iban, bankName(*known), bankName(*asked))};
        return {known, false, {}};
    }
    // An unknown IBAN goes to the asked bank only if that bank stores no IBAN yet; assign then
    // writes it there during the run.
    if (asked) {
        const QString other = stored.value(bookkeeping::steeringKeyOf(*asked));
        if (!other.isEmpty())
            return {{}, false, QStringLiteral("%1 ist dem Konto %2 zugeordnet; der Kontoauszug ist vom Konto %3.").arg(bankName(*asked), other, iban)};
        return {asked, true, {}};
    }
    const QString verein = QString(db.scalar(QStringLiteral("SELECT IBAN FROM VEREIN LIMIT 1")).toString()).remove(u' ').toUpper();
    // With nothing asked, the association's IBAN is taken as Bank 1, but only while Bank 1 stores
    // no IBAN.
    if (verein == iban && stored.value(QStringLiteral("1")).isEmpty()) return {PaymentKind::Bank1, true, {}};
    return {{}, false,
            QStringLiteral("Das Konto %1 des Kontoauszugs ist keinem Zahlungskonto zugeordnet. Bitte angeben, ob es "
                           "Bank 1 oder Bank 2 ist.")
                .arg(iban)};
}

QString extensionOf(StatementFormat f) {
    switch (f) {
    case StatementFormat::Mt940: return QStringLiteral("sta");
    case StatementFormat::Csv: return QStringLiteral("csv");
    // Both camt formats are kept as "xml".
    default: return QStringLiteral("xml");
    }
}

// Entries of the statement read before, in other statements of the account: "Zeile n (…)".
QStringList readBefore(storage::Database& db, const ParsedStatement& s, const std::vector<QString>& keys) {
    // If one key appears in several statements, the one read last wins.
    QHash<QString, int> known;  // key → statement
    for (const auto& r : db.select(QStringLiteral("SELECT z.Kennung, z.KANr FROM AUSZUGSZEILE z JOIN KONTOAUSZUG k ON k.KANr = z.KANr"
                                                  " WHERE k.IBAN = ?"),
                                   {s.accountIban}))
        known.insert(r.text("Kennung"), r.toInt("KANr"));
    QStringList out;
    // keys runs parallel to s.entries, so i + 1 is the line number the entry would get.
    for (size_t i = 0; i < keys.size(); ++i)
        if (known.contains(keys[i])) {
            const StatementEntry& e = s.entries[i];
            out << QStringLiteral("Zeile %1 (%2, %3 €, %4) steht schon im Kontoauszug %5")
                       .arg(i + 1)
                       .arg(date(e.bookingDate), e.amount.toGerman(), e.name.isEmpty() ? e.remittance.left(30) : e.name)
                       .arg(known.value(keys[i]));
        }
    return out;
}

}  // namespace

ImportOutcome importStatement(AppContext& app, const QString& path, std::optional<PaymentKind> asked) {
    ImportOutcome out;
    storage::Database& db = app.db;
    QByteArray bytes;
    {
        const QFileInfo info(path);
        // The file is read directly only when it is a regular file within kMaxStatementBytes.
        if (info.isFile() && info.size() <= kMaxStatementBytes) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) bytes = f.read(kMaxStatementBytes + 1);
        }
    }
    // When no bytes were read, the reader is given the path instead. The checksum below is still
    // taken over the bytes read here.
    const ReadResult read = bytes.isEmpty() ? readStatementFile(path) : readStatement(bytes);
    if (!read.statement) {
        app.ui.error(QStringLiteral("Der Kontoauszug wird nicht eingelesen: ") + read.error);
        return out;
    }
    const ParsedStatement& s = *read.statement;

    const Account account = accountOf(db, s.accountIban, asked);
    if (!account.bank) {
        app.ui.error(account.problem);
        return out;
    }
    if (!bookkeeping::paymentAccountIknr(db, *account.bank)) {
        app.ui.error(QString::fromUtf8(bookkeeping::kPaymentAccountsMissing));
        return out;
    }
    // The SHA-256 of the file, as hex, stored as Pruefsumme for the duplicate check.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // The same file, or the same statement id on the same account, is refused whatever the name of
    // the file.
    if (const auto before = db.selectOne(QStringLiteral("SELECT KANr, Eingelesen FROM KONTOAUSZUG WHERE Pruefsumme = ? OR (IBAN = ? AND AuszugID = ?)"),
                                         {hash, s.accountIban, s.id})) {
        app.ui.error(QStringLiteral("Dieser Kontoauszug (%1) wurde bereits am %2 als Kontoauszug %3 eingelesen. Er wird nicht noch einmal gebucht.")
                         .arg(s.id, before->text("Eingelesen"))
                         .arg(before->toInt("KANr")));
        return out;
    }
    std::vector<QString> keys;
    keys.reserve(s.entries.size());
    for (const StatementEntry& e : s.entries) keys.push_back(entryKey(s.accountIban, e));
    if (const QStringList twice = readBefore(db, s, keys); !twice.isEmpty()) {
        // At most five repeated entries are listed, then an ellipsis.
        app.ui.error(QStringLiteral("Der Kontoauszug enthält Buchungen, die bereits eingelesen wurden; er wird nicht eingelesen:\n") +
                     twice.mid(0, 5).join(u'\n') + (twice.size() > 5 ? QStringLiteral("\n…") : QString()));
        return out;
    }

    const QString folder = QDir(app.paths.exchangeDir()).filePath(QString::fromUtf8(kStatementFolder));
    // This run is opened without a backup reason.
    storage::RunScope run(app, {.caption = QStringLiteral("Kontoauszug einlesen"), .errorContext = QStringLiteral("KONTOAUSZUG")});
    if (!run.started()) return out;
    std::unique_ptr<SafeOutputFile> kept;
    try {
        run.progress(QStringLiteral("Buchungen übernehmen"), int(s.entries.size()));
        storage::insertRow(
            db, QStringLiteral("KONTOAUSZUG"),
            {{"AuszugID", s.id}, {"Format", formatName(s.format)}, {"IBAN", s.accountIban},
             {"Zahlungskonto", bookkeeping::steeringKeyOf(*account.bank)}, {"Auszugsnr", s.sequence}, {"Von", date(s.from)},
             {"Bis", date(s.to)}, {"Salden", s.hasBalances}, {"Anfangssaldo", storage::mv(s.openingBalance)},
             {"Endsaldo", storage::mv(s.closingBalance)}, {"Pruefsumme", hash}, {"Eingelesen", formatDate(app.clock.today())},
             {"Zeilen", int(s.entries.size())}, {"Gebucht", false}});
        const qint64 kaNr = db.lastInsertId();
        // The IBAN is stored with the payment account inside the run, so a failure undoes it too.
        if (account.assign)
            storage::updateRows(db, QStringLiteral("ZAHLUNGSSTEUERUNG"), {{"IBAN", s.accountIban}}, QStringLiteral("Kennzeichen = ?"),
                                {bookkeeping::steeringKeyOf(*account.bank)});
        storage::RowInserter lines(db, QStringLiteral("AUSZUGSZEILE"),
                                   {"KANr", "Zeile", "Buchungsdatum", "Valuta", "Betrag", "Storno", "Name", "IBAN", "BIC",
                                    "Verwendungszweck", "Buchungstext", "Geschaeftsvorfall", "EndToEndID", "Referenz", "MandatID",
                                    "GlaeubigerID", "BankReferenz", "NachrichtID", "ZahlungsinfoID", "PostenAnzahl",
                                    "Rueckgabegrund", "Gebuehr", "Originalbetrag", "Kennung", "Entscheidung", "VonHand", "Gebucht"});
        storage::RowInserter details(db, QStringLiteral("AUSZUGSPOSTEN"), {"AZNr", "EndToEndID", "Betrag", "Name", "IBAN", "Rueckgabegrund"});
        for (size_t i = 0; i < s.entries.size(); ++i) {
            const StatementEntry& e = s.entries[i];
            // Each line starts undecided ('o'), not set by hand and not booked. Its Zeile is i +
            // 1, which readBefore reports and statementVoucherNumber uses.
            lines.insert(
                {kaNr, int(i + 1), date(e.bookingDate), date(e.valueDate), storage::mv(e.amount), e.reversal, e.name, e.iban, e.bic,
                 e.remittance, e.bookingText, e.transactionCode, e.endToEndId, e.creditorReference, e.mandateId, e.creditorId,
                 e.bankReference, e.messageId, e.paymentInfoId, e.batchCount, e.returnReason, storage::mv(e.charges),
                 storage::mv(e.originalAmount), keys[i], QStringLiteral("o"), false, false});
            // Details are stored only for entries with more than one; bookCollective reads them as
            // the invoices credited.
            if (e.details.size() > 1) {
                // The line's id is taken right after its insert, before the details refer to it.
                const qint64 azNr = db.lastInsertId();
                for (const EntryDetail& d : e.details)
                    details.insert({azNr, d.endToEndId, storage::mv(d.amount), d.name, d.iban, d.returnReason});
            }
            if (!run.step()) {
                (void)run.cancel(QStringLiteral("Das Einlesen wurde abgebrochen."));
                return out;
            }
        }
        // Runs after all lines are stored and returns the counts reported in the protocol.
        out.counts = matchStatement(db, int(kaNr));

        // The original file, whole under its temporary name until the statement is committed.
        const QString name = QStringLiteral("Kontoauszug-%1.%2").arg(kaNr, 6, 10, QLatin1Char('0')).arg(extensionOf(s.format));
        if (!QDir().mkpath(folder)) {
            (void)run.fail(QStringLiteral("Fehler beim Anlegen des Verzeichnisses: %1!").arg(folder));
            return out;
        }
        kept = std::make_unique<SafeOutputFile>(QDir(folder).filePath(name));
        // The copy is written and completed but stays under its temporary name until publish.
        if (!kept->open() || !kept->write(bytes) || !kept->complete()) {
            (void)run.fail(QStringLiteral("Die Kopie des Kontoauszugs konnte nicht abgelegt werden.\n") + kept->errorMessage());
            return out;
        }
        // The copy's name is recorded on the statement before the run ends.
        storage::updateRows(db, QStringLiteral("KONTOAUSZUG"), {{"Datei", name}}, QStringLiteral("KANr = ?"), {kaNr});
        out.KANr = int(kaNr);
        out.keptFile = kept->target();
    } catch (const storage::StorageError& e) {
        (void)run.fail(e, QStringLiteral("Der Kontoauszug wurde nicht eingelesen."));
        return ImportOutcome{};
    }
    out.lines = int(s.entries.size());
    out.bank = *account.bank;
    run.protocol(QStringLiteral("Kontoauszug %1 (%2, %3, Konto %4) eingelesen: %5 Buchungen")
                     .arg(out.KANr)
                     .arg(s.id, formatName(s.format), s.accountIban)
                     .arg(out.lines));
    run.protocol(QStringLiteral("zugeordnet %1, Rücklastschriften %2, Vorschläge %3, sonstige %4")
                     .arg(out.counts.matched)
                     .arg(out.counts.returned)
                     .arg(out.counts.suggested)
                     .arg(out.counts.other));
    if (!run.finish()) return ImportOutcome{};
    // The copy is published only after the run has committed; if that fails, the statement stays
    // read and only a warning is shown.
    if (!kept->publish()) {
        // The statement is in the books; only the copy is missing. The original is where it was.
        kept->cancel();
        app.ui.warning(QStringLiteral("Der Kontoauszug ist eingelesen, die Kopie unter Datenaustausch konnte nicht abgelegt werden.\n") +
                       kept->errorMessage());
    }
    return out;
}

}  // namespace plvx::bankimport
