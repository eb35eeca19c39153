/*
 * Builds the proposal of how a year's balance-sheet accounts divide into assets and liabilities,
 * as text lines, and then replaces the run protocol with them. The lines are a heading with an
 * underline, then for each VERMOEGENSPOSTEN item its name followed by one line per account of its
 * groups. All reading happens before the transaction; only the clearing and writing of the
 * protocol happen inside it.
 */
#include "bookkeeping/balance_proposal.h"

#include "common/clock.h"
#include "common/money.h"
#include "common/texts.h"
#include "storage/run_protocol.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

QStringList balanceProposal(AppContext& app, int year) {
    auto& db = app.db;
    const QString unit = currencyUnit(year);
    const QString heading =
        QStringLiteral("Vorschlag Kontenaufteilung Bilanz vom ") + app.clock.today().toString(QStringLiteral("dd.MM.yyyy"));
    // The underline is a row of '=' exactly as long as the heading.
    QStringList lines{heading, QString(heading.size(), u'=')};
    for (const auto& item : db.select(QStringLiteral("SELECT VPNr, Bezeichnung FROM VERMOEGENSPOSTEN ORDER BY VPNr"))) {
        lines << item.text(QStringLiteral("Bezeichnung"));
        // The item's groups in number order, each with its accounts of the year.
        for (const auto& a : db.select(QStringLiteral("SELECT k.KNr, k.Bezeichnung, k.Stand, k.Saldo, k.SaldoText, g.Kontenstatus "
                                                      "FROM KONTENRAHMEN g JOIN KONTO k ON k.Kontengruppe = g.Kgr AND k.Jahr = ? "
                                                      "WHERE g.Abschlußposten = ? AND g.Kontenart = 'b' "
                                                      "ORDER BY g.Anfangskonto, k.KNr"),
                                       {year, item.toInt(QStringLiteral("VPNr"))})) {
            // Only status "va" counts as an asset here. A non-negative Stand keeps an account on
            // its own side, and a negative one moves it to the other side. For example, a
            // liability with Stand -50 prints "AKTIVA  (PASSIVA)", and an asset with Stand 0
            // prints "AKTIVA  (AKTIVA)".
            const bool asset = a.text(QStringLiteral("Kontenstatus")) == QLatin1String("va");
            const Money stand = a.money(QStringLiteral("Stand"));
            const bool aktiva = asset ? !stand.isNegative() : stand.isNegative();
            QString line = padRight(a.text(QStringLiteral("KNr")), 8) + padRight(a.text(QStringLiteral("Bezeichnung")), 50) +
                           (aktiva ? QStringLiteral("AKTIVA  ") : QStringLiteral("PASSIVA ")) +
                           (asset ? QStringLiteral("(AKTIVA)") : QStringLiteral("(PASSIVA)"));
            line = line.leftJustified(70);
            // A zero Stand prints a zero amount without SaldoText, whatever the Saldo column
            // holds.
            if (stand.isZero())
                line += QStringLiteral(" Saldo: ") + Money().toGerman(unit);
            else
                line += QStringLiteral(" Saldo: ") + a.money(QStringLiteral("Saldo")).toGerman(unit) + u' ' +
                        a.text(QStringLiteral("SaldoText"));
            lines << line;
        }
    }
    lines << QStringLiteral("ACHTUNG: Die Zuordnung ist vom AKTUELLEN KONTENSTAND abhängig und kann sich daher ändern!");

    // Clearing the protocol and appending the lines are committed together.
    storage::Transaction tx(db);
    storage::RunProtocol protocol(db);
    protocol.clear();
    for (const QString& line : lines) protocol.append(line);
    tx.commit();
    return lines;
}

}  // namespace plvx::bookkeeping
