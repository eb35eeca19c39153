#include "app/startup.h"

#include "app/memo_files.h"
#include "bank/exchange_folder.h"
#include "bookkeeping/closing_control.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "yearly/year_change.h"
#include "storage/association_database.h"
#include "storage/association_setup.h"
#include "storage/backup.h"
#include "storage/database_init.h"
#include "storage/row_writer.h"
#include "storage/schema.h"
#include "storage/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace plvx::app {

using storage::Database;
using storage::StorageError;

// --- TdmMain ------------------------------------------------------------------------------

TdmMain::TdmMain(QString startDir, const Clock& clock, Interaction& ui)
    : startDir_(std::move(startDir)), clock_(clock), ui_(ui) {}

bool TdmMain::Initialize_Paths(const QString& name) {
    try {
        const CurrentAssociation current = CurrentAssociationFile(startDir_).read();
        paths_ = AssociationPaths{startDir_, name.isEmpty() ? current.name : name};
    } catch (const FileError& e) {
        ui_.error(e.message());
        return false;
    }
    if (const auto problem = associationNameProblem(paths_.name)) {
        ui_.error(*problem);
        return false;
    }
    // The protocol log lives there, so the folder must exist before anything is logged.
    if (!QDir().mkpath(paths_.associationDir())) {
        ui_.error(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                      .arg(QDir::toNativeSeparators(paths_.associationDir())));
        return false;
    }
    log_ = std::make_unique<ProtocolLog>(paths_.associationDir(), clock_);
    return true;
}

bool TdmMain::lockAssociation() {
    if (!lock_) lock_ = std::make_unique<AssociationLock>(paths_.associationDir(), clock_);
    return lock_->tryLock(storage::busyTimeoutMs());
}

QString TdmMain::lockRefusal() const {
    return lock_ ? lock_->busyMessage() : QString::fromUtf8(storage::kDatabaseBusy);
}

void TdmMain::OpenPLVX() {
    if (db_) return;
    auto db = storage::openAssociationDatabase(paths_);
    storage::upgradeAfterBackup(*db, paths_, clock_, *log_, ui_);
    db_ = std::move(db);
}

void TdmMain::ClosePLVX() { db_.reset(); }

std::optional<int> catalogueVersionValue(const QString& stand) {
    if (stand.size() < 4) return std::nullopt;
    const QChar a = stand.at(0), b = stand.at(2), c = stand.at(3);
    if (!a.isDigit() || !b.isDigit() || !c.isDigit()) return std::nullopt;
    return 100 * a.digitValue() + 10 * b.digitValue() + c.digitValue();
}

bool TdmMain::Update_OK() {
    if (!db_ || !db_->tableExists(QStringLiteral("VERSION"))) return false;
    const auto row = db_->selectOne(QStringLiteral("SELECT Stand FROM VERSION LIMIT 1"));
    if (!row) return false;
    const auto value = catalogueVersionValue(row->text("Stand"));
    return value && *value >= kMinimumCatalogueVersion;
}

int TdmMain::Anzahl_Mitglieder() {
    return db_->scalar(QStringLiteral("SELECT count(*) FROM PERSON WHERE IFNULL(Geloescht, 0) = 0")).toInt();
}

int TdmMain::Anzahl_Konten() { return db_->scalar(QStringLiteral("SELECT count(*) FROM KONTO")).toInt(); }

// --- the start-up -------------------------------------------------------------------------

namespace {

enum class DatabaseState { Whole, Missing, Damaged, Unavailable };

// Connecting and the completeness test (in place of the old file count).
// Only what SQLite itself calls no database or corrupt is damaged. A database that is merely
// busy (another program writes to it) or unreadable is not: removing it would lose data.
DatabaseState openAndCheck(TdmMain& dm) {
    if (!storage::associationExists(dm.paths())) return DatabaseState::Missing;
    try {
        dm.OpenPLVX();
        // What someone else put into the database is not damage to repair by removing it: stop.
        if (const QStringList foreign = storage::foreignSchemaProblems(dm.db()); !foreign.isEmpty()) {
            dm.ClosePLVX();
            dm.ui().error(QStringLiteral("Die Datenbank wird nicht verwendet:\n") + foreign.join(u'\n'));
            return DatabaseState::Unavailable;
        }
        return storage::checkCompleteness(dm.db()).isEmpty() ? DatabaseState::Whole : DatabaseState::Damaged;
    } catch (const StorageError& e) {
        const int primary = e.code() & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return DatabaseState::Damaged;
        dm.ClosePLVX();
        // The server's own (English) words are for the protocol log; the user reads the German cause.
        const bool server = storage::isServerAccessProblem(e);
        if (server)
            for (const QString& line : e.messages().mid(1)) dm.log().entry(QStringLiteral("Server"), line);
        dm.ui().error(e.busy() ? QString::fromUtf8(storage::kDatabaseBusy)
                               : QStringLiteral("Die Datenbank kann nicht geöffnet werden:\n") +
                                     (server ? e.messages().front() : e.messages().join(u'\n')));
        return DatabaseState::Unavailable;
    }
}

StartupResult repairDamaged(TdmMain& dm, StartupFrontEnd& frontEnd) {
    const AssociationPaths& paths = dm.paths();
    Interaction& ui = dm.ui();
    ui.error(QStringLiteral(
        "Die Datenbank hat Fehler\r\r Es wird korrigiert\r\r- DB wird gesichert\r\r- Sie können ein neue DB einspielen"));
    dm.ClosePLVX();
    // The damaged data go only once their copy is safe.
    if (storage::DatenSichern(paths, dm.log(), ui, QStringLiteral("Save"),
                              storage::backupFolder(paths, dm.clock(), QString::fromLatin1(storage::kDamagedDatabase))))
        storage::deleteFiles(paths.dataDir(), QStringLiteral("*"), true, ui);
    else
        ui.error(QStringLiteral("Das Datenverzeichnis wird nicht gelöscht, weil die Sicherung fehlgeschlagen ist."));
    return frontEnd.loadBackup(paths) ? StartupResult::Restart : StartupResult::Stopped;
}

// There is no database yet (a new association folder, or one whose damaged data were removed):
// first the chance to load a backup of its own, then a new database from the program's initial
// content, with the first-start questions.
bool createMissingDatabase(TdmMain& dm, StartupFrontEnd& frontEnd, bool& restart) {
    const AssociationPaths& paths = dm.paths();
    if (storage::countFiles(paths.backupDir(), QStringLiteral("*")) > 0 && frontEnd.loadBackup(paths)) {
        restart = true;
        return false;
    }
    if (!storage::createAssociation(paths, dm.clock(), dm.ui())) return false;
    dm.OpenPLVX();
    return true;
}

// Scratch files. Our storage leaves scratch files only when a write was cut off: a half-written
// database or copy ("*.neu") in the data directory, and the folders of a load that did not
// finish ("Daten.neu", "Daten.alt") beside it. SQLite's own journal is not one of them: it holds
// what SQLite needs to roll an interrupted transaction back when the file is opened, and
// deleting it would damage the database.
bool scratchFilesLeft(TdmMain& dm, StartupFrontEnd& frontEnd) {
    const AssociationPaths& paths = dm.paths();
    const QString assocDir = paths.associationDir();
    Interaction& ui = dm.ui();
    // A killed backup: its folder is no backup; it must never be offered for loading.
    for (const QString& name : storage::setAsideUnfinishedBackups(paths, dm.log()))
        ui.warning(QStringLiteral("Die Datensicherung \"%1\" wurde nicht fertig geschrieben. Sie wurde in den Ordner "
                                  "\"%2\" verschoben und wird nicht zum Laden angeboten. Die Daten des Vereins sind "
                                  "davon nicht betroffen.")
                       .arg(name, QString::fromUtf8(storage::kUnfinishedBackupsDir)));
    const int scratch = storage::countFiles(paths.dataDir(), QStringLiteral("*.neu"));
    const int unfinished = storage::countFiles(assocDir, QString::fromLatin1(storage::kLoadStagingDir)) +
                           storage::countFiles(assocDir, QString::fromLatin1(storage::kLoadOldDataDir));
    if (scratch == 0 && unfinished == 0) return false;
    if (scratch == 0) {
        // A killed load: the data directory was checked whole above; what is left is its staging copy
        // (or the old data, which were backed up before the swap).
        storage::deleteFiles(assocDir, QString::fromLatin1(storage::kLoadStagingDir), false, ui);
        storage::deleteFiles(assocDir, QString::fromLatin1(storage::kLoadOldDataDir), false, ui);
        ui.warning(QStringLiteral("Das Laden einer Datensicherung wurde unterbrochen. Die Daten des Vereins sind "
                                  "unversehrt und vollständig; die Reste des Ladens wurden entfernt. Laden Sie die "
                                  "Sicherung bei Bedarf noch einmal."));
        dm.log().entry(QStringLiteral("DB"), QStringLiteral("Reste eines unterbrochenen Ladens entfernt"));
        return false;
    }
    ui.error(QStringLiteral("Es sind ") + QString::number(scratch) + QStringLiteral(" QSQ Datein vorhanden\r\r") +
             QStringLiteral("Es sind ") + QString::number(unfinished) + QStringLiteral(" TRA Datein vorhanden\r\r") +
             QStringLiteral(" Die DB ist Fehlerhaft es wird korrigiert\r\r") + QStringLiteral("- DB wird gesichert\r\r") +
             QStringLiteral("- Sie können ein neue DB einspielen"));
    dm.log().entry(QStringLiteral("DB"), QString::number(scratch) + QStringLiteral(" QSQ-Dateien vorhanden"));
    dm.log().entry(QStringLiteral("DB"), QString::number(unfinished) + QStringLiteral(" TRA-Datein vorhanden"));
    storage::deleteFiles(paths.dataDir(), QStringLiteral("*.neu"), false, ui);
    storage::deleteFiles(assocDir, QString::fromLatin1(storage::kLoadStagingDir), false, ui);
    storage::deleteFiles(assocDir, QString::fromLatin1(storage::kLoadOldDataDir), false, ui);
    // A failed copy is reported inside; the load window comes either way.
    (void)storage::DatenSichern(paths, dm.log(), ui, QStringLiteral("Save"),
                                storage::backupFolder(paths, dm.clock(), QString::fromLatin1(storage::kScratchFilesLeft)));
    return frontEnd.loadBackup(paths);
}

// The first start. False when the start-up ends here.
bool firstStart(TdmMain& dm) {
    Database& db = dm.db();
    if (storage::readProgramStatus(db)) return true;
    const int year = dm.clock().year();
    if (!storage::confirmFirstStartYear(dm.ui(), year)) return false;
    storage::DatabaseInit init(db, dm.ui(), dm.log());
    if (!init.DatenbankInit(year)) {
        dm.ui().error(QStringLiteral("Initialisierung ist fehlgeschlagen!"));
        return false;
    }
    db.Trans_Com();
    return true;
}

// The calendar-year change. False when the start-up ends here.
bool calendarYearChange(TdmMain& dm) {
    Database& db = dm.db();
    Interaction& ui = dm.ui();
    const int year = dm.clock().year();
    const auto status = storage::readProgramStatus(db);
    if (!status || status->Kalenderjahr >= year) return true;
    const QString y = QString::number(year);
    if (!ui.confirmOkCancel(QStringLiteral("Jahreswechsel auf ") + y + QStringLiteral(" durchführen?\r\n") +
                            QStringLiteral(" Falls die letzte Datensicherung nicht mehr aktuell ist,\r\n") +
                            QStringLiteral(" bitte abbrechen und zuerst Datensicherung durchführen!"))) {
        ui.information(
            QStringLiteral("Bitte führen sie eine Datensicherung durch \r\nund erlauben den Jahreswechsel beim nächsten Start!"));
        return false;
    }
    if (status->JErstellung < status->Jahresrechnung)
        ui.information(QStringLiteral("Für ") + QString::number(status->Jahresrechnung) +
                       QStringLiteral(" wurden keine Jahresrechnungen erstellt!"));
    db.Trans_Com();
    AppContext ctx = dm.app();
    const bool carried = carryOverYearlyData(ctx, year);
    db.Trans_Com();
    if (!carried) {
        db.rollback();
        ui.error(QStringLiteral("Fehler bei Datenübernahme für Jahreswechsel!"));
        return false;
    }
    try {
        yearly::setCalendarYear(db, year);
    } catch (const StorageError&) {
        ui.error(QStringLiteral("Programmstatus setzen ist fehlgeschlagen!"));
        return false;
    }
    return true;
}

// Association defaults: the community-work texts every invoice prints, each in its own transaction. An empty
// table gets its row, as editing the empty association record always did.
void associationDefaults(TdmMain& dm) {
    Database& db = dm.db();
    const std::pair<const char*, const char*> defaults[] = {{"TextGemArbeit", "Gemeinschaftsarbeit"},
                                                            {"KurztextGemArbeit", "GemArb."}};
    for (const auto& [field, text] : defaults) {
        try {
            storage::Transaction tx(db);
            const auto row = db.selectOne(QStringLiteral("SELECT rowid AS id, * FROM VEREIN ORDER BY rowid LIMIT 1"));
            const QString name = QString::fromLatin1(field);
            if (!row)
                storage::insertRow(db, QStringLiteral("VEREIN"), {{name, QString::fromUtf8(text)}});
            else if (row->text(name).isEmpty())
                storage::updateRows(db, QStringLiteral("VEREIN"), {{name, QString::fromUtf8(text)}},
                                    QStringLiteral("rowid = ?"), {row->integer("id")});
            tx.commit();
        } catch (const StorageError& e) {
            reportStorageError(dm.ui(), dm.log(), QStringLiteral("VEREIN"), e.messages(), e.technical());
        }
    }
}

}  // namespace

StartupResult runStartup(TdmMain& dm, StartupFrontEnd& frontEnd) {
    if (!dm.hasPaths() && !dm.Initialize_Paths()) return StartupResult::Stopped;
    const AssociationPaths& paths = dm.paths();
    Interaction& ui = dm.ui();
    // Another PLVX program (the desktop, a command line run) works on this association.
    if (!dm.lockAssociation()) {
        ui.error(dm.lockRefusal());
        return StartupResult::Stopped;
    }
    // Without the layouts only printing fails, and it says so then: the start goes on.
    try {
        frontEnd.ensureReportFiles(dm.startDir());
    } catch (const FileError& e) {
        ui.error(e.message());
    }
    try {
        storage::undoInterruptedLoad(paths, dm.log());

        switch (openAndCheck(dm)) {
        case DatabaseState::Whole:
            break;
        case DatabaseState::Missing: {
            bool restart = false;
            if (!createMissingDatabase(dm, frontEnd, restart))
                return restart ? StartupResult::Restart : StartupResult::Stopped;
            break;
        }
        case DatabaseState::Damaged:
            return repairDamaged(dm, frontEnd);
        case DatabaseState::Unavailable:
            return StartupResult::Stopped;
        }

        if (scratchFilesLeft(dm, frontEnd)) return StartupResult::Restart;

        Database& db = dm.db();
        db.rollback();

        if (!dm.Update_OK()) {
            ui.information(QStringLiteral("Bitte führen Sie zuerst die Updateprozedur durch! "));
            return StartupResult::Stopped;
        }

        // SEPA files and their register rows: what a kill left between them is put right.
        {
            AppContext app = dm.app();
            (void)bank::reconcileExchangeFolder(app);
        }

        if (!frontEnd.loginAndInfo()) return StartupResult::Close;

        if (!firstStart(dm)) return StartupResult::Stopped;
        if (!calendarYearChange(dm)) return StartupResult::Stopped;

        associationDefaults(dm);
        markOldPayments(db, ui, dm.log());

        ensureMemoFiles(paths, dm.log());
        dm.log().entry(QStringLiteral("Start     "), startProtocolText(dm.clock()));
        return StartupResult::Ready;
    } catch (const FileError& e) {
        ui.error(e.message());
    } catch (const StorageError& e) {
        if (e.busy())
            ui.error(QString::fromUtf8(storage::kDatabaseBusy));
        else
            reportStorageError(ui, dm.log(), QStringLiteral("Start"), e.messages(), e.technical());
    }
    return StartupResult::Stopped;
}

bool carryOverYearlyData(AppContext& ctx, int newYear) { return yearly::JahreswechselKalender(ctx, newYear); }

int markOldPayments(Database& db, Interaction& ui, const ProtocolLog& log) {
    const auto first = db.selectOne(QStringLiteral("SELECT ResString FROM ZAHLUNG ORDER BY ZNr LIMIT 1"));
    if (!first || !first->text("ResString").isEmpty()) return 0;
    const auto rows = db.select(QStringLiteral("SELECT ZNr FROM ZAHLUNG WHERE IFNULL(ResString, '') = '' ORDER BY ZNr"));
    int committed = 0;
    try {
        storage::BlockCommit block(db, 51);
        for (const storage::Row& r : rows) {
            storage::updateRows(db, QStringLiteral("ZAHLUNG"), {{"ResString", QStringLiteral("ALT")}},
                                QStringLiteral("ZNr = ?"), {r.integer("ZNr")});
            if (block.rowDone()) committed = block.rows();
        }
        block.finish();
        committed = block.rows();
    } catch (const StorageError& e) {
        reportStorageError(ui, log, QStringLiteral("ZAHLUNG"), e.messages(), e.technical());
    }
    return committed;
}

YearDisplay yearDisplay(Database& db) {
    YearDisplay d;
    if (const auto status = storage::readProgramStatus(db)) {
        d.billingYear = status->Jahresrechnung;
        d.bookkeepingYear = status->Jahresabschluss;
    }
    const auto control = bookkeeping::closingControlOf(db, d.bookkeepingYear);
    d.closingType = control ? control->Abschlusstyp : QStringLiteral("b");
    d.closingCaptions = bookkeeping::closingCommandCaptions(d.closingType);
    return d;
}

QString startProtocolText(const Clock& clock) {
    // The backslash is part of the text: the old program glued the version stamp on with it.
    return QStringLiteral("____________ \\") + backupStamp(clock) + QStringLiteral(" ____________");
}

void closeSession(TdmMain& dm, const QDateTime& sessionStart) {
    if (dm.connected()) {
        try {
            Database& db = dm.db();
            db.Trans_Com();
            if (dm.Update_OK()) db.Trans_Com();
            db.rollback();
        } catch (const StorageError& e) {
            reportStorageError(dm.ui(), dm.log(), QStringLiteral("Ende"), e.messages(), e.technical());
        }
        dm.ClosePLVX();
    }
    if (!dm.hasPaths()) return;
    try {
        SessionTimeFile(dm.paths().startDir).appendSession(dm.paths().name, sessionStart, dm.clock());
    } catch (const FileError& e) {
        dm.ui().error(e.message());
    }
}

}  // namespace plvx::app
