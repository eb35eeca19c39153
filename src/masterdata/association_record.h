#pragma once
// The association record (VEREIN, one row): address, bank connection, SEPA creditor identifier
// and the invoice-print settings, with the checks the association dialog runs on its fields.
// The billing fields of the row (prices, contribution texts) are kept elsewhere.

#include "storage/app_context.h"
#include "storage/database.h"
#include "storage/record_stamp.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace plvx::masterdata {

struct AssociationRecord {
    QString Name;
    QString Kurzname;
    QString Strasse;
    QString PLZ;
    QString Ort;
    QString Bankname;
    QString IBAN;
    QString BIC;
    QString GlaeubigerID;
    QString Absender;
    bool Jahresrechnungskopf = false;

    bool operator==(const AssociationRecord&) const = default;
};

// The fields above by their VEREIN names, in the dialog's order.
const QStringList& associationRecordFields();

AssociationRecord loadAssociationRecord(storage::Database& db);
// The association's name alone (the main window's title).
QString associationName(storage::Database& db);

// The value of one field by name, and setting it from text (Jahresrechnungskopf takes
// "ja"/"nein", "1"/"0", "true"/"false"). Unknown names are a programming fault.
QString associationField(const AssociationRecord& record, const QString& field);
// False for a Jahresrechnungskopf text that is no yes or no.
bool setAssociationField(AssociationRecord& record, const QString& field, const QString& value);

// The check of one text field where it is left: returns the value to keep (IBAN and BIC and the
// creditor identifier normalised by the bank-data checks), or nothing after showing the refusal.
// An empty field passes: the record may lack bank data until direct debits are used.
std::optional<QString> checkAssociationField(const QString& field, const QString& value, Interaction& ui);

// The sender line printed over the invoice's address usually repeats the association's address.
// When the address changes and the sender line was left as it was, each old part of the address
// (street, postcode, town) that the line holds exactly once gives way to the new one; a line
// that was edited, or that does not hold the old part, stays as it is.
QString senderFollowingAddress(const AssociationRecord& stored, const AssociationRecord& edited);

// "OK": every changed field checked as where it is left, the normalised values written back into
// `record` (the sender line following a new address, above), the row posted and committed. The
// first refusal is shown and nothing is written. With `openedAs`, the row as the window read it:
// one somebody else saved since is not overwritten; the message says who changed it.
bool saveAssociationRecord(AppContext& app, AssociationRecord& record, const storage::RecordStamp& openedAs = {});
// The association's row as an editing window reads it, for saveAssociationRecord.
storage::RecordStamp associationStamp(storage::Database& db);

// Closing the dialog otherwise: with changes against the stored row the question
// "Wollen Sie die Änderungen speichern?" (Yes/No); Yes saves (a refused check keeps the dialog
// open: false), No discards. True when the dialog may close.
bool closeAssociationRecord(AppContext& app, AssociationRecord& edited, const storage::RecordStamp& openedAs = {});

}  // namespace plvx::masterdata
