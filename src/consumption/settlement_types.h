#pragma once
// The six settlement types and what distinguishes them: the standard settlement of a year (Std),
// the final one of an old tenant (End) and the first one of the new tenant without an interim
// reading (EoZ), and with an interim reading: the old tenant's interim final settlement (ZwV), the
// new tenant's advance for the rest of the year (ZwN) and his first settlement at year end (EmZ).

#include <QString>
#include <optional>

namespace plvx::consumption {

enum class SettlementType { Std, End, EoZ, EmZ, ZwV, ZwN };

// "Std", "End", "EoZ", "EmZ", "ZwV", "ZwN" (RTyp).
QString typeCode(SettlementType type);
std::optional<SettlementType> typeFromCode(const QString& code);
// The protocol label: "Standardabrechnung", "Endabrechnung", "Erstabrechnung o. Z.", …
QString typeLabel(SettlementType type);
// Interim types are settled by the interim dialog and are not taken into the annual invoice.
bool isInterim(SettlementType type);

}  // namespace plvx::consumption
