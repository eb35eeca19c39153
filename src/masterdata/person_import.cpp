/*
 * Imports one spreadsheet of persons by running each row through the same steps the member dialog
 * uses. A row is processed in this order: the Mitglied yes/no, a new person, the join, a status
 * check, the PERSON fields, the tenancy and the mandate. importPersons passes the column set, the
 * display-mode test and importRow to importRecords, and importRow reports each refusal through
 * app.ui. The join must come before savePerson, because statusChoices only offers member statuses
 * to a person who already has a member row.
 */
#include "masterdata/person_import.h"

#include "common/clock.h"
#include "common/interaction.h"
#include "masterdata/mandate.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "masterdata/tenancy.h"
#include "storage/program_status.h"


namespace plvx::masterdata {

namespace {

// Columns besides the PERSON fields.
const QStringList kExtraColumns{"Mitglied", "Eintrittsdatum", "Garten", "IBAN", "BIC", "MandatID", "MandatDatum"};

// Reads the Mitglied cell without regard to case or surrounding blanks. An empty cell counts as
// "no", so a file without the column imports only non-members. " Ja " gives true, while
// "vielleicht" gives nullopt, which importRow reports as an error.
std::optional<bool> yesNo(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == u"0" || t == u"nein" || t == u"n" || t == u"falsch" || t == u"false") return false;
    if (t == u"1" || t == u"ja" || t == u"j" || t == u"x" || t == u"wahr" || t == u"true") return true;
    return std::nullopt;
}

// One row through the rules of the member dialog. False when something was refused; the
// messages are then in `ui`.
bool importRow(AppContext& app, const QMap<QString, QString>& cells) {
    const auto value = [&](const QString& column) { return cells.value(column).trimmed(); };

    const auto member = yesNo(value("Mitglied"));
    if (!member) {
        app.ui.error(QStringLiteral("Mitglied: '%1' ist weder ja noch nein.").arg(value("Mitglied")));
        return false;
    }
    // The person row is created only after Mitglied has parsed, so a bad yes/no never costs a
    // number. Every later refusal returns false with the row already written.
    const auto pnr = createPerson(app);
    if (!pnr) return false;

    if (*member) {
        // checkEintrittsdatum normalises `joined` in place, and the normalised text is what join
        // stores.
        QString joined = value("Eintrittsdatum");
        if (!checkEintrittsdatum(joined, app.ui, app.clock)) return false;
        join(app, *pnr, joined);
    } else if (!value("Eintrittsdatum").isEmpty()) {
        app.ui.error(QStringLiteral("Ein Eintrittsdatum gibt es nur für Mitglieder (Spalte Mitglied)."));
        return false;
    }

    // A status the dialog offers members only: say what the row lacks, not just that it is refused.
    if (const QString status = value("Beitragsschluessel"); !status.isEmpty() && !*member &&
                                                            status != u"b" && status != u"-") {
        app.ui.error(QStringLiteral("Der Beitragsstatus '%1' ist nur für Mitglieder: Spalte Mitglied = ja und "
                                    "Eintrittsdatum.")
                         .arg(status));
        return false;
    }

    // Only the columns that are present and non-empty are posted. An empty cell therefore leaves
    // the default from createPerson, for example Beitragsschluessel 'b'.
    QVariantMap fields;
    for (const QString& f : editablePersonFields()) {
        if (!cells.contains(f) || cells.value(f).isEmpty()) continue;
        // Remarks and free text keep their blanks; codes and the rest are trimmed.
        fields.insert(f, f == u"Text" || f == u"Bemerkung" ? cells.value(f) : value(f));
    }
    if (!savePerson(app, *pnr, fields)) return false;

    if (const QString garden = value("Garten"); !garden.isEmpty()) {
        const auto gnr = findGarden(app.db, garden);
        if (!gnr) {
            app.ui.error(QStringLiteral("Den Garten %1 gibt es nicht.").arg(garden));
            return false;
        }
        if (!assignGarden(app, *pnr, *gnr)) return false;
    }

    // The mandate is touched only when at least one bank column has a value, so a row without bank
    // data creates no MANDAT entry.
    if (!value("IBAN").isEmpty() || !value("BIC").isEmpty() || !value("MandatID").isEmpty() ||
        !value("MandatDatum").isEmpty()) {
        const auto status = storage::readProgramStatus(app.db);
        // The mandate belongs to the billing year from the program status, or to the clock's year
        // when no status row can be read.
        MandateData mandate = mandateFor(app.db, app.clock, *pnr, status ? status->Jahresrechnung : app.clock.year());
        mandate.IBAN = value("IBAN");
        mandate.BIC = value("BIC");
        mandate.MandatID = value("MandatID");
        // IBAN, BIC and MandatID are always overwritten, even with empty text. MandatDatum,
        // however, keeps the date mandateFor supplied when the cell is empty.
        if (!value("MandatDatum").isEmpty()) mandate.MandatDatum = value("MandatDatum");
        mandate.Bankname = value("Bankname");
        if (!saveMandate(app, mandate)) return false;
    }
    return true;
}

}  // namespace

// The column set is editablePersonFields() plus kExtraColumns, with Name and Vorname given as the
// second argument. The display-mode test is handed over as a callable, and importRow as the
// handler for each row.
ImportResult importPersons(AppContext& app, const QByteArray& content) {
    // PERSON fields and the extra columns, named as in the tables.
    const ImportColumns columns{editablePersonFields() + kExtraColumns,
                                {QStringLiteral("Name"), QStringLiteral("Vorname")},
                                QStringLiteral("PERSON")};
    return importRecords(app, content, columns, [&app] { return memberDialogDisplayMode(app.db); }, importRow);
}

}  // namespace plvx::masterdata
