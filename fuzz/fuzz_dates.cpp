// Dates as users type them: never a crash, and a date that is read is shown and read back the same.
#include "common/dates.h"
#include "common/scripted_interaction.h"
#include "fuzz_input.h"

using namespace plvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input = fuzz::text(data, size);
    if (const auto d = parseDate(input)) {
        fuzz::require(d->isValid(), "a parsed date is valid", input);
        const auto again = parseDate(formatDate(*d));
        fuzz::require(again && *again == *d, "parseDate(formatDate(d)) == d", input);
    }
    QString typed = input;
    ScriptedInteraction ui;
    // An empty field is allowed; anything else accepted must be a date.
    if (checkDate(typed, ui) && !typed.isEmpty()) fuzz::require(parseDate(typed).has_value(), "an accepted date parses", input);
    return 0;
}
