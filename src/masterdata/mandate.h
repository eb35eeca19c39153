#pragma once
// The SEPA direct-debit mandate of a person for a billing year (MANDAT, one row per person and
// year) and the rules for its reference (Mandat-ID).

#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::masterdata {

// Where the reference is typed: the member dialog and the mandate dialog word the message about
// refused characters differently.
enum class MandateIdField { MemberDialog, MandateDialog };

// Blanks removed; 6 to 35 characters; only A–Z, a–z, 0–9 and + , - . / :; upper case; no other
// person holds it. Shows the first refusal as an error and returns nothing; else the cleaned
// reference, which the field shows. An empty field is refused as too short.
std::optional<QString> checkMandateId(storage::Database& db, Interaction& ui, const QString& typed, int pnr,
                                      MandateIdField field = MandateIdField::MemberDialog);

struct MandateData {
    int PNr = 0;
    QString Jahr;  // billing year as text
    QString Name;
    QString Vorname;
    QString MandatID;
    QString MandatDatum;  // dd.MM.yyyy
    QString IBAN;
    QString BIC;
    QString Bankname;
    QString CreditorID;
    QString CreditorName;
    bool Verwendet = false;
    bool exists = false;  // a stored row, not a new one
};

// The program's own reference for the person's mandate of a year: "PLV70-" + PNr + "-" + year,
// with "-2", "-3", … added while even that is taken, so that it never collides with any
// reference. Short and of the allowed characters, it passes checkMandateId. Proposed for a
// mandate without one, and given to a mandate the year change copies onto a taken reference.
QString freeMandateReference(storage::Database& db, int pnr, int year);

// The mandate of the person for the year. When there is none: a new one (not yet stored) with
// the person's name and first name, today's date as signature date and the year.
MandateData mandateFor(storage::Database& db, const Clock& clock, int pnr, int year);
// The stored mandate of the person for the year, or nothing.
std::optional<MandateData> storedMandate(storage::Database& db, int pnr, int year);

// The stored mandates of a year (every year when none is given), by PNr and year.
std::vector<MandateData> storedMandates(storage::Database& db, std::optional<int> year = {});

// "OK" of the mandate dialog: checks reference and IBAN when they are filled in, BIC and signature
// date (not after today),
// stores IBAN and BIC as the checks give them back and posts the row. The first refusal shows its
// message and nothing is written.
bool saveMandate(AppContext& app, MandateData& mandate);

// "OK" of the mandate dialog as a whole: the mandate as saveMandate() stores it and the person's
// payment method (empty, l, u or b, checked as the member dialog checks it), both or neither.
bool saveMandateAndPaymentMethod(AppContext& app, MandateData& mandate, const QString& paymentMethod);

// "Löschen" of the mandate dialog: "Soll das Mandat wirklich gelöscht werden?" (OK/Cancel), then
// the stored row goes.
bool deleteMandate(AppContext& app, int pnr, int year);

}  // namespace plvx::masterdata
