/*
 * Builds and writes the mail-merge control files. controlTable reads either the selected annual
 * invoices or the selected persons (optionally with one year's mandates) into a header and rows of
 * texts. encodeControlFile maps each field to Windows-1252, guards it for spreadsheets, joins the
 * lines and ends each with CR LF. writeControlFile writes those bytes through SafeOutputFile,
 * reports the outcome and logs any character changes to the run protocol.
 */
#include "output/address_export.h"

#include "common/interaction.h"
#include "common/safe_output.h"
#include "common/storage_error_report.h"
#include "common/texts.h"
#include "common/transliteration.h"
#include "storage/database.h"
#include "storage/run_protocol.h"
#include "storage/transaction.h"

#include <QDate>
#include <QDir>

namespace plvx::output {

namespace {

// These 18 names match, in order, the person row built in controlTable: 4 name fields, 9 contact
// fields, the birth date and 4 garden fields; change both together.
const QStringList kPersonHeader = {"Anrede", "Name", "Vorname", "AdrZusatz", "Strasse", "LKZ", "PLZ", "Ort", "TelnrP",
                                   "TelnrG", "TelnrFax", "TelnrMobil", "Email", "Geburtsdatum", "Mitgliedsnr", "Kolonie",
                                   "Garten", "Obmann"};
const QStringList kMandateHeader = {"MandatID", "MandatDatum", "CreditorID", "IBAN", "BIC", "Bankname"};
// 21 columns: the invoice's salutation and name, the 9 contact and 4 garden fields, then the 5
// invoice fields; no address supplement or birth date here.
const QStringList kInvoiceHeader = {"Anrede", "Name", "Vorname", "Strasse", "LKZ", "PLZ", "Ort", "TelnrP", "TelnrG",
                                    "TelnrFax", "TelnrMobil", "Email", "Mitgliedsnr", "Kolonie", "Garten", "Obmann",
                                    "Rechnung", "Rechnungsdatum", "Rechnungsbetrag", "Restbetrag", "Zahlungsdatum"};

// A person with the garden of the first tenancy, its colony and the colony's steward; `PNr` of
// the person comes from the outer query.
const QString kPersonColumns = QStringLiteral(
    "p.Geschlecht, p.Name, p.Vorname, p.AdrZusatz, p.Strasse, p.LKZ, p.PLZ, p.Ort, p.TelNrP, p.TelNrG, p.TelFax1, "
    "p.TelHandy1, p.EMail1, p.GebDat, p.Mitgliedsnummer, g.Kolonie AS GartenKolonie, g.GBez, s.Vorname AS OVorname, "
    "s.Name AS OName ");
// The tenancy with the smallest rowid counts as the first; every join is LEFT, so a person without
// tenancy, garden, colony or steward still yields a row with those columns empty.
const QString kPersonJoins = QStringLiteral(
    "LEFT JOIN PAECHTER t ON t.rowid = (SELECT min(rowid) FROM PAECHTER WHERE MNr = p.PNr) "
    "LEFT JOIN GARTEN g ON g.GNr = t.GNr "
    "LEFT JOIN KOLONIE k ON k.KolonieNr = g.Kolonie "
    "LEFT JOIN PERSON s ON s.PNr = k.MNr ");

// Any key other than w, m or a, an empty one included, gives an empty salutation.
QString salutation(const QString& key) {
    if (key == u"w") return QStringLiteral("Frau");
    if (key == u"m") return QStringLiteral("Herr");
    if (key == u"a") return QStringLiteral("An");
    return QString();
}

QString textOf(const storage::Row& r, const QString& column) { return r.text(column); }

// First name and name joined by a space; with no steward both are empty and the field is a single
// space.
QString steward(const storage::Row& r) { return r.text(QStringLiteral("OVorname")) + u' ' + r.text(QStringLiteral("OName")); }

// A stored yyyy-MM-dd text becomes dd.MM.yyyy; an empty or any other text is returned unchanged.
QString dateText(const QString& stored) {
    const QDate iso = QDate::fromString(stored, Qt::ISODate);
    return iso.isValid() ? iso.toString(QStringLiteral("dd.MM.yyyy")) : stored;
}

}  // namespace

QString controlAmount(Money amount) { return currencyText(amount, QString()); }

ControlTable controlTable(storage::Database& db, ControlFile kind, int year) {
    ControlTable t;
    auto contact = [](const storage::Row& r) {
        return QStringList{textOf(r, "Strasse"), textOf(r, "LKZ"),      textOf(r, "PLZ"),       textOf(r, "Ort"),
                           textOf(r, "TelNrP"),  textOf(r, "TelNrG"),   textOf(r, "TelFax1"),   textOf(r, "TelHandy1"),
                           textOf(r, "EMail1")};
    };
    auto garden = [](const storage::Row& r) {
        return QStringList{textOf(r, "Mitgliedsnummer"), textOf(r, "GartenKolonie"), textOf(r, "GBez"), steward(r)};
    };
    // Invoice rows take the salutation stored with the invoice as it is, not mapped through
    // salutation(), and their dates are not reformatted.
    if (kind == ControlFile::OffeneRechnungen) {
        t.header = kInvoiceHeader;
        // The PERSON join is LEFT, so an invoice whose person is missing still gives a row with
        // empty person fields; rows follow the invoices' RNr.
        for (const storage::Row& r : db.select(
                 QStringLiteral("SELECT j.Anrede AS RAnrede, j.Bezeichnung, j.Rechnungsdatum, j.Rechnungsbetrag, j.Restbetrag, "
                                "j.Zahlungsdatum, ") +
                 kPersonColumns + QStringLiteral("FROM JAHRESRECHNUNG j LEFT JOIN PERSON p ON p.PNr = j.PNr ") + kPersonJoins +
                 QStringLiteral("WHERE j.RNr > 0 ORDER BY j.RNr"))) {
            QStringList row{textOf(r, "RAnrede"), textOf(r, "Name"), textOf(r, "Vorname")};
            row += contact(r);
            row += garden(r);
            row << textOf(r, "Bezeichnung") << textOf(r, "Rechnungsdatum") << controlAmount(r.money("Rechnungsbetrag"))
                << controlAmount(r.money("Restbetrag")) << textOf(r, "Zahlungsdatum");
            t.rows.push_back(row);
        }
        return t;
    }
    const bool mandates = kind == ControlFile::AdressenMandate;
    t.header = kPersonHeader;
    if (mandates) t.header += kMandateHeader;
    QString sql = QStringLiteral("SELECT ") + kPersonColumns;
    if (mandates)
        sql += QStringLiteral(", m.MandatID, m.MandatDatum, m.CreditorID, m.IBAN, m.BIC, m.Bankname ");
    sql += QStringLiteral("FROM PERSON p ") + kPersonJoins;
    QVariantList params;
    if (mandates) {
        // The year sits in the join condition, not in WHERE, so a person without a mandate of that
        // year still appears with empty mandate fields; several such mandates give one row each.
        sql += QStringLiteral("LEFT JOIN MANDAT m ON m.PNr = p.PNr AND m.Jahr = ? ");
        params << QString::number(year);
    }
    // Persons sharing an RNr are ordered by PNr, so the row order is fixed.
    sql += QStringLiteral("WHERE p.RNr > 0 ORDER BY p.RNr, p.PNr");
    for (const storage::Row& r : db.select(sql, params)) {
        QStringList row{salutation(textOf(r, "Geschlecht")), textOf(r, "Name"), textOf(r, "Vorname"), textOf(r, "AdrZusatz")};
        row += contact(r);
        row << textOf(r, "GebDat");
        row += garden(r);
        if (mandates)
            row << textOf(r, "MandatID") << dateText(textOf(r, "MandatDatum")) << textOf(r, "CreditorID") << textOf(r, "IBAN")
                << textOf(r, "BIC") << textOf(r, "Bankname");
        t.rows.push_back(row);
    }
    return t;
}

QStringList controlFileLines(const ControlTable& table) {
    QStringList lines;
    auto line = [&](const QStringList& fields) {
        QStringList out;
        for (const QString& f : fields) out << semicolonField(f);
        lines << out.join(u';');
    };
    line(table.header);
    for (const QStringList& r : table.rows) line(r);
    return lines;
}

EncodedControlFile encodeControlFile(const ControlTable& table) {
    EncodedControlFile out;
    // Field by field, before the quoting (a base letter may be a ";": the Greek question mark),
    // and then guarded against formulas (a full-width "＝" becomes "="). The amounts read as
    // numbers and stay as they are.
    auto encoded = [&](const QStringList& fields) {
        QStringList written;
        for (const QString& f : fields) {
            // A character counts as present only if it lies in the Basic Multilingual Plane and
            // Windows-1252 has it; anything else is transliterated or becomes ?.
            const Transliteration t = transliterate(f, [](char32_t c) { return c <= 0xFFFF && inWindows1252(QChar(c)); }, u'?');
            written << spreadsheetText(t.text);
            // Counts add up over all fields of the file; each distinct change text is kept once,
            // in order of first appearance.
            out.transliterated += t.transliterated;
            out.substituted += t.substituted;
            for (const QString& c : t.changes)
                if (!out.changes.contains(c)) out.changes << c;
        }
        return written;
    };
    // The header is encoded like any row, so its changes join the totals.
    ControlTable written{encoded(table.header), {}};
    for (const QStringList& r : table.rows) written.rows.push_back(encoded(r));
    // Every line, the last one included, ends with CR LF.
    for (const QString& line : controlFileLines(written)) out.bytes += toWindows1252(line) + "\r\n";
    return out;
}

bool writeControlFile(AppContext& app, ControlFile kind, const QString& path, int year) {
    // The whole file is built in memory before the output file is opened.
    const EncodedControlFile file = encodeControlFile(controlTable(app.db, kind, year));
    const QByteArray& bytes = file.bytes;
    SafeOutputFile out(path);
    auto fail = [&](const QString& text) {
        // The output's own error message, when it has one, follows the fixed text on a line of its
        // own.
        app.ui.error(out.errorMessage().isEmpty() ? text : text + u'\n' + out.errorMessage());
        return false;
    };
    if (!out.open()) return fail(QStringLiteral("Datei kann nicht angelegt werden"));
    // commit() runs only after a complete write; a failed write or commit returns false with the
    // same text.
    if (!out.write(bytes) || !out.commit()) return fail(QStringLiteral("Fehler beim Schreiben der Datei!"));
    QString done = QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path) + QStringLiteral(" wurde erstellt.");
    QStringList counts;
    // Verb agreement: 1 gives wurde, 2 or more give wurden.
    auto were = [](int n) { return n == 1 ? QStringLiteral("wurde") : QStringLiteral("wurden"); };
    if (file.transliterated > 0)
        counts << QStringLiteral("%1 Zeichen ohne Entsprechung in Windows-1252 %2 umschrieben.")
                      .arg(file.transliterated)
                      .arg(were(file.transliterated));
    if (file.substituted > 0)
        counts << QStringLiteral("%1 Zeichen ohne Entsprechung in Windows-1252 %2 als \"?\" geschrieben.")
                      .arg(file.substituted)
                      .arg(were(file.substituted));
    if (!counts.isEmpty()) {
        // Written after the file: the protocol tells the changes when the message is gone.
        try {
            // The protocol is cleared and given one entry: the path line, the counts and each
            // change. A storage error here is reported, but the file stays written and the
            // function still returns true.
            storage::Transaction tx(app.db);
            storage::RunProtocol protocol(app.db);
            protocol.clear();
            protocol.append(QStringList{QStringLiteral("Steuerdatei ") + QDir::toNativeSeparators(path)} + counts + file.changes);
            tx.commit();
        } catch (const storage::StorageError& e) {
            reportStorageError(app.ui, app.log, QStringLiteral("PROTOKOLL"), e.messages(), e.technical());
        }
        // The counts also follow the success message, one per line.
        done += u'\n' + counts.join(u'\n');
    }
    app.ui.information(done);
    return true;
}

}  // namespace plvx::output
