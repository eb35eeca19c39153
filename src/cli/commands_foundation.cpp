// Commands of the storage foundation: creating an association, checking its database (and the
// SEPA files it records) and showing the next internal number of a table.
#include "bank/exchange_folder.h"
#include "cli/cli.h"
#include "storage/association_database.h"
#include "storage/association_setup.h"
#include "storage/number_allocation.h"
#include "storage/schema.h"

#include <QDir>

namespace plvx::cli {
namespace {

int initCommand(Context& ctx, const QStringList& args) {
    ArgParser(args, {});
    if (!storage::createAssociation(ctx.paths(), ctx.clock(), ctx.ui())) return kFailed;
    ctx.out(QStringLiteral("Verein \"%1\" angelegt: %2").arg(ctx.paths().name, QDir::toNativeSeparators(ctx.paths().databaseFile())));
    return kOk;
}

int checkCommand(Context& ctx, const QStringList& args) {
    ArgParser(args, {});
    QStringList problems;
    try {
        problems = storage::foreignSchemaProblems(ctx.db()) + storage::checkCompleteness(ctx.db());
    } catch (const storage::StorageError& e) {
        if (e.busy()) throw;  // told as such, never as damage
        if (storage::isServerAccessProblem(e)) {
            // The server cannot be reached, refuses the login or the rights: nothing is damaged,
            // and nothing was changed. The server's own words go to the protocol log.
            ctx.refuse(e.messages().front());
            for (const QString& line : e.messages().mid(1)) ctx.log().entry(QStringLiteral("Server"), line);
            return kFailed;
        }
        problems << QStringLiteral("Die Datenbank ist beschädigt: ") + QString::fromStdString(e.what());
    }
    if (!problems.isEmpty()) {
        ctx.refuse(QStringLiteral("Die Datenbank hat Fehler:"));
        for (const QString& p : problems) ctx.err(QStringLiteral("  ") + p);
        return kFailed;
    }
    ctx.out(QStringLiteral("Die Datenbank ist vollständig."));
    // The files the books record as made, each with its register row.
    AppContext app = ctx.app();
    const QStringList files = bank::exchangeFolderProblems(app);
    if (files.isEmpty()) return kOk;
    ctx.refuse(QStringLiteral("Die SEPA-Dateien passen nicht zum Register:"));
    for (const QString& p : files) ctx.err(QStringLiteral("  ") + p);
    return kFailed;
}

int nextNumberCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{QStringLiteral("Aufruf: plvx-cli next-number NAME")};
    const int next = storage::number_get_next(ctx.db(), parser.positional().front());
    ctx.out(QString::number(next));
    return next < 0 ? kFailed : kOk;
}

const CommandRegistration init{{
    .words = {"init"},
    .usage = QString(),
    .run = initCommand,
    .summary = QStringLiteral("Legt einen neuen Verein mit seiner Datenbank an (fragt nach: --yes)."),
    .example = QStringLiteral("--verein Gartenfreunde --yes init")}};
const CommandRegistration check{{
    .words = {"check"},
    .usage = QString(),
    .run = checkCommand,
    .summary = QStringLiteral("Prüft, ob die Datenbank vollständig und unbeschädigt ist und jede SEPA-Datei zu ihrem Registereintrag passt."),
    .example = QStringLiteral("check")}};
const CommandRegistration nextNumber{{
    .words = {"next-number"},
    .usage = QStringLiteral("NAME"),
    .run = nextNumberCommand,
    .summary = QStringLiteral("Zeigt die nächste interne Nummer einer Tabelle (-1 bei unbekanntem Namen)."),
    .example = QStringLiteral("next-number Konto")}};

}  // namespace
}  // namespace plvx::cli
