// The password of a server login goes into PostgreSQL's own password file, as libpq reads it.

#include "storage/server_password.h"
#include "support/test_support.h"

#include <QFile>

using namespace plvx;
using namespace plvx::storage;

TEST(ServerPassword, KeptInThePasswordFileForItsLoginOnlyAndReadableByItsOwnerOnly) {
    test::TempStartDir dir;
    const QString file = dir.path(QStringLiteral("pgpass"));
    test::ScopedEnv passwords("PGPASSFILE", file.toUtf8());  // the test cluster's comes back
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("andere.example:5432:kgv:kassierer:alt1\ndb.example:5432:kgv:wasserwart:veraltet\n");
    }
    ServerAddress a;
    a.host = QStringLiteral("db.example");
    a.database = QStringLiteral("kgv");
    a.user = QStringLiteral("wasserwart");
    EXPECT_FALSE(rememberServerPassword(a, QStringLiteral("gehe:im\\1")).has_value());

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The other login's line stays; this login's line is replaced, ":" and "\" escaped as libpq reads them.
    EXPECT_EQ(f.readAll(), QByteArray("andere.example:5432:kgv:kassierer:alt1\ndb.example:5432:kgv:wasserwart:gehe\\:im\\\\1\n"));
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                 QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(ServerPassword, ALineBreakWritesNoSecondLoginAndNothingAtAll) {
    test::TempStartDir dir;
    const QString file = dir.path(QStringLiteral("pgpass"));
    test::ScopedEnv passwords("PGPASSFILE", file.toUtf8());
    ServerAddress a;
    a.host = QStringLiteral("db.example");
    a.database = QStringLiteral("kgv");
    a.user = QStringLiteral("kassierer");
    const auto refused = rememberServerPassword(a, QStringLiteral("x\n*:*:*:*:gestohlen"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QStringLiteral("Zeilenumbruch")));
    EXPECT_FALSE(QFile::exists(file));
}
