// Spreadsheet files for the imports: decoding and splitting never crash, and every record keeps
// the line it starts on in order.
#include "fuzz_input.h"
#include "masterdata/spreadsheet_import.h"

using namespace plvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    QString encoding;
    QString problem;
    const QString text = masterdata::decodeSpreadsheetText(input, &encoding, &problem);
    int last = 0;
    for (const auto& record : masterdata::parseSemicolonText(text)) {
        fuzz::require(record.line > last, "records come in the order of their lines", text.left(200));
        last = record.line;
    }
    return 0;
}
