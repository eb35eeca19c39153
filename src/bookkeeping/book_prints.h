#pragma once
// The print module of the books: every bookkeeping printout except the trial balance reads
// "RvP_Buch.rav". Each routine binds the module's data views (one table each, the report's own
// rows restricted and ordered as it needs them) and the parameters P_Verein and P_Ueberschrift;
// the caller runs the request as preview, print or PDF. Queries run only then, so the report
// sees the rows written just before.

#include "bookkeeping/statements.h"
#include "storage/report_request.h"
#include "storage/database.h"

namespace plvx::bookkeeping {

inline const QString kBuchFile = QStringLiteral("RvP_Buch.rav");
inline const QString kSslFile = QStringLiteral("RvP_SSL.rav");

// A request for `report` of `file` with the currency of `year`, the association's name and
// the title (no title parameter when `title` is empty).
reports::ReportRequest bookReport(storage::Database& db, const QString& file, const QString& report,
                                  const QString& title, int year);

// The reports of the module by name, as the command line offers them.
struct BookPrintName {
    const char* report;
    const char* word;  // the command line's name
};
const std::vector<BookPrintName>& bookPrintNames();

class BookPrints {
public:
    explicit BookPrints(storage::Database& db) : db_(db) {}

    reports::ReportRequest kontenrahmen();
    reports::ReportRequest kontenplan(int year);
    reports::ReportRequest guvAufbau();
    reports::ReportRequest guvZeilen(int year);
    reports::ReportRequest bilanzAufbau();
    reports::ReportRequest bilanzKonten(int year);
    reports::ReportRequest bilanz(int year);
    reports::ReportRequest guv(int year);
    reports::ReportRequest konto(int year);
    reports::ReportRequest kontenblatt(int year);
    reports::ReportRequest journal(int year);
    reports::ReportRequest jrOffen(int year);
    reports::ReportRequest jrBezahlt(int year);

    // The request for a report named on the command line ("kontenplan", "RepKontenplan", …);
    // nothing for an unknown name.
    std::optional<reports::ReportRequest> byName(const QString& name, int year);

private:
    reports::ReportRequest base(const QString& report, const QString& title, int year);
    reports::ReportRequest statement(const QString& report, const QString& table, StatementKind kind, int year);
    void bind(reports::ReportRequest& r, const QString& connection, const QString& table, const QString& orderBy,
              const QString& where = QString(), const QVariantList& params = {});
    storage::Database& db_;
};

}  // namespace plvx::bookkeeping
