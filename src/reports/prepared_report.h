#pragma once
// A report that passed every check, with its data read: ready to be laid out and drawn as often
// as needed (the preview draws again whenever its page set-up changes).

#include "reports/layout.h"
#include "reports/report_data.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace plvx::reports {

struct PreparedReport {
    std::shared_ptr<const ReportFile> file;
    const ReportDef* def = nullptr;
    DataSet data;                     // by lower-case connection name
    QMap<QString, QString> parameters;  // by lower-case name
    QString currency;
    QString today;  // "dd.MM.yyyy"
    QString title;
    int previewZoom = 100;
    QStringList imageDirs;  // searched in this order
};

}  // namespace plvx::reports
