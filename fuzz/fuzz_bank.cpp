// IBAN, BIC and creditor identifiers from members and bank files: never a crash, and what is
// accepted is accepted again in its stored form, unchanged.
#include "common/account_checks.h"
#include "fuzz_input.h"

using namespace plvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input = fuzz::text(data, size);
    for (auto check : {checkIban, checkBic, checkCreditorIdText}) {
        const BankDataCheck r = check(input);
        if (!r.valid) {
            fuzz::require(!r.message.isEmpty(), "a refusal says why", input);
            continue;
        }
        const BankDataCheck again = check(r.normalized);
        fuzz::require(again.valid && again.normalized == r.normalized, "the stored form is accepted unchanged", input);
    }
    (void)mod97Is1(input);
    return 0;
}
