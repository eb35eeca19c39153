/*
 * Holds the two fixed descriptions of a consumption kind, water and electricity. Each is built
 * once on first use as a function-local static and handed out by reference, so every caller of the
 * same kind shares one object. The letter lookup maps 'w' and 's' onto these same objects and
 * gives null for any other letter, which callers must check.
 */
#include "consumption/consumption_prints_kind.h"

namespace plvx::consumption {

const PrintKind& PrintKind::water() {
    // Aggregate initialization fills the fields in their declaration order, so a field added or
    // moved in the struct shifts every later value here. Water's check dashes are 50, 40 and 40,
    // and its check lines start with three blanks.
    static const PrintKind k{
        QChar(u'w'),
        QStringLiteral("WASSERZAEHLER"),
        QStringLiteral("WZAEHLERSTAND"),
        QStringLiteral("WVERBRAUCH"),
        QStringLiteral("WABRECHNUNG"),
        QStringLiteral("Grund_HWW"),
        QStringLiteral("CbmPreis"),
        QStringLiteral("Wasserzaehler"),
        QStringLiteral("RvP_Wasser.rav"),
        QStringLiteral("RvTC_Wasserzaehler"),
        QStringLiteral("RvTC_WZaehlerstand"),
        QStringLiteral("RvTC_WZaehlerstand_Alt"),
        QStringLiteral("RvTC_WVerbrauch"),
        QStringLiteral("RvTC_WVerbrauch_Alt"),
        QStringLiteral("RvTC_WAbrechnung"),
        QStringLiteral("Wasser"),
        QStringLiteral("Wasserzähler"),
        QStringLiteral("Wasserabrechnung"),
        true,
        50,
        40,
        40,
        QStringLiteral(": Kein Wasserzähler zugeordnet."),
        QStringLiteral("   : Kein Pächter zugeordnet"),
        QStringLiteral("   : Keine Abrechnung vorhanden"),
        QStringLiteral("   : Zwischenabrechnung, aber keine Erstabrechnung (m.Z.) vorhanden"),
        QStringLiteral("Fehlende Wasserabrechnungen: "),
    };
    return k;
}

const PrintKind& PrintKind::electricity() {
    // Electricity's check lines start with one blank instead of three and its dash counts are 45,
    // 38 and 39. The order must match the struct exactly as for water.
    static const PrintKind k{
        QChar(u's'),
        QStringLiteral("STROMZAEHLER"),
        QStringLiteral("SZAEHLERSTAND"),
        QStringLiteral("SVERBRAUCH"),
        QStringLiteral("SABRECHNUNG"),
        QStringLiteral("Grund_HEW"),
        QStringLiteral("KwhPreis"),
        QStringLiteral("Stromzaehler"),
        QStringLiteral("RvP_Strom.rav"),
        QStringLiteral("RvTC_Stromzaehler"),
        QStringLiteral("RvTC_SZaehlerstand"),
        QStringLiteral("RvTC_SZaehlerstand_Alt"),
        QStringLiteral("RvTC_SVerbrauch"),
        QStringLiteral("RvTC_SVerbrauch_Alt"),
        QStringLiteral("RvTC_SAbrechnugn"),  // spelled so in the layouts
        QStringLiteral("Strom"),
        QStringLiteral("Stromzähler"),
        QStringLiteral("Stromabrechnung"),
        false,
        45,
        38,
        39,
        QStringLiteral(" : Kein Stromzähler zugeordnet."),
        QStringLiteral(" : Kein Pächter zugeordnet"),
        QStringLiteral(" : Keine Abrechnung vorhanden"),
        QStringLiteral(" : Zwischenabrechnung, aber keine Erstabrechnung (m.Z.) vorhanden"),
        QStringLiteral("Fehlende Stromabrechnungen: "),
    };
    return k;
}

const PrintKind* PrintKind::of(QChar letter) {
    if (letter == u'w') return &water();
    if (letter == u's') return &electricity();
    return nullptr;
}

}  // namespace plvx::consumption
