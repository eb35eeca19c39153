/*
 * Splits one map of member-dialog fields into person fields, the entry date and mandate fields. It
 * stores them in that order, each through its own module's checks, inside the transaction the
 * public functions open. Bankname is taken out of the person fields and comes back among the
 * mandate fields, so it reaches only the mandate. saveMemberRecord checks the record stamp before
 * writing, and changeMemberRecord joins before storing and leaves after.
 */
#include "masterdata/member_record.h"

#include "common/interaction.h"
#include "masterdata/mandate.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "storage/transaction.h"

#include <stdexcept>

namespace plvx::masterdata {

const QStringList& memberMandateFields() {
    static const QStringList fields{"MandatID", "MandatDatum", "IBAN", "BIC", "Bankname"};
    return fields;
}

const QStringList& memberRecordFields() {
    static const QStringList fields = [] {
        QStringList all = editablePersonFields();
        all.removeAll(QStringLiteral("Bankname"));
        return all + QStringList{QStringLiteral("Eintrittsdatum")} + memberMandateFields();
    }();
    return fields;
}

namespace {

// An unknown key throws logic_error instead of showing a message. savePerson runs even when no
// person field was given.
bool storeFields(AppContext& app, int pnr, int year, const QVariantMap& fields) {
    QVariantMap person;
    QVariantMap mandate;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!memberRecordFields().contains(it.key()))
            throw std::logic_error("no field of the member record: " + it.key().toStdString());
        if (memberMandateFields().contains(it.key())) mandate.insert(it.key(), it.value());
        else if (it.key() != u"Eintrittsdatum") person.insert(it.key(), it.value());
    }
    if (!savePerson(app, pnr, person)) return false;
    // The entry date is handled after the person fields, and only for a person who has a MITGLIED
    // row.
    if (fields.contains(QStringLiteral("Eintrittsdatum"))) {
        if (!isMember(app.db, pnr)) {
            app.ui.error(QStringLiteral("Ein Eintrittsdatum hat nur ein Mitglied: %1 ist keines.")
                             .arg(personNameVorname(app.db, pnr)));
            return false;
        }
        if (!saveEintrittsdatum(app, pnr, fields.value(QStringLiteral("Eintrittsdatum")).toString())) return false;
    }
    // The mandate of the billing year takes what the bank group shows, once anything is filled in.
    bool anyMandateField = false;
    for (auto it = mandate.begin(); it != mandate.end(); ++it)
        anyMandateField = anyMandateField || !it.value().toString().trimmed().isEmpty();
    // With no mandate key given, nothing further is stored. All mandate fields blank and no stored
    // mandate means no mandate is created. Blank fields with a stored mandate are written, so they
    // clear its values.
    if (mandate.isEmpty() || (!anyMandateField && !storedMandate(app.db, pnr, year))) return true;
    MandateData m = mandateFor(app.db, app.clock, pnr, year);
    // Only keys present are copied; absent fields keep the values of the stored or proposed
    // mandate.
    auto take = [&mandate](const char* field, QString& target) {
        if (mandate.contains(QLatin1String(field))) target = mandate.value(QLatin1String(field)).toString();
    };
    take("MandatID", m.MandatID);
    // An empty signature date keeps the one the mandate has (today's for a new one).
    if (!mandate.value(QStringLiteral("MandatDatum")).toString().isEmpty()) take("MandatDatum", m.MandatDatum);
    take("IBAN", m.IBAN);
    take("BIC", m.BIC);
    take("Bankname", m.Bankname);
    return saveMandate(app, m);
}

}  // namespace

bool saveMemberRecord(AppContext& app, int pnr, int year, const QVariantMap& fields,
                      const storage::RecordStamp& openedAs) {
    storage::Transaction step(app.db);
    // The stamp is compared inside the transaction and before any write.
    if (!openedAs.stillAsShown(app.db, app.ui)) return false;
    if (!storeFields(app, pnr, year, fields)) return false;
    step.commit();
    return true;
}

bool changeMemberRecord(AppContext& app, int pnr, int year, std::optional<bool> member, const QVariantMap& fields) {
    storage::Transaction step(app.db);
    if (!loadPerson(app.db, pnr, {"PNr"})) {
        app.ui.error(QStringLiteral("Die Person %1 ist nicht vorhanden.").arg(pnr));
        return false;
    }
    // A member joins with the date the fields give, checked as the field is (none given is
    // refused as the empty field is).
    QVariantMap all = fields;
    if (member == true && !isMember(app.db, pnr)) {
        if (!join(app, pnr)) return false;
        // The empty date sends the join through the entry-date check of storeFields. A join
        // without a date is refused there, and the step is not committed.
        if (!all.contains(QStringLiteral("Eintrittsdatum"))) all.insert(QStringLiteral("Eintrittsdatum"), QString());
    }
    if (!storeFields(app, pnr, year, all)) return false;
    // Leaving comes after the fields are stored. A refusal by leave also leaves the stored fields
    // uncommitted.
    if (member == false && isMember(app.db, pnr) && !leave(app, pnr)) return false;
    step.commit();
    return true;
}

}  // namespace plvx::masterdata
