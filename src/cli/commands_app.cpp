// Commands of the application frame: the start-up's checks and steps that need no window, a
// backup of the data directory, and loading a backup back.
#include "app/startup.h"
#include "cli/cli.h"
#include "cli/report_output.h"
#include "reports/manual.h"
#include "reports/report_files.h"
#include "storage/backup.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::cli {
namespace {

// Nobody sits at the console: no load window (the message says how to load one), no login.
class ConsoleStartup final : public app::StartupFrontEnd {
public:
    // Keeps only a reference to the context, so the context has to outlive this front end; in
    // startCommand both live on the same stack frame.
    explicit ConsoleStartup(Context& ctx) : ctx_(ctx) {}
    // The start-up may ask for a backup to be loaded; at the console this only prints the restore
    // call to use and answers false, so nothing is loaded from here.
    bool loadBackup(const AssociationPaths&) override {
        ctx_.err(QStringLiteral("Eine Sicherung laden: plvx-cli restore ORDNER"));
        return false;
    }
    // No login is asked for at the console, so this step always counts as passed.
    bool loginAndInfo() override { return true; }
    // Hands the start directory straight on, so the report files are made exactly as
    // reports::ensureReportFiles makes them.
    void ensureReportFiles(const QString& startDir) override { reports::ensureReportFiles(startDir); }

private:
    // Not owned: the front end never creates or destroys the context.
    Context& ctx_;
};

int startCommand(Context& ctx, const QStringList& args) {
    // The parser is built and dropped at once; start accepts no options, and nothing is read from
    // it.
    ArgParser(args, {});
    // The main data module takes the start directory, clock and ui from the context, so its
    // messages go through the same ui whose errors are counted below.
    app::TdmMain dm(ctx.paths().startDir, ctx.clock(), ctx.ui());
    // The association comes from the global --verein option, or an empty name when none was given;
    // failing here ends the command before any start-up step runs.
    if (!dm.Initialize_Paths(ctx.options().verein.value_or(QString()))) return kFailed;
    ConsoleStartup frontEnd(ctx);
    // Taken before the start-up runs, so only the errors shown by its steps are compared at the
    // end.
    const int errorsBefore = ctx.ui().errorCount();
    // Any result other than Ready ends the command without printing the years.
    if (app::runStartup(dm, frontEnd) != app::StartupResult::Ready) return kFailed;
    // The program status may be missing; the calendar year then shows as 0 in both output forms.
    const auto status = storage::readProgramStatus(dm.db());
    const app::YearDisplay years = app::yearDisplay(dm.db());
    // With --json the four values go out as a single compact JSON line; otherwise as four lines of
    // "Name: value".
    if (ctx.options().json) {
        QJsonObject o{{"Verein", dm.paths().name},
                      {"Jahresrechnung", years.billingYear},
                      {"Jahresabschluss", years.bookkeepingYear},
                      {"Kalenderjahr", status ? status->Kalenderjahr : 0}};
        ctx.out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    } else {
        ctx.out(QStringLiteral("Verein: ") + dm.paths().name);
        ctx.out(QStringLiteral("Jahresrechnung: %1").arg(years.billingYear));
        ctx.out(QStringLiteral("Jahresabschluss: %1").arg(years.bookkeepingYear));
        ctx.out(QStringLiteral("Kalenderjahr: %1").arg(status ? status->Kalenderjahr : 0));
    }
    // A step that failed on the way (its error shown) is no successful start.
    return ctx.ui().errorCount() == errorsBefore ? kOk : kFailed;
}

// Writes a backup of the data directory and prints the folder it was written to.
int backupCommand(Context& ctx, const QStringList& args) {
    // Only --suffix takes a value; any positional argument is refused just below.
    ArgParser parser(args, {QStringLiteral("suffix")});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli backup [--suffix TEXT]")};
    const QString suffix = parser.value(QStringLiteral("suffix"));
    // The suffix ends a folder name.
    if (suffix.contains(u'/') || suffix.contains(u'\\') || suffix.contains(QStringLiteral("..")))
        throw UsageError{QStringLiteral("Der Zusatz darf weder \"/\", \"\\\" noch \"..\" enthalten.")};
    // The association is locked before the folder name is made and anything is written.
    ctx.lockAssociation();
    // The folder name is built from the paths, the current time of the context's clock and the
    // suffix.
    const QString target = storage::backupFolder(ctx.paths(), ctx.clock(), suffix);
    QString written;
    // The mode "save" is passed as text; on success the folder actually written is handed back in
    // written, and on failure the command ends with kFailed.
    if (!storage::DatenSichern(ctx.paths(), ctx.log(), ctx.ui(), QStringLiteral("save"), target, &written)) return kFailed;
    // Prints the folder reported back by the backup, not the one computed above, in the platform's
    // separators.
    ctx.out(QDir::toNativeSeparators(written));
    return kOk;
}

// Loads a backup folder back into the association's data directory.
int restoreCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    // Exactly one folder must be named.
    if (parser.positional().size() != 1) throw UsageError{QStringLiteral("Aufruf: plvx-cli restore ORDNER")};
    // The database stays closed here: the load replaces its folder.
    const QString folder = QDir(QDir::currentPath()).absoluteFilePath(parser.positional().front());
    // Locked before the load, like the backup.
    ctx.lockAssociation();
    // Any refusal or failure of the load ends with kFailed; the success line is printed only after
    // a load that returned true.
    if (!storage::loadBackup(ctx.paths(), folder, ctx.clock(), ctx.ui(), ctx.log())) return kFailed;
    ctx.out(QStringLiteral("Die Sicherung %1 wurde geladen.").arg(QDir::toNativeSeparators(folder)));
    return kOk;
}

// Writes the user manual, by default where the window's "Handbuch" opens it.
int manualCommand(Context& ctx, const QStringList& args) {
    // Only --pdf takes a value, and no positional argument is allowed.
    ArgParser parser(args, {QStringLiteral("pdf")});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli manual [--pdf DATEI]")};
    // An absent or empty --pdf writes to the manual's place under the start directory; otherwise
    // the given path is resolved against the current working directory.
    const QString target = parser.value(QStringLiteral("pdf")).isEmpty()
                               ? reports::manualFile(ctx.paths().startDir)
                               : QDir(QDir::currentPath()).absoluteFilePath(parser.value(QStringLiteral("pdf")));
    // ensureManual gives back an error text only when it fails; that text is shown through refuse
    // and the command fails.
    if (const auto error = reports::ensureManual(target)) {
        ctx.refuse(*error);
        return kFailed;
    }
    ctx.out(QStringLiteral("Das Handbuch steht in %1.").arg(QDir::toNativeSeparators(target)));
    return kOk;
}

// Its usage is empty because start takes no arguments; the example puts the global --yes before
// the command word.
const CommandRegistration start{{
    .words = {"start"},
    .usage = QString(),
    .run = startCommand,
    .summary = QStringLiteral("Der Programmstart ohne Fenster: Berichtsdateien, Prüfungen, Ersteinrichtung, Jahreswechsel."),
    .example = QStringLiteral("--yes start"),
    .details = QStringLiteral("Gibt den Verein, das Jahr der Jahresrechnung, des Jahresabschlusses und das Kalenderjahr aus.")}};
const CommandRegistration backup{{
    .words = {"backup"},
    .usage = QStringLiteral("[--suffix TEXT]"),
    .run = backupCommand,
    .summary = QStringLiteral("Sichert das Datenverzeichnis des Vereins nach DaSi und gibt den Ordner aus."),
    .example = QStringLiteral("backup --suffix vor-Jahresrechnung"),
    .details = QStringLiteral("--suffix TEXT  Zusatz am Ende des Ordnernamens (ohne \"/\", \"\\\" und \"..\")")}};
const CommandRegistration restore{{
    .words = {"restore"},
    .usage = QStringLiteral("ORDNER"),
    .run = restoreCommand,
    .summary = QStringLiteral("Lädt eine Sicherung: erst geprüft, die aktuellen Daten vorher gesichert."),
    .example = QStringLiteral("restore DaSi/2026-03-01_10-00-00")}};
// Unlike the others, the manual is registered as a PageCommand.
const PageCommand manual{{
    .words = {"manual"},
    .usage = QStringLiteral("[--pdf DATEI]"),
    .run = manualCommand,
    .summary = QStringLiteral("Schreibt das Handbuch als PDF (Vorgabe: Infos/Handbuch8.pdf im Startverzeichnis)."),
    .example = QStringLiteral("manual --pdf handbuch.pdf"),
    .details = QStringLiteral("--pdf DATEI  wohin das Handbuch geschrieben wird")}};

}  // namespace
}  // namespace plvx::cli
