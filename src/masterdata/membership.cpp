/*
 * Keeps membership of a person. A MITGLIED row is what isMember tests, and join and leave add or
 * remove it while setting PERSON.Mitglied to match. partnerOf reads PARTNERSCHAFT; statusChoices
 * uses it to narrow the contribution statuses offered. leave and deletePerson refuse while
 * partner, garden, office or invoice ties remain. deletePerson flags the person as deleted instead
 * of removing the row.
 */
#include "masterdata/membership.h"

#include "common/interaction.h"
#include "masterdata/persons.h"
#include "masterdata/tenancy.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::masterdata {

using storage::Database;

namespace {

QString statusOf(Database& db, int pnr) {
    // An unknown person gives an empty status.
    return db.scalar(QStringLiteral("SELECT Beitragsschluessel FROM PERSON WHERE PNr = ?"), {pnr}).toString();
}

}  // namespace

bool isMember(Database& db, int pnr) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM MITGLIED WHERE MNr = ?"), {pnr}).toInt() > 0;
}

std::optional<int> partnerOf(Database& db, int pnr) {
    // Takes the other side of a partnership row. Rows where the person is PNr1 sort first, then
    // the lowest ENr. Example: rows (PNr1 5, PNr2 9, ENr 2) and (PNr1 7, PNr2 5, ENr 1) give
    // partner 9 for person 5. A null partner column gives nothing.
    const auto row = db.selectOne(
        QStringLiteral("SELECT CASE WHEN PNr1 = ? THEN PNr2 ELSE PNr1 END AS partner FROM PARTNERSCHAFT "
                       "WHERE PNr1 = ? OR PNr2 = ? ORDER BY (PNr1 = ?) DESC, ENr LIMIT 1"),
        {pnr, pnr, pnr, pnr});
    if (!row || row->isNull("partner")) return std::nullopt;
    return row->toInt("partner");
}

// The order of BEITRAGSSTATUS.Nummer is kept. A non-member is offered only "b" and "-", and only
// when the table has them. A member is never offered "b", and "e" only when there is a partner
// whose status is neither "e" nor "b". Example: a member whose partner has "e" gets every status
// but "b" and "e".
QStringList statusChoices(Database& db, int pnr) {
    QStringList all;
    for (const auto& r : db.select(QStringLiteral("SELECT Kennzeichen FROM BEITRAGSSTATUS ORDER BY Nummer")))
        all << r.text("Kennzeichen");
    QStringList excluded;
    if (!isMember(db, pnr)) {
        QStringList offered;
        for (const QString& k : all)
            if (k == u"b" || k == u"-") offered << k;
        return offered;
    }
    excluded << QStringLiteral("b");
    const auto partner = partnerOf(db, pnr);
    if (!partner) {
        excluded << QStringLiteral("e");
    } else {
        const QString partnerStatus = statusOf(db, *partner);
        if (partnerStatus == u"e" || partnerStatus == u"b") excluded << QStringLiteral("e");
    }
    QStringList offered;
    for (const QString& k : all)
        if (!excluded.contains(k)) offered << k;
    return offered;
}

bool join(AppContext& app, int pnr, const QString& eintrittsdatum) {
    // An existing member is left untouched, the entry date too. A new one starts with status "-".
    if (isMember(app.db, pnr)) return true;
    storage::Transaction step(app.db);
    storage::insertRow(app.db, QStringLiteral("MITGLIED"),
                       {{"MNr", pnr}, {"Eintrittsdatum", eintrittsdatum}, {"Auszeichnung", false},
                        {"Sonderfunktion", false}});
    storage::updateRows(app.db, QStringLiteral("PERSON"), {{"Beitragsschluessel", "-"}, {"Mitglied", true}},
                        QStringLiteral("PNr = ?"), {pnr});
    step.commit();
    return true;
}

// The date is trimmed before the check. Only the MITGLIED row changes, so the call has no effect
// for a non-member.
bool saveEintrittsdatum(AppContext& app, int pnr, QString eintrittsdatum) {
    eintrittsdatum = eintrittsdatum.trimmed();
    if (!checkEintrittsdatum(eintrittsdatum, app.ui, app.clock)) return false;
    storage::Transaction step(app.db);
    storage::updateRows(app.db, QStringLiteral("MITGLIED"), {{"Eintrittsdatum", eintrittsdatum}},
                        QStringLiteral("MNr = ?"), {pnr});
    step.commit();
    return true;
}

bool leave(AppContext& app, int pnr) {
    // A non-member is refused without a message. Then the checks run in order: partner paying the
    // partner contribution ("e"), a garden still held, and offices, which only ask. Once
    // confirmed, the offices go together with the membership.
    if (!isMember(app.db, pnr)) return false;
    if (const auto partner = partnerOf(app.db, pnr); partner && statusOf(app.db, *partner) == u"e") {
        app.ui.error(QStringLiteral("Die Mitgliedschaft kann nicht beendet werden:\n\rDer Partner zahlt den Partnerbeitrag."));
        return false;
    }
    if (!gardensOf(app.db, pnr).isEmpty()) {
        app.ui.error(QStringLiteral("Dem Mitglied ist noch ein Garten zugeordnet.\r\nKein Vereinsaustritt möglich!"));
        return false;
    }
    const bool holdsFunctions =
        app.db.scalar(QStringLiteral("SELECT count(*) FROM FUNKTIONSTRAEGER WHERE PNr = ?"), {pnr}).toInt() > 0;
    if (holdsFunctions &&
        !app.ui.confirmOkCancel(
            QStringLiteral("Dem Mitglied sind noch Sonderfunktionen zugeordnet.\r\nSoll es trotzdem gelöscht werden?")))
        return false;
    storage::Transaction step(app.db);
    storage::deleteRows(app.db, QStringLiteral("FUNKTIONSTRAEGER"), QStringLiteral("PNr = ?"), {pnr});
    storage::deleteRows(app.db, QStringLiteral("MITGLIED"), QStringLiteral("MNr = ?"), {pnr});
    storage::updateRows(app.db, QStringLiteral("PERSON"), {{"Mitglied", false}}, QStringLiteral("PNr = ?"), {pnr});
    step.commit();
    return true;
}

bool deletePerson(AppContext& app, int pnr) {
    Database& db = app.db;
    // The refusals come in this order: display mode, missing or already deleted person (silently),
    // open invoices of the calendar year, open invoices of the Jahresrechnung year, colony
    // steward, board member, partner flag, special function, then the question.
    if (memberDialogDisplayMode(db)) {
        app.ui.information(storage::displayModeText());
        return false;
    }
    const auto person = loadPerson(db, pnr, {"Geloescht", "Partner"});
    if (!person || person->boolean("Geloescht")) return false;
    // Without a program status both invoice checks are skipped.
    const auto status = storage::readProgramStatus(db);
    // Counts only invoices of the year with a positive Restbetrag; the year is passed as text.
    auto openInvoice = [&](int year) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE PNr = ? AND Rechnungsjahr = ? "
                                        "AND Restbetrag > 0"),
                         {pnr, QString::number(year)})
                   .toInt() > 0;
    };
    if (status && openInvoice(status->Kalenderjahr)) {
        app.ui.error(QStringLiteral("Es sind noch unbezahlte Rechnungen vorhanden!"));
        return false;
    }
    if (status && openInvoice(status->Jahresrechnung)) {
        app.ui.error(QStringLiteral("Es ist bereits eine Jahresrechnung für nächstes Jahr vorhanden!"));
        return false;
    }
    if (const auto colony = db.selectOne(
            QStringLiteral("SELECT KolonieNr FROM KOLONIE WHERE MNr = ? ORDER BY KolonieNr LIMIT 1"), {pnr})) {
        app.ui.error(QStringLiteral("Löschen nicht möglich: Obmann der Kolonie ") + colony->text("KolonieNr") +
                           QStringLiteral(" !"));
        return false;
    }
    if (db.scalar(QStringLiteral("SELECT count(*) FROM VORSTAND WHERE MNr = ?"), {pnr}).toInt() > 0) {
        app.ui.error(QStringLiteral("Löschen nicht möglich: Vorstandsmitglied"));
        return false;
    }
    if (person->boolean("Partner")) {
        app.ui.error(QStringLiteral("Löschen nicht möglich: Der Person ist ein Partner zugeordnet."));
        return false;
    }
    if (db.scalar(QStringLiteral("SELECT count(*) FROM FUNKTIONSTRAEGER WHERE PNr = ?"), {pnr}).toInt() > 0) {
        app.ui.error(QStringLiteral("Löschen nicht möglich: Der Person ist eine Sonderfunktion zugeordnet."));
        return false;
    }
    // The question names whom it deletes: a wrong row in the grid is seen before it is too late.
    if (!app.ui.confirmYesNo(QStringLiteral("Soll die Person wirklich gelöscht werden?\n") + personNameVorname(db, pnr)))
        return false;

    storage::Transaction step(db);
    // Every tenancy goes, not only the first: a deleted person must hold no garden.
    removeAllTenancies(db, pnr);
    storage::deleteRows(db, QStringLiteral("MITGLIED_VERSICHERUNG"), QStringLiteral("MNr = ?"), {pnr});
    storage::deleteRows(db, QStringLiteral("MITGLIED_UMLAGE"), QStringLiteral("MNr = ?"), {pnr});
    // The PERSON row stays, flagged Geloescht; its MITGLIED row is not deleted here.
    storage::updateRows(db, QStringLiteral("PERSON"), {{"Geloescht", true}}, QStringLiteral("PNr = ?"), {pnr});
    step.commit();
    return true;
}

}  // namespace plvx::masterdata
