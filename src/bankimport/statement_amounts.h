#pragma once
// Amounts as statement files write them, read to the cent: a decimal with a point ("1234.5",
// camt) and a fraction ("123450/100", as the banking library gives a value). An amount with a
// fraction of a cent, a sign where none belongs or more digits than money holds is no amount.

#include "common/money.h"

#include <QString>
#include <optional>

namespace plvx::bankimport {

std::optional<Money> decimalAmount(const QString& text);
std::optional<Money> rationalAmount(const QString& numeratorSlashDenominator);

}  // namespace plvx::bankimport
