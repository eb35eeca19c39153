/*
 * Creates the program's records: each *_anlegen method turns its input struct into field values
 * and hands them to create. create draws the internal number by counter name, puts it first among
 * the values and inserts the row. A storage failure of a single insert is reported to the user,
 * with the counter name as context, and returned as Fehler, while a lost transaction propagates.
 * Konto_anlegen adds the account's placement on its group's statement line, and Buchungen_anlegen
 * numbers many bookings and writes them in one insert.
 */
#include "storage/record_creators.h"

#include "common/storage_error_report.h"
#include "storage/number_allocation.h"
#include "storage/row_writer.h"
#include "storage/statement_lines.h"

namespace plvx::storage {

Created TFTabFunc::create(const QString& counter, const QString& table, const QString& numberField, Values values) {
    Created result;
    // number_get_next gives −1 for an unknown counter or an unreadable table, and then nothing is
    // inserted or reported here. A busy database or a lost transaction thrown by it passes
    // straight out of create.
    result.number = number_get_next(db_, counter);
    if (result.number < 0) return result;
    values.insert(values.begin(), {numberField, result.number});
    try {
        insertRow(db_, table, values);
        // Fehler is cleared only once insertRow has returned.
        result.Fehler = false;
    } catch (const StorageError& e) {
        if (e.transactionLost()) throw;  // the caller's whole run has failed, not this row
        // The failed INSERT left no row; the context is the table's name as the user knows it.
        reportStorageError(ui_, log_, counter, e.messages(), e.technical());
    }
    return result;
}

Created TFTabFunc::Konto_anlegen(const KontoNeu& k) {
    // Every balance field starts at zero. The statement-line placement follows only when the
    // insert succeeded.
    const Money zero;
    Created c = create(QStringLiteral("Konto"), QStringLiteral("KONTO"), QStringLiteral("IKNr"),
                       {{"KNr", k.KNr}, {"Jahr", k.Jahr}, {"SaldoText", k.SaldoText}, {"Abgeschlossen", k.Abgeschlossen},
                        {"Automatisch", k.Automatisch}, {"Steuerschluessel", k.Steuerschluessel},
                        {"Bezeichnung", k.Bezeichnung}, {"Kontengruppe", k.Kontengruppe}, {"Saldo", mv(zero)},
                        {"Stand", mv(zero)}, {"Soll", mv(zero)}, {"Haben", mv(zero)}, {"EBWert", mv(zero)}});
    if (c.Fehler) return c;
    // Every account the program or the user opens is on its group's statement line at once.
    try {
        // If placement fails, the KONTO row from create is already written: the result carries its
        // number with Fehler set.
        placeOnGroupLine(db_, k.KNr, k.Kontengruppe);
    } catch (const StorageError& e) {
        reportStorageError(ui_, log_, QStringLiteral("Konto"), e.messages(), e.technical());
        c.Fehler = true;
    }
    return c;
}

Created TFTabFunc::Rechnungsposten_anlegen(const RechnungspostenNeu& r) {
    return create(QStringLiteral("Rechnungsposten"), QStringLiteral("RECHNUNGSPOSTEN"), QStringLiteral("IPNr"),
                  {{"PostenNr", r.PostenNr}, {"Jahr", r.Jahr}, {"Ausgabenkontonr", r.Ausgabenkontonr},
                   {"Einnahmenkontonr", r.Einnahmenkontonr}, {"Kurztext", r.Kurztext},
                   {"Bezeichnung", r.Bezeichnung}});
}

Created TFTabFunc::Umlage_anlegen(const UmlageNeu& u) {
    return create(QStringLiteral("Umlage"), QStringLiteral("UMLAGE"), QStringLiteral("UNr"),
                  {{"Jahr", u.Jahr}, {"Nummer", u.Nummer}, {"URNr", u.URNr}, {"Betrag", mv(u.Betrag)},
                   {"Rechnungsposten", u.Rechnungsposten}, {"Kurzbezeichnung", u.Kurzbezeichnung},
                   {"Bezeichnung", u.Bezeichnung}});
}

Created TFTabFunc::Versicherung_anlegen(const VersicherungNeu& v) {
    return create(QStringLiteral("Versicherung"), QStringLiteral("VERSICHERUNG"), QStringLiteral("VNr"),
                  {{"Jahr", v.Jahr}, {"Nummer", v.Nummer}, {"VRNr", v.VRNr}, {"Beitrag", mv(v.Beitrag)},
                   {"Beitragsart", v.Beitragsart}, {"Rechnungsposten", v.Rechnungsposten},
                   {"Kurzbezeichnung", v.Kurzbezeichnung}, {"Bezeichnung", v.Bezeichnung}});
}

Created TFTabFunc::Staffelbeitrag_anlegen(const StaffelbeitragNeu& s) {
    return create(QStringLiteral("Staffelbeitrag"), QStringLiteral("STAFFELBEITRAG"), QStringLiteral("ENr"),
                  {{"VNr", s.VNr}, {"SNr", s.SNr}, {"Betrag", mv(s.Betrag)}, {"Bezeichnung", s.Bezeichnung}});
}

namespace {

// A booking's fields; a booking without tax account leaves it empty.
Values bookingValues(const BuchungNeu& b) {
    // The field order is fixed, so every booking yields its values in the same column order.
    // Buchungen_anlegen relies on this when it takes the names from the first booking only.
    return {{"Jahr", b.Jahr}, {"Konto", b.Konto}, {"Betrag", mv(b.Betrag)}, {"Buchungstyp", b.Buchungstyp},
            {"Gegenkonto", b.Gegenkonto}, {"Belegnr", b.Belegnr}, {"Datum", b.Datum}, {"Text", b.Text},
            {"Steuer", b.Steuer}, {"Steuerschluessel", b.Steuerschluessel}, {"Prozent", b.Prozent},
            {"Steuertyp", b.Steuertyp}, {"Steuerbetrag", mv(b.Steuerbetrag)}, {"Gebucht", b.Gebucht},
            {"Steuerkonto", b.Steuerkonto != 0 ? QVariant(b.Steuerkonto) : QVariant()}};
}

}  // namespace

// A single booking uses the same field list as the batch path.
Created TFTabFunc::Buchung_anlegen(const BuchungNeu& b) {
    return create(QStringLiteral("Buchung"), QStringLiteral("BUCHUNG"), QStringLiteral("BNr"), bookingValues(b));
}

std::optional<std::vector<int>> TFTabFunc::Buchungen_anlegen(const std::vector<BuchungNeu>& bookings) {
    std::vector<int> numbers;
    std::vector<QVariantList> rows;
    QStringList fields{QStringLiteral("BNr")};
    for (const BuchungNeu& b : bookings) {
        // In a file the highest + 1 counts on from the first (the rows are not written yet); a
        // server hands out each number once.
        const int number = numbers.empty() || db_.onServer() ? number_get_next(db_, QStringLiteral("Buchung")) : numbers.back() + 1;
        // Example in a file whose highest BNr is 41: three bookings get 42, 43 and 44 with one
        // query. A failed number aborts before any row is written; on a server the numbers already
        // drawn stay unused.
        if (number < 0) return std::nullopt;
        numbers.push_back(number);
        QVariantList row{number};
        for (const auto& [name, value] : bookingValues(b)) {
            // Field names are collected from the first booking only, after BNr, which is already
            // first.
            if (rows.empty()) fields << name;
            row << value;
        }
        rows.push_back(std::move(row));
    }
    try {
        // All rows go in one insert. A failure is reported once for the batch, and the caller gets
        // nullopt rather than a partial list.
        insertRows(db_, QStringLiteral("BUCHUNG"), fields, rows);
    } catch (const StorageError& e) {
        if (e.transactionLost()) throw;
        reportStorageError(ui_, log_, QStringLiteral("Buchung"), e.messages(), e.technical());
        return std::nullopt;
    }
    return numbers;
}

Created TFTabFunc::Kontenblatt_anlegen(const KontenblattNeu& k) {
    return create(QStringLiteral("Kontenblatt"), QStringLiteral("KONTENBLATT"), QStringLiteral("KBINr"),
                  {{"Jahr", k.Jahr}, {"KontoNr", k.KontoNr}, {"KBNr", k.KBNr}, {"BNrAnfang", k.BNrAnfang},
                   {"BNrEnde", k.BNrEnde}, {"Ausdruck", k.Ausdruck}, {"SaldoUeber", mv(k.SaldoUeber)},
                   {"SollUeber", mv(k.SollUeber)}, {"HabenUeber", mv(k.HabenUeber)}, {"Saldo", mv(k.Saldo)},
                   {"Soll", mv(k.Soll)}, {"Haben", mv(k.Haben)}, {"RNr", k.RNr}, {"EBWertUeber", mv(k.EBWertUeber)},
                   {"EBWertKzUeber", k.EBWertKzUeber}, {"EBWert", mv(k.EBWert)}, {"EBWertKz", k.EBWertKz},
                   {"DatumUeber", k.DatumUeber}, {"DatumLB", k.DatumLB}, {"EBWertDruck", k.EBWertDruck}});
}

Created TFTabFunc::Sammelzahlung_anlegen(const SammelzahlungNeu& s) {
    Values v{{"Datum", s.Datum}, {"Typ", s.Typ}, {"Jahr", s.Jahr}, {"Ausgefuehrt", s.Ausgefuehrt},
             {"Anzahl", s.Anzahl}};
    // DiskNr, DateiNr and BNr are written only when positive; otherwise the column is left out of
    // the insert.
    if (s.DiskNr > 0) v.emplace_back("DiskNr", s.DiskNr);
    if (s.DateiNr > 0) v.emplace_back("DateiNr", s.DateiNr);
    if (s.BNr > 0) v.emplace_back("BNr", s.BNr);
    return create(QStringLiteral("Sammelzahlung"), QStringLiteral("SAMMELZAHLUNG"), QStringLiteral("SZNr"),
                  std::move(v));
}

}  // namespace plvx::storage
