/*
 * Maps each SettlementType to its stored code and protocol label through one table and tells the
 * interim types apart; typeFromCode searches the codes, matches case exactly and gives nothing for
 * an unknown code.
 */
#include "consumption/settlement_types.h"

#include <array>

namespace plvx::consumption {

namespace {
struct TypeNames {
    SettlementType type;
    const char16_t* code;
    const char16_t* label;
};
// Row i must hold enum value i, since typeCode and typeLabel index the table by that value.
constexpr std::array<TypeNames, 6> kTypes{{
    {SettlementType::Std, u"Std", u"Standardabrechnung"},
    {SettlementType::End, u"End", u"Endabrechnung"},
    {SettlementType::EoZ, u"EoZ", u"Erstabrechnung o. Z."},
    {SettlementType::EmZ, u"EmZ", u"Erstabrechnung m. Z."},
    {SettlementType::ZwV, u"ZwV", u"Zwischenabrg. Vorgänger"},
    {SettlementType::ZwN, u"ZwN", u"Zwischenabrg. Nachfolger"},
}};
}  // namespace

QString typeCode(SettlementType type) { return QString::fromUtf16(kTypes[size_t(type)].code); }

std::optional<SettlementType> typeFromCode(const QString& code) {
    for (const auto& t : kTypes)
        if (code == QStringView(t.code)) return t.type;
    return std::nullopt;
}

QString typeLabel(SettlementType type) { return QString::fromUtf16(kTypes[size_t(type)].label); }

bool isInterim(SettlementType type) { return type == SettlementType::ZwV || type == SettlementType::ZwN; }

}  // namespace plvx::consumption
