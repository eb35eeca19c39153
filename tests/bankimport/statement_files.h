#pragma once
// The statement files of the tests (tests/bankimport/fixtures), written from the published format
// descriptions: one day of the association's account in each format.

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace plvx::test {

inline QString statementFixture(const QString& name) {
    const QString env = qEnvironmentVariable("PLVX_SOURCE_DIR");
    return (env.isEmpty() ? QStringLiteral(PLVX_SOURCE_DIR_DEFAULT) : env) + QStringLiteral("/tests/bankimport/fixtures/") + name;
}

inline QByteArray statementBytes(const QString& name) {
    QFile f(statementFixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

}  // namespace plvx::test
