/*
 * Seeds a test database with the club's bank details, direct-debit members, their mandates and
 * posted annual invoices for one billing year, writing the rows directly through storage inserts
 * and updates, and checks written SEPA files against an XML schema with xmllint. A Collection is
 * built over an open database and a year. Its constructor replaces the VEREIN row and marks that
 * year's invoices as created; later calls add PERSON, MANDAT and JAHRESRECHNUNG rows. invoice()
 * reads the person's name, so person() should come first. The Collection holds a reference, so the
 * database must outlive it.
 */
#pragma once
// Posted annual invoices of direct-debit payers with their mandates, made directly in the tables:
// the starting point of SEPA files and payments.

#include "common/dates.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace plvx::test {

// The constructor writes these into VEREIN, and tests can expect the same values in the files they
// generate.
inline const QString kVereinIban = QStringLiteral("DE02120300000000202051");
inline const QString kVereinBic = QStringLiteral("BYLADEM1001");
inline const QString kCreditorId = QStringLiteral("DE98ZZZ09999999999");

class Collection {
public:
    explicit Collection(storage::Database& db, int year) : db_(db), year_(year) {
        // After this delete and the one insert, VEREIN holds exactly one row, which is the row
        // verein() later changes.
        db_.exec(QStringLiteral("DELETE FROM VEREIN"));
        storage::insertRow(db_, QStringLiteral("VEREIN"),
                           {{"Name", QStringLiteral("Kleingartenverein Am Teich e.V.")},
                            {"Kurzname", QStringLiteral("KGV Am Teich")},
                            {"Bankname", QStringLiteral("Stadtsparkasse")},
                            {"IBAN", kVereinIban},
                            {"BIC", kVereinBic},
                            {"GlaeubigerID", kCreditorId}});
        // A new Collection starts with the year's invoices created; a test calls
        // invoicesCreated(false) afterwards for the opposite state.
        invoicesCreated();
    }

    int year() const { return year_; }

    // The invoices of the billing year exist (JErstellung = Jahresrechnung = year).
    void invoicesCreated(bool created = true) {
        // Updates every PROGRAMMSTATUS row. For year 2024 with created false, Jahresrechnung
        // becomes 2024 and JErstellung 2023.
        db_.exec(QStringLiteral("UPDATE PROGRAMMSTATUS SET Jahresrechnung = ?, JErstellung = ?"),
                 {year_, created ? year_ : year_ - 1});
    }

    void verein(const char* field, const QString& value) {
        // The field name is read as Latin-1. The condition "1 = 1" matches every VEREIN row, which
        // here is the single row inserted by the constructor.
        storage::updateRows(db_, QStringLiteral("VEREIN"), {{QString::fromLatin1(field), value}}, QStringLiteral("1 = 1"), {});
    }

    // A member paying by `method` ("l" direct debit).
    int person(int pnr, const QString& name, const QString& vorname, const QString& method = QStringLiteral("l")) {
        storage::insertRow(db_, QStringLiteral("PERSON"),
                           {{"PNr", pnr}, {"Name", name}, {"Vorname", vorname}, {"Zahlungsartschluessel", method},
                            {"Beitragsschluessel", QStringLiteral("a")}, {"Mitglied", true}, {"Geloescht", false},
                            {"Rechnung", true}});
        // Returns the number unchanged, so the call can be written straight into the arguments of
        // mandate() or invoice().
        return pnr;
    }

    // One MANDAT row; the defaults give a usable account and date, so tests only set what they
    // care about.
    struct MandateRow {
        QString MandatID;
        QString IBAN = QStringLiteral("DE89370400440532013000");
        QString BIC = QStringLiteral("COBADEFFXXX");
        QString MandatDatum = QStringLiteral("01.05.2020");
        bool Verwendet = false;
        QString CreditorID = QString();
        QString CreditorName = QString();
    };
    // Jahr is stored as text. When MandatDatum is empty the column is not written at all, rather
    // than written as an empty string.
    void mandate(int pnr, int year, const MandateRow& m) {
        storage::Values v{{"PNr", pnr},           {"Jahr", QString::number(year)}, {"MandatID", m.MandatID},
                          {"IBAN", m.IBAN},       {"BIC", m.BIC},                  {"Verwendet", m.Verwendet},
                          {"CreditorID", m.CreditorID}, {"CreditorName", m.CreditorName}};
        if (!m.MandatDatum.isEmpty()) v.emplace_back("MandatDatum", m.MandatDatum);
        storage::insertRow(db_, QStringLiteral("MANDAT"), v);
    }
    // A mandate for the billing year with only the ID set and every other field at its default.
    void mandate(int pnr, const QString& id) { mandate(pnr, year_, MandateRow{id}); }

    // The invoice of the person in the year: number = year digits + person digits.
    qint64 invoice(int pnr, Money amount, bool posted = true, int year = 0, const QString& ueberschrift = {}) {
        // A year of 0 means the Collection's billing year.
        const int y = year ? year : year_;
        // The digits are joined, not added: year 2024 and PNr 17 give "202417", which is 202417.
        const qint64 rnr = QString(QString::number(y) + QString::number(pnr)).toLongLong();
        const auto person = db_.selectOne(QStringLiteral("SELECT Name FROM PERSON WHERE PNr = ?"), {pnr});
        // Without a PERSON row the name is empty, and Bezeichnung becomes " 2024".
        const QString name = person ? person->text("Name") : QString();
        // Restbetrag equals Rechnungsbetrag, so the invoice starts fully open; posted sets
        // Sollstellung.
        storage::insertRow(db_, QStringLiteral("JAHRESRECHNUNG"),
                           {{"Rechnungsnr", rnr},
                            {"PNr", pnr},
                            {"Ueberschrift", ueberschrift.isEmpty() ? QString::number(y) : ueberschrift},
                            {"Rechnungsdatum", QString(QStringLiteral("01.03.%1").arg(y))},
                            {"Rechnungsjahr", QString::number(y)},
                            {"Rechnungsbetrag", storage::mv(amount)},
                            {"Restbetrag", storage::mv(amount)},
                            {"Sollstellung", posted},
                            {"Gedruckt", false},
                            {"Bezeichnung", QString(name + QStringLiteral(" ") + QString::number(y))},
                            {"Name", name}});
        return rnr;
    }

private:
    storage::Database& db_;
    int year_;
};

// xmllint against the official schema of the file's kind: empty when valid, else its complaint.
inline QString xmllintProblems(const QString& file, bool directDebit) {
    // Direct-debit files are checked against pain.008.003.02 and all others against
    // pain.001.003.03, both from the schema directory given by the PLVX_SEPA_SCHEMA_DIR macro.
    const QString xsd = QStringLiteral(PLVX_SEPA_SCHEMA_DIR) +
                        (directDebit ? QStringLiteral("/pain.008.003.02.xsd") : QStringLiteral("/pain.001.003.03.xsd"));
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), xsd, file});
    // The wait is 60 seconds. It also fails when xmllint cannot be started, so a missing tool
    // yields this message.
    if (!p.waitForFinished(60000)) return QStringLiteral("xmllint did not finish");
    // Only a normal exit with code 0 counts as valid; a crash or any other code returns xmllint's
    // stderr.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    return QString::fromUtf8(p.readAllStandardError());
}

}  // namespace plvx::test
