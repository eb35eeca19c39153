#include "consumption/meter_kind.h"

namespace plvx::consumption {

const KindInfo& kindInfo(MeterKind kind) {
    static const KindInfo water{
        QStringLiteral("w"),
        QStringLiteral("WASSERZAEHLER"),
        QStringLiteral("WZAEHLERSTAND"),
        QStringLiteral("WVERBRAUCH"),
        QStringLiteral("WZEITRAUM"),
        QStringLiteral("WABRECHNUNG"),
        QStringLiteral("Grund_HWW"),
        QStringLiteral("CbmPreis"),
        QStringLiteral("Wasserzaehler"),
        QStringLiteral("Wasserabrechnung"),
        QStringLiteral("Wasserendabrechnung"),
        QStringLiteral("Wasserabrechnungen"),
        QStringLiteral("Wasserabrechnung wirklich löschen?"),
        QStringLiteral(" - vor WaRg"),
        QStringLiteral("Löschen nicht möglich: Es sind noch Wasserzaehler zugeordnet."),
        QStringLiteral("Zugeordnete Wasserzähler für Hauptzähler "),
        QStringLiteral("Gefunden Wasserzaehler: "),
        QStringLiteral("Wasserzaehler"),
        QStringLiteral("WVerbrauch"),
        QStringLiteral("WZaehlerstand"),
        QStringLiteral("WAbrechnung"),
        QStringLiteral("Kein Wasserzähler zugeordnet!"),
        QStringLiteral("Wasser: "),
        QStringLiteral("Neu Berechnen"),
    };
    static const KindInfo electricity{
        QStringLiteral("s"),
        QStringLiteral("STROMZAEHLER"),
        QStringLiteral("SZAEHLERSTAND"),
        QStringLiteral("SVERBRAUCH"),
        QStringLiteral("SZEITRAUM"),
        QStringLiteral("SABRECHNUNG"),
        QStringLiteral("Grund_HEW"),
        QStringLiteral("KwhPreis"),
        QStringLiteral("Stromzaehler"),
        QStringLiteral("Stromabrechnung"),
        QStringLiteral("Stromendabrechnung"),
        QStringLiteral("Stromabrechnungen"),
        QStringLiteral("Stromabrechnung wirklich löschen?"),
        QStringLiteral(" - vor StRg"),
        QStringLiteral("Löschen nicht möglich: Es sind noch Stromzaehler zugeordnet."),
        QStringLiteral("Zugeordnete Stromzähler für Hauptzähler "),
        QStringLiteral("Gefunden Stromzaehler: "),
        QStringLiteral("Stromzaehler"),
        QStringLiteral("SVerbrauch"),
        QStringLiteral("SZaehlerstand"),
        QStringLiteral("SAbrechnung"),
        QStringLiteral("Kein Stromzaehler zugeordnet!"),
        QStringLiteral("Strom: "),
        QStringLiteral("Berechnung"),
    };
    return kind == MeterKind::Water ? water : electricity;
}

std::optional<MeterKind> kindFromLetter(const QString& letter) {
    if (letter == u"w") return MeterKind::Water;
    if (letter == u"s") return MeterKind::Electricity;
    return std::nullopt;
}

}  // namespace plvx::consumption
