// Commands of the storage foundation: creating an association, checking its database and
// showing the next internal number of a table.
#include "cli/cli.h"
#include "storage/association_setup.h"
#include "storage/number_allocation.h"
#include "storage/schema.h"

namespace plvx::cli {
namespace {

int initCommand(Context& ctx, const QStringList& args) {
    ArgParser(args, {});
    return storage::createAssociation(ctx.paths(), ctx.clock(), ctx.ui()) ? kOk : kFailed;
}

int checkCommand(Context& ctx, const QStringList& args) {
    ArgParser(args, {});
    QStringList problems;
    try {
        problems = storage::checkCompleteness(ctx.db());
    } catch (const storage::StorageError& e) {
        problems << QStringLiteral("Die Datenbank ist beschädigt: ") + QString::fromStdString(e.what());
    }
    if (problems.isEmpty()) {
        ctx.out(QStringLiteral("Die Datenbank ist vollständig."));
        return kOk;
    }
    ctx.err(QStringLiteral("Die Datenbank hat Fehler:"));
    for (const QString& p : problems) ctx.err(QStringLiteral("  ") + p);
    return kFailed;
}

int nextNumberCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{QStringLiteral("Aufruf: plvx-cli next-number NAME")};
    const int next = storage::number_get_next(ctx.db(), parser.positional().front());
    ctx.out(QString::number(next));
    return next < 0 ? kFailed : kOk;
}

const CommandRegistration init{{{"init"}, QString(), initCommand}};
const CommandRegistration check{{{"check"}, QString(), checkCommand}};
const CommandRegistration nextNumber{{{"next-number"}, QStringLiteral("NAME"), nextNumberCommand}};

}  // namespace
}  // namespace plvx::cli
