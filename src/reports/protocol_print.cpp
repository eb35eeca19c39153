/*
 * Builds the request for the run protocol report: PROTOKOLL read in Nr order is bound to the
 * connection, and the club name is passed as P_Verein.
 */
#include "reports/protocol_print.h"

#include "storage/program_status.h"

namespace plvx::reports {

ReportRequest protocolReport(storage::Database& db) {
    ReportRequest r;
    r.file = kProtocolFile;
    r.report = kProtocolReport;
    r.title = QStringLiteral("Protokoll");
    r.bindQuery(QStringLiteral("RvTC_Protokoll"), db, QStringLiteral("SELECT * FROM PROTOKOLL ORDER BY Nr"));
    r.setParameter(QStringLiteral("P_Verein"),
                   storage::vereinName(db));
    return r;
}

}  // namespace plvx::reports
