/*
 * Runs the standard lists: the radio-group captions, the numbering of the chosen persons into
 * PERSON.RNr, and the hand-off to the print module or the control-file export. Both entry points,
 * runStandardList and writeStandardControlFile, first go through selectForList, which checks the
 * choice, asks for a colony and builds the heading's selection text. It then calls
 * computePrintOrder, which clears RNr, picks the persons, numbers them in the chosen order and
 * writes the numbers in one transaction. The print routines and the control file read those RNr
 * values afterwards, so the numbering must always come first.
 */
#include "lists/standard_list.h"

#include "common/interaction.h"
#include "output/address_export.h"
#include "output/standard_list_print.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QHash>
#include <QSet>

namespace plvx::lists {

// The order must follow ListOutput's values: outputHeading indexes this list by int(output), so
// reordering it changes the headings.
const QStringList& outputCaptions() {
    static const QStringList c = {
        QStringLiteral("Adressen"),          QStringLiteral("Telefonnummern"),
        QStringLiteral("E-Mail Adressen"),   QStringLiteral("Beiträge"),
        QStringLiteral("Gesamtdaten"),       QStringLiteral("Stammblätter"),
        QStringLiteral("Hebeliste"),         QStringLiteral("Hebeliste Versicherungen"),
        QStringLiteral("Hebeliste Umlagen"), QStringLiteral("Hebeliste Individualbeträge"),
        QStringLiteral("Steuerdatei Serienbrief"), QStringLiteral("Steuerdatei Serienbrief Mandate")};
    return c;
}

const QStringList& selectionCaptions() {
    static const QStringList c = {QStringLiteral("Gesamt"), QStringLiteral("Kolonie"),
                                  QStringLiteral("Fördermitglieder"), QStringLiteral("Bewerber")};
    return c;
}

const QStringList& orderCaptions() {
    static const QStringList c = {QStringLiteral("Name, Vorname"), QStringLiteral("Kolonie, Gartennummer"),
                                  QStringLiteral("Postleitzahl"), QStringLiteral("Gartennummer"),
                                  QStringLiteral("Mitgliedsnummer")};
    return c;
}

// Only the e-mail list's heading differs from its caption ("E-Mail Adressen").
QString outputHeading(ListOutput output) {
    if (output == ListOutput::EMail) return QStringLiteral("EMail Adressen");
    return outputCaptions().at(int(output));
}

// The filter "MNr IS NULL" takes no parameters, so the parameter list is empty.
void openStandardLists(storage::Database& db) {
    storage::Transaction tx(db);
    storage::updateRows(db, QStringLiteral("KOLONIE"), {{QStringLiteral("MNr"), 0}}, QStringLiteral("MNr IS NULL"), {});
    tx.commit();
}

// Every KOLONIE row is offered, including colonies without any garden; selectForList refuses those
// afterwards.
QList<int> colonyNumbers(storage::Database& db) {
    QList<int> numbers;
    for (const storage::Row& r : db.select(QStringLiteral("SELECT KolonieNr FROM KOLONIE ORDER BY KolonieNr")))
        numbers << r.toInt(QStringLiteral("KolonieNr"));
    return numbers;
}

namespace {

// Members not deleted: the persons every standard list chooses from. A flag never written
// counts as not deleted.
const QString kListed = QStringLiteral("COALESCE(Geloescht, 0) = 0 AND Mitglied = 1");

// Both garden orders number by garden: they switch both the selection (tenants only, marks from
// 10000) and the numbering step.
bool isGardenOrder(ListOrder o) { return o == ListOrder::KolonieGarten || o == ListOrder::Gartennummer; }

// Reads the column PNr of each row, which is why the tenant queries alias MNr AS PNr.
QList<qint64> pnrs(storage::Database& db, const QString& sql, const QVariantList& params = {}) {
    QList<qint64> out;
    for (const storage::Row& r : db.select(sql, params)) out << r.integer(QStringLiteral("PNr"));
    return out;
}

}  // namespace

// Returns the count of persons given a positive number, not of distinct numbers: in the garden
// orders, tenants of one garden share its count.
int computePrintOrder(storage::Database& db, ListSelection selection, ListOrder order, int colony) {
    storage::Transaction tx(db);
    // Clearing first means that a person left out of this list cannot keep a number from the
    // previous list.
    storage::updateRows(db, QStringLiteral("PERSON"), {{QStringLiteral("RNr"), 0}}, QStringLiteral("RNr <> 0"), {});

    // Step 1: the listed persons in name order (index iNameVorname), and who of them is selected
    // with which mark.
    const QString byName = QStringLiteral(" ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
    const std::vector<storage::Row> listed =
        db.select(QStringLiteral("SELECT PNr, Beitragsschluessel FROM PERSON WHERE ") + kListed + byName);
    // Values of 0 or below are dropped when writing, so a selected person can still be left out by
    // step 2.
    QHash<qint64, int> rnr;  // the selected persons and their number
    switch (selection) {
    case ListSelection::Bewerber:
    case ListSelection::Foerdermitglieder: {
        // The key is compared exactly against Beitragsschluessel, so any other spelling of "b" or
        // "f" is not selected.
        const QString key = selection == ListSelection::Bewerber ? QStringLiteral("b") : QStringLiteral("f");
        // With a garden order, persons without a garden keep 10000, 10001, … in name order and
        // so follow the tenants alphabetically.
        int mark = isGardenOrder(order) ? 10000 : 1;
        // Example with a garden order and three members of that key, in name order A, B, C: they
        // get 10000, 10001, 10002. Those who rent a garden are overwritten later with its count,
        // which stays small; the rest keep 10000 and up.
        for (const storage::Row& p : listed) {
            if (p.text(QStringLiteral("Beitragsschluessel")) != key) continue;
            rnr.insert(p.integer(QStringLiteral("PNr")), mark);
            if (isGardenOrder(order)) ++mark;
        }
        break;
    }
    // Only tenants of a garden in this colony who are also listed members get selected; tenants
    // who are not members drop out here.
    case ListSelection::Kolonie: {
        const QList<qint64> tenants = pnrs(db, QStringLiteral(
            "SELECT DISTINCT P.MNr AS PNr FROM GARTEN G JOIN PAECHTER P ON P.GNr = G.GNr WHERE G.Kolonie = ?"), {colony});
        const QSet<qint64> inColony(tenants.begin(), tenants.end());
        for (const storage::Row& p : listed)
            if (inColony.contains(p.integer(QStringLiteral("PNr")))) rnr.insert(p.integer(QStringLiteral("PNr")), 1);
        break;
    }
    case ListSelection::Gesamt: {
        // The garden orders list tenants only; the others every listed person.
        QSet<qint64> tenants;
        if (isGardenOrder(order))
            for (qint64 p : pnrs(db, QStringLiteral("SELECT DISTINCT MNr AS PNr FROM PAECHTER"))) tenants.insert(p);
        for (const storage::Row& p : listed)
            if (!isGardenOrder(order) || tenants.contains(p.integer(QStringLiteral("PNr"))))
                rnr.insert(p.integer(QStringLiteral("PNr")), 1);
        break;
    }
    }

    // Step 2: the order.
    auto numberInOrder = [&](const QString& orderBy) {
        int n = 0;
        for (const storage::Row& p : db.select(QStringLiteral("SELECT PNr, Mitgliedsnummer FROM PERSON WHERE ") + kListed + orderBy)) {
            const qint64 pnr = p.integer(QStringLiteral("PNr"));
            if (!rnr.contains(pnr)) continue;
            if (order == ListOrder::Mitgliedsnummer && p.integer(QStringLiteral("Mitgliedsnummer")) < 1) rnr[pnr] = 0;
            else rnr[pnr] = ++n;
        }
    };
    switch (order) {
    case ListOrder::NameVorname: numberInOrder(byName); break;
    // Same postcode: by name, as the reader looks for a person.
    case ListOrder::Postleitzahl: numberInOrder(QStringLiteral(" ORDER BY PLZ, Name COLLATE DE, Vorname COLLATE DE, PNr")); break;
    case ListOrder::Mitgliedsnummer: numberInOrder(QStringLiteral(" ORDER BY Mitgliedsnummer, PNr")); break;
    // Garden orders skip numberInOrder: a selected person who rents no garden keeps the step 1
    // mark.
    case ListOrder::KolonieGarten:
    case ListOrder::Gartennummer: {
        // Every garden counts from 1; a tenant among the selected takes its garden's count (the
        // last one when he holds several).
        QString sql = QStringLiteral("SELECT G.GNr, P.MNr FROM GARTEN G LEFT JOIN PAECHTER P ON P.GNr = G.GNr");
        QVariantList params;
        if (selection == ListSelection::Kolonie) {
            sql += QStringLiteral(" WHERE G.Kolonie = ?");
            params << colony;
        }
        // "Kolonie, Gartennummer" counts colony by colony; "Gartennummer" counts across all
        // colonies by GNr alone.
        sql += order == ListOrder::KolonieGarten ? QStringLiteral(" ORDER BY G.Kolonie, G.GNr, P.MNr")
                                                 : QStringLiteral(" ORDER BY G.GNr, P.MNr");
        int count = 0;
        QString lastGarden;
        // The first row must raise the count no matter what GNr it has, so the comparison with the
        // previous garden is skipped for it.
        bool first = true;
        for (const storage::Row& g : db.select(sql, params)) {
            const QString gnr = g.text(QStringLiteral("GNr"));
            if (first || gnr != lastGarden) ++count;
            first = false;
            lastGarden = gnr;
            if (g.isNull(QStringLiteral("MNr"))) continue;
            const qint64 tenant = g.integer(QStringLiteral("MNr"));
            if (rnr.contains(tenant)) rnr[tenant] = count;
        }
        break;
    }
    }

    // One prepared statement is reused for every person; reset clears the previous run before
    // rebinding.
    storage::Statement& set = db.cached(QStringLiteral("UPDATE PERSON SET RNr = ? WHERE PNr = ?"));
    int numbered = 0;
    for (auto it = rnr.cbegin(); it != rnr.cend(); ++it) {
        if (it.value() <= 0) continue;
        set.reset();
        set.bindInt64(1, it.value()).bindInt64(2, it.key()).run();
        ++numbered;
    }
    // The clearing and the new numbers become visible together.
    tx.commit();
    return numbered;
}

namespace {

// Steps 1 to 3: the choice checked, the colony asked for, the persons numbered. The selection's
// text for the heading; nothing after the message.
std::optional<QString> selectForList(AppContext& app, const StandardListChoice& choice,
                                     const std::function<std::optional<int>()>& chooseColony) {
    // No output chosen: the message is shown before any colony is asked for or any row is changed.
    if (!choice.output) {
        app.ui.information(QStringLiteral("Bitte Ausgabe festlegen!"));
        return std::nullopt;
    }
    QString selectionText;
    int colony = 0;
    switch (choice.selection) {
    case ListSelection::Gesamt: break;
    case ListSelection::Kolonie: {
        // A missing chooseColony callback counts as a cancelled choice.
        const std::optional<int> chosen = chooseColony ? chooseColony() : std::nullopt;
        if (!chosen) {
            app.ui.information(QStringLiteral("Keine Daten ausgewählt!"));
            return std::nullopt;
        }
        colony = *chosen;
        // A colony without gardens has no tenants to list, so it is refused instead of giving an
        // empty list.
        if (app.db.scalar(QStringLiteral("SELECT count(*) FROM GARTEN WHERE Kolonie = ?"), {colony}).toInt() == 0) {
            app.ui.error(QStringLiteral("Kolonie nicht vorhanden!"));
            return std::nullopt;
        }
        const QString text = app.db.scalar(QStringLiteral("SELECT Text FROM KOLONIE WHERE KolonieNr = ?"), {colony}).toString();
        // Example: colony 3 with the text "Nord" gives " Kolonie 3  Nord", which is appended to
        // the output's heading.
        selectionText = QStringLiteral(" Kolonie ") + QString::number(colony) + QStringLiteral("  ") + text;
        break;
    }
    case ListSelection::Foerdermitglieder: selectionText = QStringLiteral(" Fördermitglieder"); break;
    case ListSelection::Bewerber: selectionText = QStringLiteral(" Bewerber"); break;
    }
    // The count is ignored, so an empty selection still goes on to the print routine or the file
    // choice.
    computePrintOrder(app.db, choice.selection, choice.order, colony);
    return selectionText;
}

}  // namespace

bool writeStandardControlFile(AppContext& app, const StandardListChoice& choice,
                              const std::function<std::optional<int>()>& chooseColony,
                              const std::function<QString()>& chooseFile) {
    // Printing outputs return false at once with no message; an unset output passes here and gets
    // its message in selectForList.
    if (choice.output && !writesControlFile(*choice.output)) return false;
    if (!selectForList(app, choice, chooseColony)) return false;
    // The file is asked for only after the numbering, so cancelling here leaves the new RNr values
    // in place.
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty()) return false;
    // The mandate variant takes the billing year from the print module.
    if (*choice.output == ListOutput::SerienbriefMandate)
        return output::writeControlFile(app, output::ControlFile::AdressenMandate, path, output::ListStandardDruck(app).billingYear());
    return output::writeControlFile(app, output::ControlFile::Adressen, path);
}

std::optional<reports::ReportRequest> runStandardList(AppContext& app, const StandardListChoice& choice,
                                                      const std::function<std::optional<int>()>& chooseColony) {
    const std::optional<QString> selectionText = selectForList(app, choice, chooseColony);
    if (!selectionText) return std::nullopt;

    // Example: Adressen with colony 3 gives "Adressen Kolonie 3  Nord".
    const QString heading = outputHeading(*choice.output) + *selectionText;
    output::ListStandardDruck print(app);
    switch (*choice.output) {
    case ListOutput::Adressen: return print.adressen(heading);
    case ListOutput::Telefon: return print.telefon(heading);
    case ListOutput::EMail: return print.email(heading);
    case ListOutput::Beitraege: return print.beitraege(heading);
    case ListOutput::Gesamtdaten: return print.gesamtdaten(heading);
    // The master sheets take no heading.
    case ListOutput::Stammblaetter: return print.stammblaetter();
    case ListOutput::Hebeliste: return print.hebeliste(heading);
    case ListOutput::HebelisteVersicherungen: return print.hebelisteVersicherungen(heading);
    case ListOutput::HebelisteUmlagen: return print.hebelisteUmlagen(heading);
    case ListOutput::HebelisteIndividual: return print.hebelisteIndividual(heading);
    // The persons are already numbered here; the file is written only through
    // writeStandardControlFile.
    case ListOutput::Serienbrief:
    case ListOutput::SerienbriefMandate:
        return std::nullopt;  // no report: writeStandardControlFile
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}

}  // namespace plvx::lists
