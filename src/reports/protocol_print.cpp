#include "reports/protocol_print.h"

namespace plvx::reports {

ReportRequest protocolReport(storage::Database& db) {
    ReportRequest r;
    r.file = kProtocolFile;
    r.report = kProtocolReport;
    r.title = QStringLiteral("Protokoll");
    r.bindQuery(QStringLiteral("RvTC_Protokoll"), db, QStringLiteral("SELECT * FROM PROTOKOLL ORDER BY Nr"));
    r.setParameter(QStringLiteral("P_Verein"),
                   db.scalar(QStringLiteral("SELECT Name FROM VEREIN ORDER BY rowid LIMIT 1")).toString());
    return r;
}

}  // namespace plvx::reports
