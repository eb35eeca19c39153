#pragma once
// What a report reads and whether its data can give it: the connections and parameters it uses
// (checked against the caller's bindings before anything is drawn), the fields it names
// (checked against the columns read), and where each sum() collects.

#include "reports/layout.h"
#include "reports/report_data.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

namespace plvx::reports {

struct BandSite {
    enum class Role { PageHeader, PageFooter, Title, Summary, Header, Row, Footer, GroupHeader, GroupFooter };
    const Band* band = nullptr;
    Role role = Role::Row;
    const DataBlock* owner = nullptr;  // the data block the band belongs to; none on page level
    const Group* group = nullptr;      // group bands
};

// Every band of the report with its place, page-level bands first, then the blocks in order.
void forEachBand(const ReportDef& report, const std::function<void(const BandSite&)>& visit);

struct ReportNeeds {
    QStringList connections;  // as the layout spells them, each once
    QStringList parameters;
};

// Throws LayoutError where the layout asks for something it cannot have: a field without a
// connection on page level, sum() or count() outside a footer.
ReportNeeds reportNeeds(const ReportDef& report);

// The fields the layout names, by connection, both in lower case.
QHash<QString, QSet<QString>> usedFields(const ReportDef& report);

// One German message for every field the layout names that its connection does not have.
QStringList missingFields(const ReportDef& report, const DataSet& data);

// The data block whose rows a sum() in a footer of `owner` adds up: the block of the connection
// its argument names, else `owner` itself. Throws LayoutError for a connection that is not
// printed below `owner`.
const DataBlock* sumTarget(const Expr& sumCall, const DataBlock* owner);

}  // namespace plvx::reports
