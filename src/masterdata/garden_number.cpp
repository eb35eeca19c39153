#include "masterdata/garden_number.h"

#include "common/texts.h"

namespace plvx::masterdata {

namespace {
constexpr int kWidth = 10;  // GARTEN.GBez and GARTEN.GNr
}

std::optional<GardenNumber> gardenNumberFor(const QString& typed) {
    const QString cut = trailingRun(typed);
    if (cut.trimmed().isEmpty()) return std::nullopt;
    // A ten-character number loses its blank again here, as the field's width always did.
    const QString bez = numberSuffixBlank(cut).left(kWidth);
    return GardenNumber{bez, padLeft(bez, QStringLiteral("0"), kWidth)};
}

}  // namespace plvx::masterdata
