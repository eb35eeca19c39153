// A statement file comes from outside: whatever its bytes, reading it never crashes, and what it
// gives back is a statement with entries to the cent or a German reason.
#include "bankimport/statement_reader.h"
#include "fuzz_input.h"

#include <cstdlib>

using namespace plvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bankimport::ReadResult r = bankimport::readStatement(fuzz::bytes(data, size));
    if (!r.statement && r.error.isEmpty()) std::abort();
    if (r.statement)
        for (const auto& e : r.statement->entries)
            if (e.amount.units() % 100 != 0) std::abort();
    return 0;
}
