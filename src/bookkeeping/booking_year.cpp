/*
 * Turns typed text into a booking year by keeping only its digits and expanding one- and two-digit
 * forms. It accepts only the open year Jahresabschluss or the year after it, and reports each
 * refusal through the Interaction.
 */
#include "bookkeeping/booking_year.h"

#include "common/interaction.h"
#include "storage/program_status.h"

namespace plvx::bookkeeping {

namespace {
QString digitsOf(const QString& text) {
    QString d;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9') d.append(c);
    return d;
}
}  // namespace

std::optional<int> expandYearDigits(const QString& text) {
    const QString d = digitsOf(text);
    const int n = d.toInt();
    switch (d.size()) {
    case 1: return 2000 + n;
    // Two digits split at 89: "89" gives 2089, "90" gives 1990.
    case 2: return n > 89 ? 1900 + n : 2000 + n;
    case 4: return n;
    default: return std::nullopt;
    }
}

std::optional<int> bookingYearFromInput(const QString& text, const storage::ProgramStatus& status, Interaction& ui) {
    // This check runs before expansion, so a text with no digits ends here without any message;
    // with Jahresabschluss 2020, only 2020 and 2021 pass below.
    if (digitsOf(text).isEmpty()) return std::nullopt;
    const auto year = expandYearDigits(text);
    if (!year) {
        ui.error(QStringLiteral("Bitte Jahreszahl richtig eingeben!"));
        return std::nullopt;
    }
    if (*year < status.Jahresabschluss) {
        ui.error(QStringLiteral("Buchungsjahr bereits abgeschlossen!"));
        return std::nullopt;
    }
    if (*year > status.Jahresabschluss + 1) {
        ui.error(QStringLiteral("Buchungsjahr noch nicht eröffnet!"));
        return std::nullopt;
    }
    return year;
}

}  // namespace plvx::bookkeeping
