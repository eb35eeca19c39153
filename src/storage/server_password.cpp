#include "storage/server_password.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace plvx::storage {

namespace {

// A field of the file: ":" separates fields and "\" escapes, so both are escaped.
QString field(const QString& text) {
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
    return out.isEmpty() ? QStringLiteral("*") : out;
}

// The line's first four fields, as written (escapes kept): the login it is for.
QString loginOf(const QString& line) {
    int colons = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'\\') {
            ++i;
        } else if (line.at(i) == u':' && ++colons == 4) {
            return line.left(i);
        }
    }
    return QString();
}

}  // namespace

QString serverPasswordFile() {
    const QString set = qEnvironmentVariable("PGPASSFILE");
    return set.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : set;
}

std::optional<QString> rememberServerPassword(const ServerAddress& a, const QString& password) {
    // A line of the file is one login: a line break in any part would write a second one.
    for (const QString& part : {a.host, a.database, a.user, password})
        if (part.contains(u'\n') || part.contains(u'\r'))
            return QStringLiteral("Kennwort, Server, Datenbank und Benutzer dürfen keinen Zeilenumbruch enthalten; "
                                  "das Kennwort wird nicht abgelegt.");
    const QString file = serverPasswordFile();
    const QString login = QStringList{field(a.host.isEmpty() ? QStringLiteral("localhost") : a.host),
                                      field(QString::number(a.port)), field(a.database), field(a.user)}
                              .join(u':');
    QStringList lines;
    QFile old(file);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return QStringLiteral("Die Kennwortdatei %1 kann nicht gelesen werden.").arg(QDir::toNativeSeparators(file));
        for (const QString& line : QString::fromUtf8(old.readAll()).split(u'\n'))
            if (!line.isEmpty() && loginOf(line) != login) lines << line;
    }
    lines << login + u':' + field(password);
    QSaveFile out(file);
    // Readable by its owner only from the first byte on; libpq ignores a file others may read.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 || !out.commit())
        return QStringLiteral("Die Kennwortdatei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(file));
    return std::nullopt;
}

}  // namespace plvx::storage
