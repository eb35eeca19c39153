// Amounts as users type them: parsing never crashes, and what is read back from its own display
// is the same amount.
#include "common/money.h"
#include "fuzz_input.h"

using namespace plvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input = fuzz::text(data, size);
    if (const auto m = Money::parse(input)) {
        const auto again = Money::parse(m->toGerman());
        fuzz::require(again && again->units() == m->roundedToCents().units(), "parse(toGerman(m)) == m in cents", input);
    }
    for (int decimals : {2, 4}) {
        const TypedAmount typed = parseTypedAmount(input, decimals);
        if (typed.value) {
            fuzz::require(typed.problem.isEmpty(), "an accepted amount has no problem", input);
            fuzz::require(typed.value->units() <= kLargestTypedAmount.units() &&
                              typed.value->units() >= -kLargestTypedAmount.units(),
                          "a typed amount stays within its bound", input);
        }
    }
    return 0;
}
