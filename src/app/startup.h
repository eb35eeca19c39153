#pragma once
// The start of a run and its end: which association is current, whether its database is whole
// and recent enough, the first-start initialisation, the calendar year change, the small
// migrations, and closing with the session line. The desktop's main window runs it when it is
// first shown; `plvx-cli start` runs it without windows; tests run it with scripted answers.

#include "app/instance.h"
#include "common/association_paths.h"
#include "common/protocol_log.h"
#include "storage/app_context.h"
#include "storage/database.h"
#include "storage/program_status.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace plvx {
class Clock;
class Interaction;
}  // namespace plvx

namespace plvx::app {

// Oldest table catalogue the program works with (VERSION.Stand "6.00").
inline constexpr int kMinimumCatalogueVersion = 600;

// What the start-up needs from the front end it runs in.
class StartupFrontEnd {
public:
    virtual ~StartupFrontEnd() = default;
    // The backup window in mode "load" for this association. True when a backup was loaded:
    // the run ends and the program starts anew.
    virtual bool loadBackup(const AssociationPaths& paths) = 0;
    // Login when the settings ask for it, then the info window when the settings ask for it.
    // False when the user gave up the login: the program closes.
    virtual bool loginAndInfo() = 0;
    // The report folder: puts the report layouts the front end carries into
    // <startDir>/Bin/Reports where they are missing (the layouts live with the report engine,
    // which this library does not link). Throws FileError when that cannot be written.
    virtual void ensureReportFiles(const QString& startDir) = 0;
};

enum class StartupResult {
    Ready,    // everything loaded
    Stopped,  // a check stopped the start; only closing and the backup commands are offered
    Restart,  // a backup was loaded: start the program anew
    Close,    // the login was given up: close the program
};

// `TdmMain`: the association's session for one run — its paths, protocol log and the database
// connection every part of the program shares.
class TdmMain {
public:
    TdmMain(QString startDir, const Clock& clock, Interaction& ui);

    // The current association from "Verein.csv" (created with its defaults when
    // missing; `name` overrides line 2) and its folders. False, with the error shown, when
    // "Verein.csv" cannot be used.
    bool Initialize_Paths(const QString& name = QString());
    const QString& startDir() const { return startDir_; }
    bool hasPaths() const { return log_ != nullptr; }
    const AssociationPaths& paths() const { return paths_; }
    const ProtocolLog& log() const { return *log_; }
    const Clock& clock() const { return clock_; }
    Interaction& ui() { return ui_; }

    // Takes the association's lock for the life of this session, waiting a few seconds for
    // another PLVX program to let go. False when it does not.
    [[nodiscard]] bool lockAssociation();
    // Why lockAssociation failed: the database is in use, by whom and since when.
    QString lockRefusal() const;

    // Connects to the association's database unless connected. Throws storage::StorageError.
    void OpenPLVX();
    // Disconnects; an open transaction is rolled back by the connection.
    void ClosePLVX();
    bool connected() const { return db_ != nullptr; }
    storage::Database& db() { return *db_; }
    AppContext app() { return AppContext{*db_, ui_, *log_, clock_, paths_}; }

    // The table catalogue is recent enough: VERSION has a row and its Stand reads >= 600.
    bool Update_OK();
    // Persons not deleted; account rows.
    int Anzahl_Mitglieder();
    int Anzahl_Konten();

private:
    QString startDir_;
    const Clock& clock_;
    Interaction& ui_;
    AssociationPaths paths_;
    std::unique_ptr<ProtocolLog> log_;
    std::unique_ptr<AssociationLock> lock_;
    std::unique_ptr<storage::Database> db_;
};

// The main window's start-up, in this order: the current association, the report layouts, an
// interrupted backup load undone, connecting with the completeness test (a missing database
// created, a damaged one repaired from a backup), scratch files, the catalogue version, the SEPA
// files reconciled with their register rows, login and
// info window, the first start, the calendar-year change, the association's defaults, old
// payments marked, the memo files, and the protocol entry of the start. The instance lock is
// taken by the program before. Leaves `dm` connected unless the database had to be removed.
StartupResult runStartup(TdmMain& dm, StartupFrontEnd& frontEnd);

// VERSION.Stand as a number: 100 × first digit + 10 × third + fourth ("6.00" → 600).
// Nothing for a text that does not have that form.
std::optional<int> catalogueVersionValue(const QString& stand);

// The calendar year's share of the year change: carries the yearly rows (closing control,
// accounts, and through the billing year change invoice items, levies, insurances, mandates and
// meter periods) into `newYear`. True when everything was carried over.
[[nodiscard]] bool carryOverYearlyData(AppContext& ctx, int newYear);

// Old payments: payments recorded before the marker existed get ResString "ALT", committed after every
// 51 changed rows and at the end. Runs only when the first payment row has no marker.
// Returns the number of rows marked.
int markOldPayments(storage::Database& db, Interaction& ui, const ProtocolLog& log);

// What the main window shows of the years.
struct YearDisplay {
    int billingYear = 0;      // Jahresrechnung
    int bookkeepingYear = 0;  // Jahresabschluss
    QString closingType;      // Abschlusstyp of the open bookkeeping year ("b" when there is no row)
    // Create profit-and-loss, create balance, profit-and-loss structure, balance structure.
    QStringList closingCaptions;
};
YearDisplay yearDisplay(storage::Database& db);

// The text of the protocol entry that marks a start.
QString startProtocolText(const Clock& clock);

// Closing the main window: what is open is committed, the rest rolled back, the connection
// closed, and the session line appended to "Zeit.csv".
void closeSession(TdmMain& dm, const QDateTime& sessionStart);

}  // namespace plvx::app
