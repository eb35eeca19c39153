#pragma once
// "OK" of the member dialog for one person, usable without the dialog: what its address, status
// and bank groups hold is checked and stored together, or nothing is stored.

#include "storage/app_context.h"
#include "storage/record_stamp.h"

#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace plvx::masterdata {

// The fields a member record takes, by their table names: the PERSON fields of the address and
// status groups (editablePersonFields() without Bankname), "Eintrittsdatum" of a member, and the
// mandate fields of the billing year shown in the bank group (MandatID, MandatDatum, IBAN, BIC,
// Bankname: the bank name shown there is the mandate's).
const QStringList& memberRecordFields();
const QStringList& memberMandateFields();

// Stores the fields given (a subset of memberRecordFields(); others are a programming fault),
// with the checks of the dialog and its messages: savePerson() for the person, "Eintritt am"
// for a member (a person without membership refuses it), and saveMandate() for the mandate of
// `year` when a mandate field is filled in or the year's mandate exists. The first refusal
// shows its message and nothing is written.
// With `openedAs`, the person as the window read it: a person somebody else saved since is not
// overwritten; the message says who changed it.
[[nodiscard]] bool saveMemberRecord(AppContext& app, int pnr, int year, const QVariantMap& fields,
                                    const storage::RecordStamp& openedAs = {});

// The same with the membership changed first ("Eintreten", true) or last ("Verlassen", false),
// all in one step: a refusal anywhere leaves the person as it was.
[[nodiscard]] bool changeMemberRecord(AppContext& app, int pnr, int year, std::optional<bool> member,
                                      const QVariantMap& fields);

}  // namespace plvx::masterdata
