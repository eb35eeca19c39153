#pragma once
// The booking year typed when voucher entry opens: short forms and the allowed range.

#include <QString>
#include <optional>

namespace plvx {
class Interaction;
namespace storage {
struct ProgramStatus;
}
}  // namespace plvx

namespace plvx::bookkeeping {

// The year a typed text means, non-digits removed first: "5" → 2005, "95" → 1995, "12" → 2012,
// four digits as they are. Nothing for an empty text or for three or more than four digits.
std::optional<int> expandYearDigits(const QString& text);

// The booking year of the text, or nothing after a message:
// three digits (or more than four) "Bitte Jahreszahl richtig eingeben!", a year before the open
// bookkeeping year "Buchungsjahr bereits abgeschlossen!", one after the year following it
// "Buchungsjahr noch nicht eröffnet!". An empty text gives nothing without a message.
std::optional<int> bookingYearFromInput(const QString& text, const storage::ProgramStatus& status,
                                        Interaction& ui);

}  // namespace plvx::bookkeeping
