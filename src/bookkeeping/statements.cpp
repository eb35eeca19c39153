/*
 * Checks a statement layout against the chart of accounts and computes the statement from account
 * balances, for the balance sheet (BILANZ tables) or the other statement (GUV tables). check
 * writes its findings to the run protocol and also returns them. create calls check first, then
 * refills the target table line by line from running level sums in one transaction. Afterwards it
 * warns when the check found errors or when coverage shows the placed sum differing from the
 * whole. assign refuses an account that already has a line.
 */
#include "bookkeeping/statements.h"

#include "bookkeeping/closing_control.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

namespace {

// The method is the Abschlusstyp of the year's closing control, and a year without one is treated
// as "b". In this file only "e" switches titles and headings to the income-surplus wording.
QString methodOf(storage::Database& db, int year) {
    const auto c = closingControlOf(db, year);
    return c ? c->Abschlusstyp : QStringLiteral("b");
}

// Which accounts a running sum holds: only those of the "negative" status (liabilities,
// expenses), only the others, or both.
struct Sides {
    // Set when the sum includes an account with the adding status (va or ee).
    bool positive = false;
    // Set when the sum includes an account with the subtracting status (vp or ea).
    bool negative = false;
    // Merging keeps a side once any part had it, so a subtotal is mixed as soon as one of its
    // lines is.
    Sides& operator+=(const Sides& o) {
        positive |= o.positive;
        negative |= o.negative;
        return *this;
    }
    // A sum of only liabilities (or only expenses) is printed on its own side, positive.
    int printSign() const { return negative && !positive ? -1 : 1; }
};

}  // namespace

QString statementTitle(StatementKind kind, const QString& method) {
    const bool e = method == QLatin1String("e");
    if (kind == StatementKind::Bilanz) return e ? QStringLiteral("Vermögensübersicht") : QStringLiteral("Bilanz");
    return e ? QStringLiteral("Kassenbericht - EÜR") : QStringLiteral("Gewinn- und Verlustrechnung");
}

// The layout, its assignments and the computed statement each have one table per kind.
// StatementLayout picks the same two layout tables.
QString Statements::layoutTable() const { return kind_ == StatementKind::Bilanz ? "BILANZAUFBAU" : "GUVAUFBAU"; }
QString Statements::assignmentTable() const { return kind_ == StatementKind::Bilanz ? "BILANZZEILEN" : "GUVZEILEN"; }
QString Statements::targetTable() const { return kind_ == StatementKind::Bilanz ? "BILANZ" : "GUV"; }

QString Statements::editorCaption(const QString& method) const {
    const bool e = method == QLatin1String("e");
    if (kind_ == StatementKind::Bilanz)
        return e ? QStringLiteral("Aufbau der Vermögensaufstellung") : QStringLiteral("Aufbau der Bilanz");
    return e ? QStringLiteral("Aufbau der Einnahmen-Ausgaben-Überschussrechnung")
             : QStringLiteral("Aufbau der Gewinn- und Verlustrechnung");
}

LayoutCheck Statements::check(int year) {
    auto& db = app_.db;
    const bool bilanz = kind_ == StatementKind::Bilanz;
    const bool e = methodOf(db, year) == QLatin1String("e");
    LayoutCheck c;
    // Closes a section with "Keine" when it reported nothing, so every heading is followed by at
    // least one line.
    auto none = [&](bool any) {
        if (!any) c.lines << QStringLiteral("Keine");
    };
    const QString heading = bilanz ? (e ? QStringLiteral("Prüfung: Aufbau Vermögensaufstellung") : QStringLiteral("Prüfung: Bilanzaufbau"))
                                   : (e ? QStringLiteral("Prüfung: Aufbau Einnahmen-Ausgaben-Überschussrechnung")
                                        : QStringLiteral("Prüfung: GUV - Aufbau"));
    c.lines << heading << QString(heading.size(), u'-');

    c.lines << QStringLiteral("Zeilen ohne zugeordnete Konten:");
    // Only level-0 lines take accounts, so only they are warned about when no assignment names
    // them.
    const auto empty = db.select(QStringLiteral("SELECT Zeile FROM ") + layoutTable() +
                                 QStringLiteral(" a WHERE Stufe = '0' AND NOT EXISTS (SELECT 1 FROM ") + assignmentTable() +
                                 QStringLiteral(" z WHERE z.ZeilenNr = a.Zeile) ORDER BY Zeile"));
    for (const auto& r : empty) c.lines << QStringLiteral("Warnung : Zeile %1 ist kein Konto zugeordnet").arg(r.toInt("Zeile"));
    c.warnings += int(empty.size());
    none(!empty.empty());
    c.lines << QString();

    c.lines << (bilanz ? QStringLiteral("Zeile zugeordnet, aber im Bilanzaufbau nicht vorhanden:")
                       : QStringLiteral("Zeile zugeordnet, aber im GUV-Aufbau nicht vorhanden:"));
    // Assignments naming a line number missing from the layout are errors. DISTINCT reports each
    // such number once, however many accounts point to it.
    const auto orphans = db.select(QStringLiteral("SELECT DISTINCT ZeilenNr FROM ") + assignmentTable() +
                                   QStringLiteral(" z WHERE NOT EXISTS (SELECT 1 FROM ") + layoutTable() +
                                   QStringLiteral(" a WHERE a.Zeile = z.ZeilenNr) ORDER BY ZeilenNr"));
    for (const auto& r : orphans) c.lines << QStringLiteral("Fehler  : Zeile %1 im Aufbau nicht vorhanden").arg(r.toInt("ZeilenNr"));
    c.errors += int(orphans.size());
    none(!orphans.empty());
    c.lines << QString();

    c.lines << QStringLiteral("Kontendefinition im Kontenplan nicht vorhanden:");
    // Errors are counted across all sections, so the count before this one tells whether this
    // section added any.
    int before = c.errors;
    const QString kindWanted = bilanz ? QStringLiteral("b") : QStringLiteral("g");
    // The year is bound in the join, so an assigned account with no KONTO row in that year has a
    // null IKNr and is reported as missing. An existing account must belong to a group whose
    // Kontenart is "b" for the balance sheet or "g" otherwise.
    for (const auto& r : db.select(QStringLiteral("SELECT z.KontoNr, k.IKNr, g.Kontenart FROM ") + assignmentTable() +
                                       QStringLiteral(" z LEFT JOIN KONTO k ON k.KNr = z.KontoNr AND k.Jahr = ? "
                                                      "LEFT JOIN KONTENRAHMEN g ON g.Kgr = k.Kontengruppe ORDER BY z.KontoNr"),
                                   {year})) {
        if (r.isNull("IKNr")) {
            c.lines << QStringLiteral("Fehler  : Konto Nr. %1 nicht im Kontenplan vorhanden.").arg(r.toInt("KontoNr"));
            ++c.errors;
        } else if (r.text("Kontenart") != kindWanted) {
            c.lines << QStringLiteral("Fehler  : Konto Nr. %1").arg(r.toInt("KontoNr")) +
                           (bilanz ? QStringLiteral(" ist kein Bilanz-/Vermögenskonto.")
                                   : QStringLiteral(" ist kein Einnahmen-/Ausgabenkonto."));
            ++c.errors;
        }
    }
    none(c.errors > before);
    c.lines << QString();

    c.lines << QStringLiteral("Konten ohne Zeilenzuordnung:");
    bool any = false;
    // Covers accounts of the year in the layout's range that sit on no line. One with any Soll or
    // Haben is an error, an unposted one only a warning; account 1400 with Haben 50 on no
    // balance-sheet line is an error.
    for (const auto& r : db.select(QStringLiteral("SELECT KNr, Soll, Haben FROM KONTO k WHERE Jahr = ? AND ") +
                                       (bilanz ? QStringLiteral("KNr < 2000") : QStringLiteral("KNr >= 2000 AND KNr <= 8999")) +
                                       QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + assignmentTable() +
                                       QStringLiteral(" z WHERE z.KontoNr = k.KNr) ORDER BY KNr"),
                                   {year})) {
        any = true;
        if (r.money("Soll") > Money() || r.money("Haben") > Money()) {
            c.lines << QStringLiteral("FEHLER: Konto %1 bebucht aber nicht vorhanden!").arg(r.toInt("KNr"));
            ++c.errors;
        } else {
            c.lines << QStringLiteral("Warnung: Konto %1 nicht vorhanden!").arg(r.toInt("KNr"));
            ++c.warnings;
        }
    }
    none(any);
    // Errors in the last section start with "FEHLER:" rather than "Fehler  :", and create collects
    // both prefixes.
    c.lines << QString(56, u'-') << QStringLiteral("Fehler:    %1").arg(c.errors)
            << QStringLiteral("Warnungen: %1").arg(c.warnings);

    // The protocol is replaced as a whole in its own transaction. If that fails, the error is
    // reported and the findings are still returned.
    try {
        storage::Transaction tx(db);
        storage::RunProtocol protocol(db);
        protocol.clear();
        for (const QString& line : c.lines) protocol.append(line);
        tx.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("Protokoll"), e.messages(), e.technical());
    }
    return c;
}

QString Statements::checkMessage(const LayoutCheck& c) const {
    // For the balance sheet only a clean check has a message; otherwise the text is empty.
    if (kind_ == StatementKind::Bilanz) return c.clean() ? QStringLiteral("Alles ok") : QString();
    return c.clean() ? QStringLiteral("Aufbau geprüft: Keine Fehler oder Warnungen vorhanden!")
                     : QStringLiteral("Aufbau geprüft: Fehler oder Warnungen vorhanden!");
}

// Signed balances: va or ee add Stand, vp or ea subtract it, and other statuses count 0. all sums
// every account of the year in range that has a KONTENRAHMEN row, and placed sums only those
// assigned to an existing level-0 line. missing lists unplaced accounts with a non-zero signed
// balance. Example: 1000 va Stand 300 placed and 1200 vp Stand 100 unplaced give all 200, placed
// 300, missing {1200}.
Statements::Coverage Statements::coverage(int year) {
    const bool bilanz = kind_ == StatementKind::Bilanz;
    const QString plus = bilanz ? QStringLiteral("va") : QStringLiteral("ee");
    const QString minus = bilanz ? QStringLiteral("vp") : QStringLiteral("ea");
    Coverage c;
    // An account counts where its assignment names a line of the layout that takes accounts.
    for (const auto& r : app_.db.select(
             QStringLiteral("SELECT k.KNr, k.Stand, g.Kontenstatus, EXISTS (SELECT 1 FROM ") + assignmentTable() +
                 QStringLiteral(" z JOIN ") + layoutTable() +
                 QStringLiteral(" a ON a.Zeile = z.ZeilenNr AND a.Stufe = '0' WHERE z.KontoNr = k.KNr) AS placed"
                                " FROM KONTO k JOIN KONTENRAHMEN g ON g.Kgr = k.Kontengruppe WHERE k.Jahr = ? AND ") +
                 (bilanz ? QStringLiteral("k.KNr < 2000") : QStringLiteral("k.KNr >= 2000 AND k.KNr <= 8999")) +
                 QStringLiteral(" ORDER BY k.KNr"),
             {year})) {
        const QString status = r.text("Kontenstatus");
        const Money signedStand = status == plus ? r.money("Stand") : status == minus ? -r.money("Stand") : Money();
        c.all += signedStand;
        if (r.boolean("placed")) c.placed += signedStand;
        else if (!signedStand.isZero()) c.missing.push_back(r.toInt("KNr"));
    }
    return c;
}

std::optional<std::vector<StatementLine>> Statements::create(int year) {
    auto& db = app_.db;
    // The check runs first and keeps its result for the warning below. It rewrites the protocol in
    // its own transaction before the statement is computed.
    lastCheck_ = check(year);
    const bool bilanz = kind_ == StatementKind::Bilanz;
    // Sign convention: assets and income add, liabilities and expenses subtract.
    const QString plus = bilanz ? QStringLiteral("va") : QStringLiteral("ee");
    const QString minus = bilanz ? QStringLiteral("vp") : QStringLiteral("ea");
    std::vector<StatementLine> out;
    try {
        storage::Transaction tx(db);
        // The target table is emptied and refilled inside one transaction that commits only after
        // the last line is inserted.
        db.exec(QStringLiteral("DELETE FROM ") + targetTable());
        storage::RowInserter insert(db, targetTable(),
                                    {"Zeile", "Text", "Stufe", "Betrag", "Groesse", "Fett", "Kursiv", "Unterstrichen"});
        // s0 holds level-0 amounts since the last subtotal of any level, s1 holds level-1
        // subtotals since the last level 2 or 3, and s2 holds level-2 subtotals since the last
        // level 3. d0 to d2 track their sides the same way.
        Money s0, s1, s2;
        Sides d0, d1, d2;
        for (const auto& l : db.select(QStringLiteral("SELECT * FROM ") + layoutTable() + QStringLiteral(" ORDER BY Zeile"))) {
            StatementLine line{l.toInt("Zeile"), l.text("Text"), l.text("Stufe"), Money(), l.toInt("Schriftgroesse"),
                               l.boolean("Fett"), l.boolean("Kursiv"), l.boolean("Unterstrichen")};
            Money computed;
            Sides sides;
            bool amount = true;
            if (line.Stufe == QLatin1String("0")) {
                // These are inner joins, so an assignment whose account is missing in the year or
                // has no group adds nothing. An account of any other status adds nothing either.
                for (const auto& a : db.select(QStringLiteral("SELECT k.Stand, g.Kontenstatus FROM ") + assignmentTable() +
                                                   QStringLiteral(" z JOIN KONTO k ON k.KNr = z.KontoNr AND k.Jahr = ? "
                                                                  "JOIN KONTENRAHMEN g ON g.Kgr = k.Kontengruppe "
                                                                  "WHERE z.ZeilenNr = ?"),
                                               {year, line.Zeile})) {
                    const QString status = a.text("Kontenstatus");
                    if (status == plus) {
                        computed += a.money("Stand");
                        sides.positive = true;
                    } else if (status == minus) {
                        computed -= a.money("Stand");
                        sides.negative = true;
                    }
                }
                s0 += computed;
                d0 += sides;
            } else if (line.Stufe == QLatin1String("1")) {
                // A level-1 line shows the level-0 lines above it and moves them into s1. Example:
                // level-0 lines of +300 and -100 followed by level 1 give 200.
                computed = s0;
                sides = d0;
                s1 += s0;
                d1 += d0;
                s0 = Money();
                d0 = {};
            } else if (line.Stufe == QLatin1String("2")) {
                // Level 2 adds the pending level-0 amounts without first folding them into s1.
                // Continuing the example, a level-0 line of +50 followed by level 2 gives 200 + 50
                // = 250, which goes into s2.
                computed = s1 + s0;
                sides = d1;
                sides += d0;
                s2 += computed;
                d2 += sides;
                s1 = s0 = Money();
                d1 = d0 = {};
            } else if (line.Stufe == QLatin1String("3")) {
                // Level 3 closes everything still pending: after the example it shows 250 and
                // resets every sum.
                computed = s2 + s1 + s0;
                sides = d2;
                sides += d1;
                sides += d0;
                s2 = s1 = s0 = Money();
                d2 = d1 = d0 = {};
            } else {
                // Any other level is a text line with no amount, stored as NULL and returned as
                // zero.
                amount = false;
            }
            // Sums stay in adding-minus-subtracting form, and only the printed amount flips when
            // every account behind it is subtracting. A line of vp accounts with Stand 500
            // computes -500 and prints 500.
            line.Betrag = amount ? computed * sides.printSign() : Money();
            insert.insert({line.Zeile, line.Text, line.Stufe, amount ? QVariant::fromValue(line.Betrag) : QVariant(),
                           line.Groesse, line.Fett, line.Kursiv, line.Unterstrichen});
            out.push_back(std::move(line));
        }
        tx.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, targetTable(), e.messages(), e.technical());
        app_.ui.error(bilanz ? QStringLiteral("Fehler bei der Erstellung der Bilanz, es wurde nichts gespeichert.")
                             : QStringLiteral("Fehler bei der Erstellung der Ergebnisrechnung, es wurde nichts gespeichert."));
        return std::nullopt;
    }
    // A statement that leaves out accounts is never shown without saying so.
    QStringList warning;
    // Only error lines go into the warning, recognised by the two error prefixes that check
    // writes; the check's warnings are left out.
    if (lastCheck_.errors > 0) {
        warning << QStringLiteral("Die Prüfung des Aufbaus meldet %1 Fehler:").arg(lastCheck_.errors);
        for (const QString& line : lastCheck_.lines)
            if (line.startsWith(QLatin1String("Fehler  :")) || line.startsWith(QLatin1String("FEHLER:"))) warning << line;
    }
    const Coverage cov = coverage(year);
    // A difference between the placed sum and the whole is reported with both amounts in the
    // year's currency unit and the unplaced accounts.
    if (cov.all != cov.placed) {
        QStringList missing;
        for (int knr : cov.missing) missing << QString::number(knr);
        const QString unit = currencyUnit(year);
        warning << QStringLiteral("Achtung: Das Jahresergebnis der %1 (%2) stimmt nicht mit der Summen- und Saldenliste (%3) "
                                  "überein. Konten auf keiner Zeile: %4.")
                       .arg(statementTitle(kind_, methodOf(db, year)), cov.placed.toGerman(unit), cov.all.toGerman(unit),
                            missing.join(QStringLiteral(", ")));
    }
    // Both findings come in one message, shown only after the statement was saved.
    if (!warning.isEmpty()) app_.ui.warning(warning.join(u'\n'));
    return out;
}

bool Statements::assign(int knr, int zeile) {
    // The editor offers only the layout's lines and the accounts of its range; the same holds
    // for an assignment made without it.
    const bool bilanz = kind_ == StatementKind::Bilanz;
    // The balance sheet takes accounts 1 to 1999 and the other statement 2000 to 8999, so account
    // 2500 is refused for the balance sheet.
    if (bilanz ? !(knr > 0 && knr < 2000) : !(knr > 1999 && knr < 9000)) {
        app_.ui.error(QStringLiteral("Das Konto %1 gehört nicht in diesen Aufbau (Konten %2).")
                          .arg(knr)
                          .arg(bilanz ? QStringLiteral("1 bis 1999") : QStringLiteral("2000 bis 8999")));
        return false;
    }
    // The line must exist, at any level, and this is checked before the transaction starts.
    if (app_.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + layoutTable() + QStringLiteral(" WHERE Zeile = ?"), {zeile})
            .toInt() == 0) {
        app_.ui.error(QStringLiteral("Die Zeile %1 gibt es im Aufbau nicht.").arg(zeile));
        return false;
    }
    try {
        storage::Transaction tx(app_.db);
        // An account may stand on one line only, so finding it assigned anywhere refuses the call
        // before the insert.
        if (app_.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + assignmentTable() + QStringLiteral(" WHERE KontoNr = ?"), {knr})
                .toInt() > 0) {
            app_.ui.error(QStringLiteral("Kontonummer schon vergeben"));
            return false;
        }
        storage::insertRow(app_.db, assignmentTable(), {{"KontoNr", knr}, {"ZeilenNr", zeile}});
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, assignmentTable(), e.messages(), e.technical());
        return false;
    }
}

// Uses the same range and order as accountsQuery but returns only accounts on no line, including
// those with a zero balance that coverage leaves out of missing.
std::vector<int> Statements::unassignedAccounts(int year) {
    std::vector<int> out;
    const bool bilanz = kind_ == StatementKind::Bilanz;
    for (const auto& r : app_.db.select(QStringLiteral("SELECT KNr FROM KONTO k WHERE Jahr = ? AND ") +
                                            (bilanz ? QStringLiteral("KNr < 2000") : QStringLiteral("KNr > 1999 AND KNr < 9000")) +
                                            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + assignmentTable() +
                                            QStringLiteral(" z WHERE z.KontoNr = k.KNr) ORDER BY KNr"),
                                        {year}))
        out.push_back(r.toInt("KNr"));
    return out;
}

}  // namespace plvx::bookkeeping
