/*
 * Parses a typed year with its blanks dropped, accepting 1900 to 2200 inclusive; otherwise reports
 * an error and returns 0.
 */
#include "common/year_input.h"

#include "common/interaction.h"
#include "common/texts.h"

namespace plvx {

int checkYearInput(const QString& text, Interaction& ui) {
    bool ok = false;
    const int year = removeBlanks(text).toInt(&ok);
    if (ok && year >= 1900 && year <= 2200) return year;
    ui.error(QStringLiteral("Bitte geben Sie eine vierstellige Jahreszahl grösser 1900 ein."));
    return 0;
}

}  // namespace plvx
