#include "app/command_checks.h"

#include "common/interaction.h"
#include "storage/database.h"
#include "storage/program_status.h"

namespace plvx::app {

namespace {

bool hasRows(storage::Database& db, const QString& sql) { return db.scalar(sql).isValid(); }

bool formConfirmed(storage::Database& db) {
    const auto status = storage::readProgramStatus(db);
    if (!status) return false;
    const auto row = db.selectOne(QStringLiteral("SELECT Bestaetigt FROM ABSCHLUSSSTEUERUNG WHERE Jahr = ?"),
                                  {status->Jahresabschluss});
    return row && row->boolean("Bestaetigt");
}

}  // namespace

bool gardensExist(storage::Database& db, Interaction& ui) {
    if (hasRows(db, QStringLiteral("SELECT 1 FROM GARTEN LIMIT 1"))) return true;
    ui.information(QStringLiteral("Bitte erst die Gärten und Kolonien eingeben"));
    return false;
}

bool previewDataExist(storage::Database& db, Interaction& ui) {
    if (!hasRows(db, QStringLiteral("SELECT 1 FROM PERSON LIMIT 1")) ||
        !hasRows(db, QStringLiteral("SELECT 1 FROM GARTEN LIMIT 1"))) {
        ui.information(QStringLiteral("Es liegen noch keine Daten vor!"));
        return false;
    }
    const auto status = storage::readProgramStatus(db);
    if (status && status->invoicesCreated())
        ui.information(QStringLiteral("Jahresrechnungen erstellt, aber noch nicht abgeschlossen."));
    return true;
}

bool closingFormConfirmed(storage::Database& db, Interaction& ui, const std::function<void()>& openClosingControl) {
    if (formConfirmed(db)) return true;
    ui.information(QStringLiteral("Bitte erst Buchhaltungsform festlegen!"));
    if (openClosingControl) openClosingControl();
    return formConfirmed(db);
}

}  // namespace plvx::app
