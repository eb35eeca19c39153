/*
 * Reads, checks and writes the single VEREIN row as an AssociationRecord. Fields are reached by
 * name through member, associationField and setAssociationField, so loading and saving can walk
 * associationRecordFields; Jahresrechnungskopf is the one boolean and is handled apart. Saving
 * works on a copy. It first lets the sender line follow an address change, then checks only the
 * fields that changed, writes every field in one transaction after comparing against the stamp
 * taken when the window opened, and updates the caller's record only after the commit.
 */
#include "masterdata/association_record.h"

#include "common/account_checks.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace plvx::masterdata {

namespace {

struct TextField {
    const char* name;
    const char* label;  // the caption in the dialog
    int maxInput;       // what may be typed
};

// The plain text fields with the length the dialog lets the user type.
constexpr TextField kTextFields[] = {
    {"Name", "Name", 80},         {"Kurzname", "Vereinsname", 27}, {"Strasse", "Strasse", 40},
    {"Ort", "Ort", 40},           {"Bankname", "Bankname", 27},     {"Absender", "Absender", 100},
};

// Only the six plain text fields have an entry. PLZ, IBAN, BIC and GlaeubigerID give nullptr and
// are checked by their own rules.
const TextField* textField(const QString& name) {
    for (const TextField& f : kTextFields)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

// The record's text field by name, for the record and for a const record alike.
template <typename Record>
auto member(Record& r, const QString& field) -> decltype(&r.Name) {
    // Returns QString* for a mutable record and const QString* for a const one, following the
    // constness of `r.Name`. It gives nullptr for Jahresrechnungskopf and for any unknown name.
    if (field == QLatin1String("Name")) return &r.Name;
    if (field == QLatin1String("Kurzname")) return &r.Kurzname;
    if (field == QLatin1String("Strasse")) return &r.Strasse;
    if (field == QLatin1String("PLZ")) return &r.PLZ;
    if (field == QLatin1String("Ort")) return &r.Ort;
    if (field == QLatin1String("Bankname")) return &r.Bankname;
    if (field == QLatin1String("IBAN")) return &r.IBAN;
    if (field == QLatin1String("BIC")) return &r.BIC;
    if (field == QLatin1String("GlaeubigerID")) return &r.GlaeubigerID;
    if (field == QLatin1String("Absender")) return &r.Absender;
    return nullptr;
}

// The bank-data checks of the bank subsystem, in the form the association dialog uses them.
std::optional<QString> checkBankField(const QString& field, const QString& value, Interaction& ui) {
    // The creditor identifier check reports its refusal through `ui` itself. The IBAN and BIC
    // checks return their message, which is shown here.
    if (field == QLatin1String("GlaeubigerID")) {
        QString normalized;
        if (!checkGlaeubigerID(value, normalized, ui)) return std::nullopt;
        return normalized;
    }
    const BankDataCheck check =
        field == QLatin1String("IBAN") ? checkIban(value) : checkBic(value);
    if (!check.valid) {
        ui.information(check.message);
        return std::nullopt;
    }
    return check.normalized;
}

}  // namespace

const QStringList& associationRecordFields() {
    static const QStringList fields{"Name", "Strasse", "PLZ", "Ort", "Bankname", "IBAN", "BIC",
                                    "Kurzname", "GlaeubigerID", "Absender", "Jahresrechnungskopf"};
    return fields;
}

AssociationRecord loadAssociationRecord(storage::Database& db) {
    AssociationRecord r;
    // Reads the first row by rowid. Without a row, the default record is returned: empty texts and
    // false.
    const auto row = db.selectOne(QStringLiteral("SELECT * FROM VEREIN ORDER BY rowid LIMIT 1"));
    if (!row) return r;
    for (const QString& f : associationRecordFields()) {
        // member gives nullptr for Jahresrechnungskopf, so the loop skips it and the boolean is
        // read separately below.
        if (QString* m = member(r, f)) *m = row->text(f);
    }
    r.Jahresrechnungskopf = row->boolean("Jahresrechnungskopf");
    return r;
}

QString associationName(storage::Database& db) {
    // Without a row, the scalar is empty and so is the name.
    return db.scalar(QStringLiteral("SELECT Name FROM VEREIN ORDER BY rowid LIMIT 1")).toString();
}

QString associationField(const AssociationRecord& record, const QString& field) {
    if (field == QLatin1String("Jahresrechnungskopf"))
        return record.Jahresrechnungskopf ? QStringLiteral("ja") : QStringLiteral("nein");
    const QString* m = member(record, field);
    if (!m) throw std::logic_error("no field of the association record: " + field.toStdString());
    return *m;
}

bool setAssociationField(AssociationRecord& record, const QString& field, const QString& value) {
    if (field == QLatin1String("Jahresrechnungskopf")) {
        // Trimmed and lower-cased, so " JA " gives true; "vielleicht" returns false and leaves the
        // record unchanged.
        const QString v = value.trimmed().toLower();
        if (v == QLatin1String("ja") || v == QLatin1String("1") || v == QLatin1String("true")) {
            record.Jahresrechnungskopf = true;
        } else if (v == QLatin1String("nein") || v == QLatin1String("0") || v == QLatin1String("false")) {
            record.Jahresrechnungskopf = false;
        } else {
            return false;
        }
        return true;
    }
    QString* m = member(record, field);
    if (!m) throw std::logic_error("no field of the association record: " + field.toStdString());
    *m = value;
    return true;
}

std::optional<QString> checkAssociationField(const QString& field, const QString& value, Interaction& ui) {
    if (const TextField* f = textField(field)) {
        // The length is counted in QString units. For example, 28 characters in Kurzname exceed
        // its 27.
        if (value.size() <= f->maxInput) return value;
        // The dialog's caption, and the field's own name where it differs (what verein set takes).
        QString name = u'"' + QString::fromUtf8(f->label) + u'"';
        if (field != QString::fromUtf8(f->label)) name += QStringLiteral(" (") + field + u')';
        ui.information(QStringLiteral("Im Feld %1 sind höchstens %2 Zeichen möglich.").arg(name).arg(f->maxInput));
        return std::nullopt;
    }
    if (field == QLatin1String("PLZ")) {
        // The field's edit mask takes five digits.
        static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
        const QString plz = value.trimmed();
        // The value is trimmed first. An empty PLZ passes, while "1234" or "12a45" is refused.
        if (plz.isEmpty() || fiveDigits.match(plz).hasMatch()) return plz;
        ui.information(QStringLiteral("Die PLZ besteht aus fünf Ziffern."));
        return std::nullopt;
    }
    if (field == QLatin1String("IBAN") || field == QLatin1String("BIC") || field == QLatin1String("GlaeubigerID")) {
        // An empty bank field is stored as an empty text without running the bank checks.
        if (value.trimmed().isEmpty()) return QString();
        return checkBankField(field, value, ui);
    }
    throw std::logic_error("no text field of the association record: " + field.toStdString());
}

QString senderFollowingAddress(const AssociationRecord& stored, const AssociationRecord& edited) {
    const QString& sender = stored.Absender;
    if (edited.Absender != sender) return edited.Absender;
    struct Change {
        qsizetype at;
        qsizetype length;
        QString with;
    };
    std::vector<Change> changes;
    for (const auto& [before, after] : {std::pair{&stored.Strasse, &edited.Strasse}, std::pair{&stored.PLZ, &edited.PLZ},
                                        std::pair{&stored.Ort, &edited.Ort}}) {
        const QString old = before->trimmed();
        // A part is skipped if it was empty, is unchanged after trimming, or does not occur
        // exactly once in the sender line.
        if (old.isEmpty() || after->trimmed() == old || sender.count(old) != 1) continue;
        changes.push_back({sender.indexOf(old), old.size(), after->trimmed()});
    }
    // Sorted from the back of the line, so each replacement leaves the earlier positions valid.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at > b.at; });
    for (std::size_t i = 1; i < changes.size(); ++i)
        if (changes[i].at + changes[i].length > changes[i - 1].at) return sender;  // parts overlap: unclear
    QString result = sender;
    // For example, the sender "Verein · Hauptstr. 1 · 12345 Musterstadt" with Ort changed from
    // "Musterstadt" to "Neustadt" becomes "Verein · Hauptstr. 1 · 12345 Neustadt".
    for (const Change& c : changes) result.replace(c.at, c.length, c.with);
    return result;
}

namespace {
// Selects the same first row by rowid that loadAssociationRecord reads.
const QString kTheRow = QStringLiteral("rowid = (SELECT MIN(rowid) FROM VEREIN)");
}  // namespace

storage::RecordStamp associationStamp(storage::Database& db) {
    return storage::RecordStamp::take(db, QStringLiteral("VEREIN"), kTheRow, {}, associationRecordFields());
}

bool saveAssociationRecord(AppContext& app, AssociationRecord& record, const storage::RecordStamp& openedAs) {
    // Works on a copy, so a refused check or a failed write leaves the caller's record as it was.
    AssociationRecord checked = record;
    const AssociationRecord stored = loadAssociationRecord(app.db);
    // Runs before the checks, so a sender line rewritten here is checked against its length limit
    // like a typed one.
    checked.Absender = senderFollowingAddress(stored, checked);
    for (const QString& f : associationRecordFields()) {
        if (f == QLatin1String("Jahresrechnungskopf")) continue;
        // Only what changed: older data that the checks would refuse does not block other fields.
        if (associationField(checked, f) == associationField(stored, f)) continue;
        const auto value = checkAssociationField(f, associationField(checked, f), app.ui);
        if (!value) return false;
        // The normalised value, such as a tidied IBAN, replaces the typed one before writing.
        setAssociationField(checked, f, *value);
    }
    storage::Values values;
    // Every field is written, not only the changed ones, so the row matches the checked record in
    // full.
    for (const QString& f : associationRecordFields()) {
        if (f == QLatin1String("Jahresrechnungskopf")) values.push_back({f, checked.Jahresrechnungskopf});
        else values.push_back({f, associationField(checked, f)});
    }
    try {
        storage::Transaction step(app.db);
        // The stamp is compared inside the same transaction as the write.
        if (!openedAs.stillAsShown(app.db, app.ui)) return false;
        // Exactly one row; a database without it (never initialised) gets it here.
        if (app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEREIN")).toInt() == 0)
            storage::insertRow(app.db, QStringLiteral("VEREIN"), values);
        else
            storage::updateRows(app.db, QStringLiteral("VEREIN"), values, kTheRow, {});
        // Records the save for this row before the commit, as part of the same transaction.
        storage::noteSaved(app.db, app.clock, QStringLiteral("VEREIN"), kTheRow, {});
        step.commit();
    } catch (const storage::StorageError& e) {
        // Any storage failure is reported through the user interface and the log, commit is not
        // reached, and false keeps the caller's record untouched.
        reportStorageError(app.ui, app.log, QStringLiteral("VEREIN"), e.messages(), e.technical());
        return false;
    }
    // Only after the commit does the caller see the normalised values, including a sender line
    // that followed the address.
    record = checked;
    return true;
}

bool closeAssociationRecord(AppContext& app, AssociationRecord& edited, const storage::RecordStamp& openedAs) {
    // The comparison covers the whole record, Jahresrechnungskopf included; an unchanged record
    // closes without asking.
    if (edited == loadAssociationRecord(app.db)) return true;
    // Answering No discards the edits and lets the dialog close.
    if (!app.ui.confirmYesNo(QStringLiteral("Wollen Sie die Änderungen speichern?"))) return true;
    return saveAssociationRecord(app, edited, openedAs);
}

}  // namespace plvx::masterdata
