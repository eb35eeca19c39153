#pragma once
// The printed run protocol: the lines of the table PROTOKOLL in the order they were written,
// through the report "RepProtokoll" of "RvP_Protokoll.rav". Every check that writes the run
// protocol previews or prints it with this request.

#include "storage/report_request.h"

namespace plvx::reports {

inline const QString kProtocolFile = QStringLiteral("RvP_Protokoll.rav");
inline const QString kProtocolReport = QStringLiteral("RepProtokoll");

// Connection `RvTC_Protokoll` (PROTOKOLL by `Nr`), parameter `P_Verein` (VEREIN.Name).
ReportRequest protocolReport(storage::Database& db);

}  // namespace plvx::reports
