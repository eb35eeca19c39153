/*
 * Checks whether a name typed by the user can become an association folder, and whether a
 * registered SEPA file lies in the exchange folder. Both return a German message, or nothing when
 * all is well.
 */
#include "common/association_paths.h"

#include <QFileInfo>

namespace plvx {

std::optional<QString> associationNameProblem(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty()) return QStringLiteral("Bitte geben Sie einen Vereinsnamen ein.");
    // The message quotes the name as typed, not the trimmed one.
    if (n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral("..")) || n.contains(u':') ||
        n == QLatin1String("."))
        return QStringLiteral("Der Vereinsname '%1' darf weder \"/\", \"\\\", \":\" noch \"..\" enthalten.").arg(name);
    for (const QChar c : n)
        if (c.unicode() < 32) return QStringLiteral("Der Vereinsname '%1' enthält ein Steuerzeichen.").arg(name);
    // Leading or trailing blanks are tested last, so a name that also holds a separator or control
    // character reports that instead.
    if (n != name) return QStringLiteral("Der Vereinsname '%1' darf nicht mit Leerzeichen beginnen oder enden.").arg(name);
    return std::nullopt;
}

std::optional<QString> missingExchangeFileText(const AssociationPaths& paths, const QString& fileName) {
    // An empty file name, or a directory of that name, counts as missing, because only an existing
    // regular file passes.
    if (!fileName.isEmpty() && QFileInfo(QDir(paths.exchangeDir()).filePath(fileName)).isFile()) return std::nullopt;
    return QStringLiteral("Die SEPA-Datei \"%1\" ist erstellt, aber im Ordner \"%2\" nicht vorhanden.")
        .arg(fileName, QDir::toNativeSeparators(paths.exchangeDir()));
}

}  // namespace plvx
