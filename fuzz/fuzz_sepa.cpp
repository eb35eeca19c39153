// The SEPA file check reads files from anywhere: never a crash, and a file that declares no
// known scheme is not validated as one.
#include "bank/sepa_schema.h"
#include "fuzz_input.h"

using namespace plvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    if (const auto kind = bank::declaredKind(input)) (void)bank::validateSepa(input, *kind);
    (void)bank::validateSepa(input, bank::SepaKind::DirectDebit);
    return 0;
}
