#include "bookkeeping/ui/statement_creation.h"

#include "bookkeeping/book_prints.h"
#include "storage/program_status.h"

namespace plvx::bookkeeping {

bool createStatement(AppContext& app, StatementKind kind, const EvaluationOutput& output) {
    const auto status = storage::readProgramStatus(app.db);
    if (!status) return false;
    const int year = status->Jahresabschluss;
    // The check runs first and writes its report; it never stops the statement.
    const auto lines = Statements(app, kind).create(year);
    output.showProtocol();
    if (!lines) return false;
    BookPrints prints(app.db);
    output.showPreview(kind == StatementKind::Bilanz ? prints.bilanz(year) : prints.guv(year));
    return true;
}

}  // namespace plvx::bookkeeping
