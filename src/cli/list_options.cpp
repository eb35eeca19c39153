/*
 * Maps --order and --selection onto a StandardListChoice. The order index comes from orderIndex
 * and the selection from a fixed set of words. Only "kolonie:N" hands a colony number back to the
 * caller.
 */
#include "cli/list_options.h"

namespace plvx::cli {

std::optional<int> readListOptions(const ArgParser& parser, lists::StandardListChoice& choice, const QString& usage) {
    using lists::ListOrder;
    using lists::ListSelection;
    choice.order = ListOrder(orderIndex(parser, usage));

    // The words of `person list`; "gesamt" and "foerder" are the older spellings.
    const QString selection = parser.value(QStringLiteral("selection"), QStringLiteral("alle"));
    std::optional<int> colony;
    if (selection == u"alle" || selection == u"gesamt") {
        choice.selection = ListSelection::Gesamt;
    } else if (selection == u"foerdermitglieder" || selection == u"foerder") {
        choice.selection = ListSelection::Foerdermitglieder;
    } else if (selection == u"bewerber") {
        choice.selection = ListSelection::Bewerber;
    } else if (selection.startsWith(QLatin1String("kolonie:"))) {
        bool ok = false;
        // mid(8) skips the eight characters of "kolonie:", so "kolonie:3" gives 3. "kolonie:" or
        // "kolonie:x" fails toInt and throws.
        colony = selection.mid(8).toInt(&ok);
        if (!ok) throw UsageError{QStringLiteral("--selection kolonie:N erwartet eine Koloniennummer: ") + selection};
        choice.selection = ListSelection::Kolonie;
    } else {
        throw UsageError{QStringLiteral("Unbekannte Datenauswahl: ") + selection + u'\n' + usage};
    }
    // Empty for every selection except Kolonie.
    return colony;
}

}  // namespace plvx::cli
