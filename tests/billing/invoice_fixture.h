#pragma once
// Gardens, fees, prices and settlements for the invoice run, and read-backs of invoices,
// their lines and the books.

#include "billing_fixture.h"

namespace plvx::test {

class InvoiceTest : public BillingTest {
protected:
    // Every invoiced person needs a payment type: cash unless a test says otherwise.
    int person(int pnr, const QString& name, const QString& vorname, const QString& key = QStringLiteral("a"),
               bool deleted = false) {
        BillingTest::person(pnr, name, vorname, key, deleted);
        db.exec("UPDATE PERSON SET Zahlungsartschluessel = 'b' WHERE PNr = ?", {pnr});
        return pnr;
    }
    void price(const char* field, double value) { db.exec(QStringLiteral("UPDATE VEREIN SET %1 = ?").arg(field), {value}); }
    void fees(const QString& key, const char* land, const char* verein, const char* b1 = "0", const char* b2 = "0") {
        storage::updateRows(db, "BEITRAGSSTATUS",
                            {{"BeitragLand", storage::mv(eur(land))}, {"BeitragVerein", storage::mv(eur(verein))},
                             {"Beitrag1", storage::mv(eur(b1))}, {"Beitrag2", storage::mv(eur(b2))}},
                            "Kennzeichen = ?", {key});
    }
    void garden(int pnr, const QString& gnr, double area, int level, storage::Values more = {}) {
        storage::Values v{{"GNr", gnr}, {"GBez", gnr}, {"Kolonie", 1}, {"Flaeche", area}, {"Pachtpreis", level}};
        for (auto& m : more) v.push_back(m);
        storage::insertRow(db, "GARTEN", v);
        storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr}});
    }
    void partners(int a, int b) {
        db.exec("UPDATE PERSON SET Partner = 1 WHERE PNr IN (?, ?)", {a, b});
        storage::insertRow(db, "PARTNERSCHAFT", {{"PNr1", a}, {"PNr2", b}});
    }
    void settlement(const QString& table, int pnr, const char* type, const char* amount, int y = 2026) {
        storage::insertRow(db, table, {{"PNr", pnr}, {"RTyp", QString::fromLatin1(type)}, {"Jahr", y},
                                       {"RBetrag", storage::mv(eur(amount))}});
    }

    // A booked invoice of `amount` for a new person `pnr` paying by `pay` ("l", "u", "b") from `plz`,
    // unmarked for printing; `more` adds fields of the invoice.
    void billed(int pnr, const QString& name, const QString& pay, const QString& plz, const char* amount,
                storage::Values more = {}) {
        person(pnr, name, "X");
        db.exec("UPDATE PERSON SET Zahlungsartschluessel = ?, PLZ = ? WHERE PNr = ?", {pay, plz, pnr});
        storage::Values v{{"Rechnungsnr", 2026000 + pnr}, {"PNr", pnr}, {"Rechnungsdatum", "15.03.2026"},
                          {"Rechnungsjahr", "2026"}, {"Rechnungsbetrag", storage::mv(eur(amount))},
                          {"Sollstellung", true}, {"Restbetrag", storage::mv(eur(amount))}, {"Gedruckt", false},
                          {"Name", name}, {"Vorname", "X"}, {"RNr", 0}};
        for (auto& m : more) v.push_back(m);
        storage::insertRow(db, "JAHRESRECHNUNG", v);
    }
    // PNr of the invoices marked for printing, in their print order.
    QList<int> marked() {
        QList<int> out;
        for (const auto& r : db.select("SELECT PNr FROM JAHRESRECHNUNG WHERE RNr > 0 ORDER BY RNr")) out << r.toInt("PNr");
        return out;
    }

    // "code amount" per bookkeeping line in line order, e.g. "p 5,63".
    QStringList lines(int pnr) {
        QStringList out;
        for (const auto& r : db.select(
                 "SELECT s.Kennzeichen AS c, d.Betrag FROM RECHNUNGSDETAIL d "
                 "JOIN RECHNUNGSPOSTEN p ON p.IPNr = d.PostenINr "
                 "JOIN RECHNUNGSSTEUERUNG s ON p.PostenNr = s.Postennr OR "
                 "  (s.Kennzeichen IN ('u', 'v') AND p.PostenNr BETWEEN s.Postennr AND s.Postennr + 9) "
                 "JOIN JAHRESRECHNUNG j ON j.Rechnungsnr = d.Rechnungsnr WHERE j.PNr = ? ORDER BY d.ENr",
                 {pnr}))
            out << r.text("c") + u' ' + r.money("Betrag").toPlain();
        return out;
    }
    bool hasInvoice(int pnr) { return count("JAHRESRECHNUNG", "PNr = ?", {pnr}) == 1; }
    Money invoiceMoney(int pnr, const QString& field) { return money("JAHRESRECHNUNG", field, "PNr = ?", {pnr}); }
    QString invoiceText(int pnr, const QString& column) { return field("JAHRESRECHNUNG", column, "PNr = ?", {pnr}).toString(); }

    // Every row of a table as text, in key order: for comparing before and after.
    QString dump(const QString& table, const QString& order, const QString& columns = "*") {
        QString out;
        for (const auto& r : db.select("SELECT " + columns + " FROM " + table + " ORDER BY " + order)) {
            for (int i = 0; i < r.columnCount(); ++i) out += r.value(i).toString() + u'|';
            out += u'\n';
        }
        return out;
    }
    QString state() { return field("PROGRAMMSTATUS", "JErstellung", "1 = 1", {}).toString(); }
};

}  // namespace plvx::test
