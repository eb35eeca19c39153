/*
 * Reads the committed register rows once into a map keyed by file name and compares the folder
 * with it. reconcileExchangeFolder first handles the hidden temporary files, then the visible SEPA
 * files that have no row, and last the rows whose file is absent; it logs under the key "SEPA" and
 * warns through the UI. The missing-file pass runs after the renames, so a file just put in place
 * is not reported missing. exchangeFolderProblems makes the same comparisons and returns only the
 * texts, changing no file.
 */
#include "bank/exchange_folder.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/safe_output.h"
#include "storage/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <map>

namespace plvx::bank {
namespace {

const QString kLogKey = QStringLiteral("SEPA");

// A committed register row: its number, the message its file must carry, and whether its
// collective payment is booked (the file has done its work then; deleting it is no fault).
struct Registered {
    int DateiNr = 0;
    QString messageId;
    bool booked = false;
};

// Only rows with OK = 1 count. With the LEFT JOIN, a row without a GROUPHEADER gets an empty
// message id, so its temporary file is never accepted. If two rows share a file name, the higher
// DateiNr wins, because it is read later and overwrites the map entry.
std::map<QString, Registered> registeredFiles(storage::Database& db) {
    std::map<QString, Registered> out;
    for (const storage::Row& r : db.select(QStringLiteral(
             "SELECT f.DateiNr, f.DateiName, g.MessageID, EXISTS (SELECT 1 FROM SAMMELZAHLUNG s WHERE s.DateiNr = f.DateiNr"
             " AND s.Typ = f.Typ AND s.Ausgefuehrt = 1) AS booked FROM SEPADATEI f"
             " LEFT JOIN GROUPHEADER g ON g.DateiNr = f.DateiNr WHERE f.OK = 1 ORDER BY f.DateiNr")))
        out[r.text("DateiName")] = {r.toInt("DateiNr"), r.text("MessageID"), r.boolean("booked")};
    return out;
}

// The registered files still to be handed to the bank or booked that are not in the folder.
QStringList missingFiles(const AppContext& app, const std::map<QString, Registered>& registered) {
    QStringList out;
    for (const auto& [name, row] : registered)
        if (!row.booked && missingExchangeFileText(app.paths, name)) out << name;
    return out;
}

// A temporary file is put in place only when it is the registered message, written to its end
// (it was synced before its row was committed; this guards against a scrap of an older run).
bool isCompleteFileOf(const QString& path, const QString& messageId) {
    if (messageId.isEmpty()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    // The id is searched in the raw bytes. If the message id is "X", the file must contain
    // "<MsgId>X</MsgId>".
    const QByteArray id = QByteArray("<MsgId>") + messageId.toUtf8() + QByteArray("</MsgId>");
    // trimmed() lets trailing whitespace or a newline follow the closing tag.
    return bytes.contains(id) && bytes.trimmed().endsWith("</Document>");
}

// "SEPA0000001L.XML", else "SEPA0000001L-2.XML", … : a name not taken in `dir`.
QString freeNameIn(const QDir& dir, const QString& fileName) {
    const QFileInfo info(fileName);
    QString name = fileName;
    // If "SEPA0000001L.XML" and "SEPA0000001L-2.XML" both exist, the loop tries n = 2 and n = 3
    // and returns "SEPA0000001L-3.XML". The base name and suffix always come from the original
    // name, so numbers are never stacked.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
    return name;
}

QString incompleteFolderText() {
    return QStringLiteral("Datenaustausch/") + QString::fromUtf8(kIncompleteSepaDir);
}

QString withoutRowText(const QString& fileName) {
    return QStringLiteral("Die Datei \"%1\" im Ordner Datenaustausch gehört zu keiner erstellten SEPA-Datei des "
                          "Vereins (ihre Erstellung wurde nicht abgeschlossen oder sie wurde zurückgenommen).")
        .arg(fileName);
}

QStringList sepaFilesIn(const QDir& dir) {
    QStringList out;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (isSepaFileName(f.fileName())) out << f.fileName();
    return out;
}

QString missingText(const AssociationPaths& paths, const QString& fileName) {
    return missingExchangeFileText(paths, fileName).value_or(QString()) +
           QStringLiteral(" Sie kann weder kopiert noch als Sammelzahlung gebucht werden; bitte nehmen Sie die "
                          "SEPA-Datei zurück und erstellen Sie sie neu.");
}

}  // namespace

bool isSepaFileName(const QString& fileName) {
    // The match is case-sensitive and needs at least seven digits. Lower-case names and renamed
    // copies such as "SEPA0000001L-2.XML" are therefore never treated as SEPA files.
    static const QRegularExpression pattern(QStringLiteral("^SEPA[0-9]{7,}[LG]\\.XML$"));
    return pattern.match(fileName).hasMatch();
}

ExchangeReconciliation reconcileExchangeFolder(AppContext& app) {
    ExchangeReconciliation out;
    const auto registered = registeredFiles(app.db);
    const QDir dir(app.paths.exchangeDir());
    if (dir.exists()) {
        // Temporary files: the one a kill left after its row was committed goes into place.
        const QStringList hidden = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : hidden) {
            const auto target = temporaryOutputTarget(name);
            if (!target || !isSepaFileName(*target)) continue;
            const auto row = registered.find(*target);
            const QString path = dir.filePath(name);
            // The file goes into place only when all of these hold: the target has a committed
            // row, no file with the target name exists (so nothing is overwritten), and the
            // temporary file is complete. If any condition fails, including the rename itself, the
            // file falls through to removal below.
            if (row != registered.end() && !QFileInfo::exists(dir.filePath(*target)) &&
                isCompleteFileOf(path, row->second.messageId) &&
                std::rename(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath(*target)).constData()) == 0) {
                (void)syncFolder(dir.path());
                out.completed << *target;
                app.log.entry(kLogKey, QStringLiteral("Datei %1 nach Unterbrechung an ihren Platz gebracht").arg(*target));
                continue;
            }
            // If the removal fails, nothing is logged or warned. The file stays and is handled
            // again at the next start.
            if (QFile::remove(path)) {
                out.removedScraps << name;
                app.log.entry(kLogKey, QStringLiteral("Unvollständige Datei %1 entfernt").arg(name));
            }
        }
        // SEPA files without their row: moved aside, never handed to the bank by mistake.
        const QStringList withoutRow = [&] {
            QStringList l;
            for (const QString& name : sepaFilesIn(dir))
                if (!registered.count(name)) l << name;
            return l;
        }();
        if (!withoutRow.isEmpty()) {
            const QDir aside(dir.filePath(QString::fromUtf8(kIncompleteSepaDir)));
            // If the folder cannot be created, made is false and every row-less file gets the
            // "could not be moved" warning instead.
            const bool made = aside.exists() || QDir().mkpath(aside.path());
            for (const QString& name : withoutRow) {
                // as differs from name only when a file of that name already lies aside. The
                // warning then tells the user the new name.
                const QString as = made ? freeNameIn(aside, name) : QString();
                if (made && QFile::rename(dir.filePath(name), aside.filePath(as))) {
                    (void)syncFolder(dir.path());
                    (void)syncFolder(aside.path());
                    out.movedAside << name;
                    app.log.entry(kLogKey, QStringLiteral("Datei %1 ohne Registereintrag nach %2 verschoben")
                                               .arg(name, incompleteFolderText()));
                    app.ui.warning(withoutRowText(name) +
                                   QStringLiteral(" Sie wurde in den Ordner \"%1\" verschoben%2 und darf nicht bei der "
                                                  "Bank eingereicht werden.")
                                       .arg(incompleteFolderText(),
                                            as == name ? QString() : QStringLiteral(" (als \"%1\")").arg(as)));
                } else {
                    app.ui.warning(withoutRowText(name) +
                                   QStringLiteral(" Sie konnte nicht in den Ordner \"%1\" verschoben werden. Bitte "
                                                  "reichen Sie sie nicht bei der Bank ein.")
                                       .arg(incompleteFolderText()));
                }
            }
        }
    }
    // This pass runs even when the exchange folder does not exist.
    for (const QString& name : missingFiles(app, registered)) {
        const QString text = missingText(app.paths, name);
        out.missing << text;
        app.log.entry(kLogKey, QStringLiteral("Datei %1 fehlt").arg(name));
        app.ui.warning(text);
    }
    return out;
}

// Temporary files are not looked at here. A file still waiting under its temporary name is
// therefore reported through its row as missing.
QStringList exchangeFolderProblems(AppContext& app) {
    QStringList out;
    const auto registered = registeredFiles(app.db);
    const QDir dir(app.paths.exchangeDir());
    if (dir.exists())
        for (const QString& name : sepaFilesIn(dir))
            if (!registered.count(name))
                out << withoutRowText(name) + QStringLiteral(" Der nächste Start verschiebt sie in den Ordner \"%1\".")
                                                  .arg(incompleteFolderText());
    for (const QString& name : missingFiles(app, registered)) out << missingText(app.paths, name);
    return out;
}

}  // namespace plvx::bank
