#pragma once
// The books read by `ledger`: running it on an exported journal and reading its balances back
// in cents, and plvx-cli run on a test association.

#include "common/association_paths.h"
#include "common/money.h"
#include "support/test_support.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <optional>

namespace plvx::test {

struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

inline Output run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline test::CliResult cli(const AssociationPaths& paths, const QStringList& args,
                           const QString& today = QStringLiteral("01.03.2026")) {
    return test::runCli(paths.startDir, QStringList{"--verein", paths.name, "--today", today} + args);
}

// "-1234.5" as ledger prints it → cents.
inline std::optional<qint64> ledgerCents(QString text) {
    text = text.trimmed().remove(u',');
    const bool negative = text.startsWith(u'-');
    if (negative) text = text.mid(1);
    const QStringList parts = text.split(u'.');
    if (parts.size() > 2 || parts[0].isEmpty()) return std::nullopt;
    bool ok = false;
    qint64 cents = parts[0].toLongLong(&ok) * 100;
    if (!ok) return std::nullopt;
    if (parts.size() == 2) {
        if (parts[1].size() > 2) return std::nullopt;
        const int frac = QString(parts[1] + QStringLiteral("00")).left(2).toInt(&ok);
        if (!ok) return std::nullopt;
        cents += frac;
    }
    return negative ? -cents : cents;
}

// KNr → debit minus credit in cents, as `ledger bal` sums the journal; `extra` goes before
// "bal" (e.g. {"-e", "2026/07/01"} for the bookings before that day).
inline QMap<int, qint64> ledgerBalances(const QString& journal, const QStringList& extra = {}) {
    const QString ledger = QStandardPaths::findExecutable("ledger");
    EXPECT_FALSE(ledger.isEmpty()) << "ledger is not installed (scripts/setup installs it)";
    const Output r = run(ledger, QStringList{"-f", journal, "--flat", "--no-total", "--balance-format",
                               "%(account)\t%(quantity(display_total))\n"} + extra + QStringList{"bal"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString()) << r.err.toStdString();
    QMap<int, qint64> out;
    for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList cols = line.split(u'\t');
        const auto cents = cols.size() == 2 ? ledgerCents(cols[1]) : std::nullopt;
        EXPECT_TRUE(cents.has_value()) << line.toStdString();
        QString account = cols[0];
        if (account.startsWith(u'(')) account = account.mid(1);
        out[account.section(u' ', 0, 0).toInt()] += cents.value_or(0);
    }
    return out;
}

inline qint64 centsOf(Money m) { return m.roundedToCents().units() / 100; }

}  // namespace plvx::test
