/*
 * Builds three protocol reports for the billing year taken from the program status.
 * Bankverbindungen_pruefen checks the payment type, mandate and bank details of each invoiced
 * person and of the association, and stores IBAN and BIC again with blanks removed.
 * Lastschriftmandate_ausgeben lists the direct-debit mandates, and Zahlungsdaten lists the
 * invoices of one payment kind. Each function builds its lines in memory and replaces the run
 * protocol through writeProtocol inside a transaction; a StorageError is reported and turned into
 * nothing or false. The first two call markInvoicedPersons in that same transaction before they
 * read the persons.
 */
#include "bank/bank_check.h"

#include "common/account_checks.h"
#include "billing/invoiced_persons.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "common/texts.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "storage/transaction.h"

namespace plvx::bank {
namespace {

using storage::Row;

// Without a program status record the year is 0, so the mandate and invoice lookups then search
// for year "0".
int billingYearOf(storage::Database& db) {
    const auto s = storage::readProgramStatus(db);
    return s ? s->Jahresrechnung : 0;
}

// Years are compared with Jahr and Rechnungsjahr as text, so 2023 is passed as "2023".
QString yearText(int y) { return QString::number(y); }

// The persons the check and the mandate list walk.
std::vector<Row> invoicedPersons(storage::Database& db) {
    // Persons are sorted by name and first name with the DE collation; PNr breaks ties between
    // equal names, so the order stays the same from run to run.
    return db.select(QStringLiteral(
        "SELECT PNr, Name, Vorname, Zahlungsartschluessel FROM PERSON WHERE Geloescht = 0 AND Rechnung = 1"
        " ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"));
}

// A mandate counts only for its own year; one stored for another year is not found.
std::optional<Row> mandateOf(storage::Database& db, int pnr, int year) {
    return db.selectOne(QStringLiteral("SELECT * FROM MANDAT WHERE PNr = ? AND Jahr = ?"), {pnr, yearText(year)});
}

// Text that is not an ISO date, including empty text, is shown unchanged.
QString shownDate(const QString& stored) {
    const QDate d = QDate::fromString(stored, Qt::ISODate);
    return d.isValid() ? formatDate(d) : stored;
}

// Protocol lines with the count of "Fehler: " lines.
struct Lines {
    QStringList lines;
    // Only lines added through error() are counted; this count feeds the summary line and the
    // return value.
    int errors = 0;
    void add(const QString& l) { lines << l; }
    void error(const QString& l) {
        lines << l;
        ++errors;
    }
};

// The IBAN or BIC check of one stored value: lines for a failure, and the cleaned text when it
// is shorter than the stored one (blanks removed), which the caller stores.
std::optional<QString> checkAccountField(Lines& out, const QString& stored, const BankDataCheck& check,
                                         const QString& errorHead, bool headOnOwnLine) {
    // A failed check adds one counted line. For a person the message follows the head on the same
    // line; for the association (headOnOwnLine) the message goes indented on a line of its own.
    // Either way a line with the stored and the normalised text follows.
    if (!check.valid) {
        if (headOnOwnLine) {
            out.error(errorHead);
            out.add(QStringLiteral("   ") + check.message);
        } else {
            out.error(errorHead + check.message);
        }
        out.add(QStringLiteral("   ") + stored + QStringLiteral(" -> ") + check.normalized);
    }
    // The cleaned text is stored only when it is non-empty and strictly shorter: "AB 12" becomes
    // "AB12" (5 to 4 characters). This also happens when the check failed. Text of the same length
    // gives nothing back.
    if (!check.normalized.isEmpty() && check.normalized.size() < stored.size()) {
        out.add(QStringLiteral("Sonderzeichen entfernt!"));
        return check.normalized;
    }
    return std::nullopt;
}

void writeProtocol(storage::Database& db, const QStringList& lines) {
    storage::RunProtocol protocol(db);
    // Clearing first replaces the previous run's protocol; this runs in the caller's transaction.
    protocol.clear();
    for (const QString& l : lines) protocol.append(l);
}

}  // namespace

std::optional<int> Bankverbindungen_pruefen(AppContext& app) {
    storage::Database& db = app.db;
    const int Y = billingYearOf(db);
    Lines out;
    try {
        storage::Transaction tx(db);
        // The invoiced marks are refreshed before invoicedPersons filters on Rechnung.
        billing::markInvoicedPersons(db);
        // The association's creditor ID is required only when at least one person pays by direct
        // debit ("l").
        bool directDebitSeen = false;
        for (const Row& p : invoicedPersons(db)) {
            const QString N = p.text("Name") + QStringLiteral(", ") + p.text("Vorname");
            const QString head = QStringLiteral("Fehler: ") + N + QStringLiteral(" : ");
            // Without a payment type the invoice reaches no SEPA file, payment code or print filter.
            if (!billing::isPaymentType(p.text("Zahlungsartschluessel"))) {
                out.error(head + QStringLiteral("Keine Zahlungsart (Lastschrift, Überweisung, Bar) angegeben."));
                continue;
            }
            // Transfer and cash payers pass once their payment type is valid; only "l" goes on to
            // the mandate checks.
            if (p.text("Zahlungsartschluessel") != QLatin1String("l")) continue;
            directDebitSeen = true;
            const int pnr = p.toInt("PNr");
            const auto m = mandateOf(db, pnr, Y);
            if (!m) {
                out.error(head + QStringLiteral("Kein Lastschriftmandat vorhanden. "));
                continue;
            }
            const QString id = m->text("MandatID");
            // The mandate ID, date, IBAN and BIC are each checked independently, so one person can
            // add several errors.
            if (id.trimmed().isEmpty()) {
                out.error(head + QStringLiteral("Mandats-ID fehlt"));
            } else if (const CheckedText chars = mandateCharacters(id); !chars.ok) {
                // The bank refuses a reference outside the SEPA characters.
                out.error(head + QStringLiteral("Mandats-ID enthält unzulässige Zeichen: ") + chars.offending);
            }
            if (m->text("MandatDatum").trimmed().isEmpty()) out.error(head + QStringLiteral("Unterschriftsdatum Mandat fehlt"));
            const QString iban = m->text("IBAN"), bic = m->text("BIC");
            if (iban.trimmed().isEmpty()) {
                out.error(head + QStringLiteral("IBAN nicht gepflegt."));
            } else if (auto cleaned = checkAccountField(out, iban, checkIban(iban), head, false)) {
                storage::updateRows(db, QStringLiteral("MANDAT"), {{"IBAN", *cleaned}}, QStringLiteral("PNr = ? AND Jahr = ?"),
                                    {pnr, yearText(Y)});
            }
            if (bic.trimmed().isEmpty()) {
                out.error(head + QStringLiteral("BIC nicht gepflegt."));
            } else if (auto cleaned = checkAccountField(out, bic, checkBic(bic), head, false)) {
                storage::updateRows(db, QStringLiteral("MANDAT"), {{"BIC", *cleaned}}, QStringLiteral("PNr = ? AND Jahr = ?"),
                                    {pnr, yearText(Y)});
            }
        }

        // The first VEREIN row is read with its rowid as rid so it can be updated. Without any
        // row, Row() is used, field() gives empty text, and all four fields are reported missing.
        const Row v = db.selectOne(QStringLiteral("SELECT rowid AS rid, * FROM VEREIN LIMIT 1")).value_or(Row());
        auto field = [&](const char* f) { return v.has(QString::fromLatin1(f)) ? v.text(QString::fromLatin1(f)) : QString(); };
        // The fields of the association record that are empty, by the labels of its dialog.
        QStringList missing;
        for (const auto& [name, label] : {std::pair{"Name", "Name"}, std::pair{"Bankname", "Bankname"},
                                          std::pair{"IBAN", "IBAN"}, std::pair{"BIC", "BIC"}})
            if (field(name).trimmed().isEmpty()) missing << QString::fromUtf8(label);
        // When any field is missing, this counts as a single error, and the creditor-ID, IBAN and
        // BIC checks are skipped.
        if (!missing.isEmpty()) {
            out.error(QStringLiteral("Fehler: Bankverbindung für den Verein nichtvollständig gepflegt!"));
            out.add(QStringLiteral("Es fehlt in den Vereinsdaten: ") + missing.join(QStringLiteral(", ")));
        } else {
            if (directDebitSeen && field("GlaeubigerID").trimmed().isEmpty())
                out.error(QStringLiteral("Fehler: Bankverbindung Verein Gläubiger-ID fehlt. "));
            const QString head = QStringLiteral("Fehler: Bankverbindung Verein: ");
            // headOnOwnLine puts "Fehler: Bankverbindung Verein: " on its own line, with the check
            // message indented below it.
            if (auto cleaned = checkAccountField(out, field("IBAN"), checkIban(field("IBAN")), head, true))
                storage::updateRows(db, QStringLiteral("VEREIN"), {{"IBAN", *cleaned}}, QStringLiteral("rowid = ?"), {v.value("rid")});
            if (auto cleaned = checkAccountField(out, field("BIC"), checkBic(field("BIC")), head, true))
                storage::updateRows(db, QStringLiteral("VEREIN"), {{"BIC", *cleaned}}, QStringLiteral("rowid = ?"), {v.value("rid")});
        }
        // Three counted errors give "Es wurden 3 Fehler gefunden.".
        out.add(out.errors == 0 ? QStringLiteral("Es wurden keine Fehler gefunden.")
                                : QStringLiteral("Es wurden %1 Fehler gefunden.").arg(out.errors));
        // The protocol is written before commit, so the protocol and the cleaned IBAN and BIC
        // values are committed together.
        writeProtocol(db, out.lines);
        tx.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Person"), e.messages(), e.technical());
        return std::nullopt;
    }
    // The result is the number of error lines, 0 when everything passed, and nothing after a
    // storage error.
    return out.errors;
}

std::optional<int> Lastschriftmandate_ausgeben(AppContext& app) {
    storage::Database& db = app.db;
    const int Y = billingYearOf(db);
    // These header lines open the protocol.
    QStringList lines{QStringLiteral("Lastschriftmandate: "), QStringLiteral("------------------- "), QString()};
    int count = 0;
    try {
        storage::Transaction tx(db);
        billing::markInvoicedPersons(db);
        for (const Row& p : invoicedPersons(db)) {
            if (p.text("Zahlungsartschluessel") != QLatin1String("l")) continue;
            const QString N = p.text("Name") + QStringLiteral(", ") + p.text("Vorname");
            const auto m = mandateOf(db, p.toInt("PNr"), Y);
            if (!m) {
                lines << QStringLiteral("Fehler: ") + N + QStringLiteral(" : Kein Lastschriftmandat vorhanden. ");
                continue;
            }
            // Forbidden characters only raise a message; the mandate is still listed and counted.
            if (const CheckedText chars = mandateCharacters(m->text("MandatID")); !chars.ok)
                app.ui.error(QStringLiteral("Die Mandats-ID darf keine Sonderzeichen enthalten.\n\r") + chars.offending);
            lines << N
                  << QStringLiteral("Mandat- ID: ") + m->text("MandatID") + QStringLiteral("  unterschrieben am: ") +
                         shownDate(m->text("MandatDatum"))
                  << QStringLiteral("  IBAN: ") + m->text("IBAN") + QStringLiteral("  BIC:  ") + m->text("BIC")
                  << QStringLiteral("  Bank: ") + m->text("Bankname") << QString();
            // Only persons with a mandate are counted; a missing mandate adds an error line but no
            // count.
            ++count;
        }
        lines << QStringLiteral(" Es wurden %1 Lastschriftmandate gefunden.").arg(count);
        writeProtocol(db, lines);
        tx.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Person"), e.messages(), e.technical());
        return std::nullopt;
    }
    return count;
}

// isError may be null, and it is set to true only for "u". Any kind that is not known falls
// through to the last text.
QString emptyPaymentDataText(const QString& kind, bool* isError) {
    if (isError) *isError = kind == QLatin1String("u");
    if (kind == QLatin1String("l")) return QStringLiteral("Es sind keine Lastschriftdaten vorhanden");
    if (kind == QLatin1String("g")) return QStringLiteral("Es sind keine Gutschriftdaten vorhanden");
    if (kind == QLatin1String("u")) return QStringLiteral("Es sind keine Daten für Überweisungsträger vorhanden");
    return QStringLiteral("Es sind keine sonstigen Zahlungsdaten vorhanden");
}

bool Zahlungsdaten(AppContext& app, const QString& kind, bool invoicedOnly) {
    storage::Database& db = app.db;
    const int Y = billingYearOf(db);
    // Any kind other than "l", "u" or "g" is headed as cash payers, "BARZAHLER".
    const QString word = kind == QLatin1String("l")   ? QStringLiteral("LASTSCHRIFTEN")
                         : kind == QLatin1String("u") ? QStringLiteral("ÜBERWEISUNGEN")
                         : kind == QLatin1String("g") ? QStringLiteral("GUTSCHRIFTEN")
                                                      : QStringLiteral("BARZAHLER");
    QStringList lines{QStringLiteral("Zahlungsverkehr Bank: Bereitstehende Daten Jahresrechnung ") + word +
                      QStringLiteral(" vom ") + formatDate(app.clock.today())};
    // This gives one row per invoice of year Y, left-joined with the person. Kolonie and GBez come
    // from the person's lowest-numbered garden in PAECHTER. The query runs outside any
    // transaction.
    const auto invoices = db.select(
        QStringLiteral("SELECT j.Rechnungsnr, j.PNr, j.Rechnungsbetrag, j.Sollstellung, p.Name, p.Vorname,"
                       " p.Zahlungsartschluessel, p.Geloescht, p.Rechnung,"
                       " (SELECT g.Kolonie FROM PAECHTER t JOIN GARTEN g ON g.GNr = t.GNr WHERE t.MNr = j.PNr"
                       "   ORDER BY t.GNr LIMIT 1) AS Kolonie,"
                       " (SELECT g.GBez FROM PAECHTER t JOIN GARTEN g ON g.GNr = t.GNr WHERE t.MNr = j.PNr"
                       "   ORDER BY t.GNr LIMIT 1) AS GBez"
                       " FROM JAHRESRECHNUNG j LEFT JOIN PERSON p ON p.PNr = j.PNr WHERE j.Rechnungsjahr = ?"
                       " ORDER BY j.Rechnungsjahr, j.Bezeichnung COLLATE DE, j.Rechnungsnr"),
        {yearText(Y)});
    // Only the first invoice's Sollstellung is checked; the warning does not stop the listing.
    if (!invoices.empty() && !invoices.front().boolean("Sollstellung"))
        app.ui.error(QStringLiteral("Jahresrechnungen sind noch nicht sollgestellt!"));
    // The header is padded: the name part to 50 characters, the whole line to 70.
    lines << QString(QStringLiteral("Name, Vorname  Kolonie/Garten").leftJustified(50) + QStringLiteral("Betrag")).leftJustified(70)
          << QStringLiteral("     BIC/IBAN");
    int count = 0;
    const bool g = kind == QLatin1String("g");
    for (const Row& inv : invoices) {
        // When all three person columns are null, the left join found no person.
        if (inv.isNull(QStringLiteral("Name")) && inv.isNull(QStringLiteral("Vorname")) && inv.isNull(QStringLiteral("Geloescht")))
            continue;  // no such person
        if (inv.boolean("Geloescht") || (invoicedOnly && !inv.boolean("Rechnung"))) continue;
        const Money amount = inv.money("Rechnungsbetrag");
        // Credits ("g") take only negative amounts, whatever the payment type. Other kinds take
        // positive amounts whose payment type equals kind. So -12 is skipped for "l", and an
        // amount of 0 is skipped for every kind.
        if (g ? !amount.isNegative() : (amount <= Money() || inv.text("Zahlungsartschluessel") != kind)) continue;
        const auto m = mandateOf(db, inv.toInt("PNr"), Y);
        // Direct debits and credits need an IBAN and a BIC, and a direct debit also needs a
        // mandate date. An incomplete entry adds an uncounted line, and the invoice is still
        // listed.
        if (kind == QLatin1String("l") || g) {
            const bool complete = m && !m->text("IBAN").isEmpty() && !m->text("BIC").isEmpty() &&
                                  (g || !m->text("MandatDatum").isEmpty());
            if (!complete)
                lines << QStringLiteral("Fehler: Bankverbindung ") + inv.text("Name") + QStringLiteral(", ") +
                             inv.text("Vorname") + QStringLiteral(" nicht gepflegt!");
        }
        QString left = inv.text("Name") + QStringLiteral(", ") + inv.text("Vorname");
        if (!inv.isNull(QStringLiteral("GBez")))
            left += QStringLiteral("  ") + inv.text("Kolonie") + QLatin1Char('/') + inv.text("GBez");
        // The left part is cut to 50 characters (the third argument), then the amount is added in
        // the currency unit of year Y.
        lines << left.leftJustified(50, QLatin1Char(' '), true) + amount.toGerman(currencyUnit(Y));
        // Transfer and cash lists show the person's mandate of the year when there is one.
        if (m) lines << QStringLiteral("     ") + m->text("BIC") + QLatin1Char('/') + m->text("IBAN");
        ++count;
    }
    lines << QStringLiteral("Gefundene Datensätze: %1").arg(count);
    try {
        // Only the protocol write runs in a transaction; the invoice query before it is only read.
        storage::Transaction tx(db);
        writeProtocol(db, lines);
        tx.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Protokoll"), e.messages(), e.technical());
        return false;
    }
    // true only when at least one invoice was listed; false also after a storage error.
    return count > 0;
}

}  // namespace plvx::bank
