/*
 * Checks, reads and writes the per-person, per-year direct-debit mandates in MANDAT. One
 * RecordBinding maps the MandateData fields to their columns and serves reading rows, inserting
 * and updating. mandateFor gives either the stored row or an unsaved proposal filled from the
 * person and the first VEREIN row. saveMandate runs every check before it changes the caller's
 * MandateData, then updates or inserts inside a transaction. saveMandateAndPaymentMethod opens an
 * outer transaction around saveMandate and savePerson and commits it only when both succeed.
 */
#include "masterdata/mandate.h"

#include "common/account_checks.h"
#include "common/sepa_format.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/texts.h"
#include "masterdata/persons.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::masterdata {

using storage::Database;

std::optional<QString> checkMandateId(Database& db, Interaction& ui, const QString& typed, int pnr,
                                      MandateIdField field) {
    // Blanks go before counting, so "ab 12 34" counts six characters and passes. An empty or blank
    // field counts 0 and gets the too-short message.
    QString id = removeBlanks(typed);
    if (id.size() < 6) {
        ui.error(QStringLiteral("Die Mandats-ID muss mindestens 6 Stellen lang sein."));
        return std::nullopt;
    }
    if (id.size() > 35) {
        ui.error(QStringLiteral("Die Mandats-ID darf höchstens 35 Stellen lang sein."));
        return std::nullopt;
    }
    // mandateCharacters gives ok and the offending characters. The member dialog frames them
    // between "Position" and "Ende", while the mandate dialog appends them plainly.
    const CheckedText characters = mandateCharacters(id);
    if (!characters.ok) {
        if (field == MandateIdField::MemberDialog)
            ui.error(QStringLiteral("Position: 1 - \n\rDie Mandats-ID darf keine Sonderzeichen enthalten.\n\r"
                                    "Falschezeichen :      ") +
                     characters.offending + QStringLiteral("\n\r") + QStringLiteral("Ende "));
        else
            ui.error(QStringLiteral("Die Mandats-ID darf keine Sonderzeichen enthalten.\n\r") + characters.offending);
        return std::nullopt;
    }
    id = id.toUpper();
    // Every stored reference went through this check and is upper case already: a plain
    // comparison finds it without converting each row.
    if (const auto other = db.selectOne(
            QStringLiteral("SELECT Name, Vorname FROM MANDAT WHERE MandatID = ? AND PNr <> ? LIMIT 1"),
            {id, pnr})) {
        // The lookup skips rows of `pnr` itself, so one person may keep the same reference in
        // several years. Only another person holding it refuses, and the message names the first
        // holder found.
        ui.error(QStringLiteral("Die Mandats-ID ist bereits für\n\r") + other->text("Name") + u',' +
                 other->text("Vorname") + QStringLiteral("\n\r") + QStringLiteral("vergeben."));
        return std::nullopt;
    }
    return id;
}

namespace {

// Built once on first use as a function-local static. `exists` is not bound: only fromRow sets it.
const storage::RecordBinding<MandateData>& mandateBinding() {
    using storage::field;
    static const storage::RecordBinding<MandateData> b(QStringLiteral("MANDAT"), {
        field("PNr", &MandateData::PNr),
        field("Jahr", &MandateData::Jahr),
        field("Name", &MandateData::Name),
        field("Vorname", &MandateData::Vorname),
        field("MandatID", &MandateData::MandatID),
        field("MandatDatum", &MandateData::MandatDatum),
        field("IBAN", &MandateData::IBAN),
        field("BIC", &MandateData::BIC),
        field("Bankname", &MandateData::Bankname),
        field("CreditorID", &MandateData::CreditorID),
        field("CreditorName", &MandateData::CreditorName),
        field("Verwendet", &MandateData::Verwendet),
    });
    return b;
}

// Every mandate read from a row is marked as stored; the binding alone leaves `exists` false.
MandateData fromRow(const storage::Row& r) {
    MandateData m = mandateBinding().read(r);
    m.exists = true;
    return m;
}

}  // namespace

std::optional<MandateData> storedMandate(Database& db, int pnr, int year) {
    // Jahr is kept as text, so the year is passed as a string: 2024 is compared as "2024".
    const auto row =
        db.selectOne(QStringLiteral("SELECT * FROM MANDAT WHERE PNr = ? AND Jahr = ?"), {pnr, QString::number(year)});
    if (!row) return std::nullopt;
    return fromRow(*row);
}

std::vector<MandateData> storedMandates(Database& db, std::optional<int> year) {
    std::vector<MandateData> all;
    const auto rows = year ? db.select(QStringLiteral("SELECT * FROM MANDAT WHERE Jahr = ? ORDER BY PNr"),
                                       {QString::number(*year)})
                           : db.select(QStringLiteral("SELECT * FROM MANDAT ORDER BY PNr, Jahr"));
    for (const auto& r : rows) all.push_back(fromRow(r));
    return all;
}

// For person 17 and year 2024 the base is "PLV70-17-2024". If any row holds it, "PLV70-17-2024-2"
// is tried, then "-3", and so on, with one count query per candidate. The count includes rows of
// every person, the person's own ones too.
QString freeMandateReference(Database& db, int pnr, int year) {
    const QString base = QStringLiteral("PLV70-%1-%2").arg(pnr).arg(year);
    QString candidate = base;
    for (int n = 2; db.scalar(QStringLiteral("SELECT count(*) FROM MANDAT WHERE MandatID = ?"), {candidate}).toInt() > 0; ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

// A stored row wins. Otherwise the result has exists false, Name and Vorname stay empty when the
// person does not load, and the creditor fields stay empty when VEREIN has no row.
MandateData mandateFor(Database& db, const Clock& clock, int pnr, int year) {
    if (auto stored = storedMandate(db, pnr, year)) return *stored;
    MandateData m;
    m.PNr = pnr;
    m.Jahr = QString::number(year);
    if (const auto person = loadPerson(db, pnr, {"Name", "Vorname"})) {
        m.Name = person->text("Name");
        m.Vorname = person->text("Vorname");
    }
    m.MandatDatum = formatDate(clock.today());
    // The association collects under its creditor identifier and name, as the direct debit
    // that first uses the mandate writes them.
    const auto verein = db.selectOne(QStringLiteral("SELECT GlaeubigerID, Kurzname FROM VEREIN ORDER BY rowid LIMIT 1"));
    if (verein) {
        m.CreditorID = verein->text("GlaeubigerID");
        m.CreditorName = bankName(verein->text("Kurzname"));
    }
    return m;
}

bool saveMandate(AppContext& app, MandateData& m) {
    // What is filled in is checked; an empty reference or IBAN is what the bank-data check before
    // a direct-debit file reports.
    std::optional<QString> id = QString();
    // The reference starts as an empty string, not as nothing, so an empty field is stored empty
    // and the dereference further down is valid.
    if (!removeBlanks(m.MandatID).isEmpty()) {
        id = checkMandateId(app.db, app.ui, m.MandatID, m.PNr, MandateIdField::MandateDialog);
        if (!id) return false;
    }
    // An empty IBAN counts as valid with an empty normalized value, so it is stored empty. The BIC
    // below is checked whether it is filled in or not.
    BankDataCheck iban{true, QString(), QString()};
    if (!removeBlanks(m.IBAN).isEmpty()) {
        iban = checkIban(m.IBAN);
        if (!iban.valid) {
            app.ui.error(iban.message);
            return false;
        }
    }
    const BankDataCheck bic = checkBic(m.BIC);
    if (!bic.valid) {
        app.ui.error(bic.message);
        return false;
    }
    QString signedOn = m.MandatDatum.trimmed();
    if (!checkPastDate(signedOn, app.ui, app.clock)) return false;

    // Only here, after every check has passed, is the caller's mandate changed. A refusal
    // therefore leaves `m` as it was given.
    m.MandatID = *id;
    m.IBAN = iban.normalized;
    m.BIC = bic.normalized;
    m.MandatDatum = signedOn;
    storage::Transaction step(app.db);
    const bool stored = app.db.scalar(QStringLiteral("SELECT count(*) FROM MANDAT WHERE PNr = ? AND Jahr = ?"),
                                      {m.PNr, m.Jahr})
                            .toInt() > 0;
    // The Sperrgrund update compares the stored IBAN and reference with the new ones, so it must
    // run before the second update overwrites them. Swapped, its condition would never hold.
    // COALESCE makes a null column compare as empty.
    if (stored) {
        // A mandate held back after a returned debit is free again once its bank data are corrected.
        storage::updateRows(app.db, QStringLiteral("MANDAT"), {{"Sperrgrund", QString()}},
                            QStringLiteral("PNr = ? AND Jahr = ? AND (COALESCE(IBAN, '') <> ? OR COALESCE(MandatID, '') <> ?)"),
                            {m.PNr, m.Jahr, m.IBAN, m.MandatID});
        // Whether a direct debit has used the mandate stays as the run wrote it.
        storage::updateRows(app.db, QStringLiteral("MANDAT"),
                            mandateBinding().values(m, {"Name", "Vorname", "MandatID", "MandatDatum", "IBAN", "BIC",
                                                        "Bankname", "CreditorID", "CreditorName"}),
                            QStringLiteral("PNr = ? AND Jahr = ?"), {m.PNr, m.Jahr});
    } else {
        // A new row always starts with Verwendet false, whatever the caller's copy holds.
        MandateData fresh = m;
        fresh.Verwendet = false;
        storage::insertRow(app.db, QStringLiteral("MANDAT"), mandateBinding().values(fresh));
    }
    step.commit();
    // The caller's mandate now counts as stored, so a later save takes the update path.
    m.exists = true;
    return true;
}

bool saveMandateAndPaymentMethod(AppContext& app, MandateData& mandate, const QString& paymentMethod) {
    storage::Transaction step(app.db);
    // Either refusal returns before the outer commit, so the outer step stays uncommitted. The
    // payment method is written through savePerson with that single field and savePerson's checks.
    if (!saveMandate(app, mandate)) return false;
    if (!savePerson(app, mandate.PNr, {{QStringLiteral("Zahlungsartschluessel"), paymentMethod}})) return false;
    step.commit();
    return true;
}

bool deleteMandate(AppContext& app, int pnr, int year) {
    // The question names whose mandate of which year goes.
    if (!app.ui.confirmOkCancel(QStringLiteral("Soll das Mandat wirklich gelöscht werden?\n%1, Mandat %2")
                                    .arg(personNameVorname(app.db, pnr))
                                    .arg(year)))
        return false;
    // A Cancel returns before any write. After OK the result is true however many rows the delete
    // matched.
    storage::Transaction step(app.db);
    storage::deleteRows(app.db, QStringLiteral("MANDAT"), QStringLiteral("PNr = ? AND Jahr = ?"),
                        {pnr, QString::number(year)});
    step.commit();
    return true;
}

}  // namespace plvx::masterdata
