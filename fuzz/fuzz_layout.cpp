// Report layout files (a user may edit them in Bin/Reports): a broken file is refused with its
// line, never a crash.
#include "fuzz_input.h"
#include "reports/expression.h"
#include "reports/layout.h"

using namespace plvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)reports::parseReportFile(fuzz::bytes(data, size), QStringLiteral("fuzz.rav"));
    } catch (const reports::LayoutError&) {
    }
    return 0;
}
