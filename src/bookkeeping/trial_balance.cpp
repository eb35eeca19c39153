#include "bookkeeping/trial_balance.h"

#include "bookkeeping/book_prints.h"
#include "bookkeeping/closing_control.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"
#include "storage/run_scope.h"

#include <QHash>

namespace plvx::bookkeeping {

namespace {
// An account whose group is missing from the chart: the list cannot be made.
struct MissingGroup {};

const QString kFailed = QStringLiteral("Fehler bei der Erstellung der Summen- und Saldenliste");

// The posted bookings from the first of the year to the date, every column a number, in booking
// order: one pass over them gives each account's turnover (see addLegs) and its opening-balance
// marks. Summing in the program instead of a GROUP BY over three legs per booking spares SQLite
// the sort of every leg; the scan is the whole cost.
const QString kBookingsSql = QStringLiteral(R"(
SELECT Konto, Gegenkonto, Betrag, COALESCE(Steuerkonto, 0) AS tk, COALESCE(Steuerbetrag, 0) AS tb,
       (CASE WHEN Buchungstyp = 's' THEN 1 ELSE 0 END)
       | (CASE WHEN Datumfeld >= ?3 THEN 2 ELSE 0 END)
       | (CASE WHEN Steuertyp = Buchungstyp THEN 4 ELSE 0 END)
       | (CASE Steuertyp WHEN 's' THEN 8 WHEN 'h' THEN 16 ELSE 0 END)
       | (CASE WHEN Belegnr = 'EB-Wert' AND Text = 'EB-Wert' THEN 32 ELSE 0 END)
       | (CASE WHEN Text = 'EB-Wert zurücksetzen' THEN 64 ELSE 0 END) AS flags
FROM BUCHUNG
WHERE Gebucht = 1 AND Datumfeld >= ?1 AND Datumfeld <= ?2
ORDER BY BNr)");

// The bits of `flags`.
enum : qint64 {
    kDebit = 1,          // the account's side is debit
    kInMonth = 2,        // dated in the reference month
    kTaxOnOwnSide = 4,   // the tax part was split off the account's side
    kTaxDebit = 8,       // tax side debit
    kTaxCredit = 16,     // tax side credit
    kOpeningSet = 32,    // "EB-Wert"
    kOpeningReset = 64,  // "EB-Wert zurücksetzen"
};

struct Turnover {
    Money soll, haben, monthSoll, monthHaben;
};

QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

}  // namespace

int accountClass(int knr) { return knr >= 1000 && knr <= 9999 ? knr / 1000 : 0; }

std::optional<QDate> trialBalanceDate(const AppContext& app, QString text) {
    if (text.trimmed().isEmpty()) {
        app.ui.information(QStringLiteral("Bitte ein Datum eingeben!"));
        return std::nullopt;
    }
    if (!checkDate(text, app.ui)) return std::nullopt;
    const auto date = parseDate(text);
    if (!date) return std::nullopt;
    if (*date > app.clock.today()) {
        app.ui.error(QStringLiteral("Datum darf nicht in der Zukunft liegen!"));
        return std::nullopt;
    }
    return date;
}

QString TrialBalance::heading(const QDate& date) {
    return QStringLiteral("Summen- und Saldenliste per ") + formatDate(date);
}

bool TrialBalance::create(const QDate& date) {
    auto& db = app_.db;
    const int year = date.year();
    const QDate first(year, 1, 1), monthFirst(year, date.month(), 1);
    rows_.clear();
    date_ = date;

    int count = 0;
    try {
        count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM KONTO WHERE Jahr = ?"), {year}).toInt();
    } catch (const storage::StorageError& e) {
        app_.ui.error(QStringLiteral("BDE Fehler: ") + QString::fromUtf8(e.what()) + QStringLiteral(" Konto"));
        return false;
    }
    storage::RunScope window(app_, {.caption = QStringLiteral("Aufbereitung"), .transaction = false});
    window.progress(QStringLiteral("Summen- und Saldenliste erstellen"), count);
    window.show(0, QStringLiteral("Auswertung für %1 Konten").arg(count));

    std::vector<TrialBalanceRow> rows;
    try {
        storage::Transaction tx(db);
        // Bookings written without their date value get it, so the date range can be compared.
        db.exec(QStringLiteral("UPDATE BUCHUNG SET Datumfeld = substr(Datum, 7, 4) || '-' || substr(Datum, 4, 2) || '-' || "
                               "substr(Datum, 1, 2) WHERE (Datumfeld IS NULL OR Datumfeld = '') AND length(Datum) = 10"));

        const auto control = closingControlOf(db, year);
        const bool net = !(control && control->Abschlusstyp == QLatin1String("e"));

        // Each posted booking gives three legs: the account on its side, the counter account on
        // the other side, and the tax account on the tax side. Under method b the side that
        // carried the tax part (Steuertyp) holds the net amount, as the posting rule wrote it.
        QHash<int, Turnover> turnover;
        auto add = [&](int iknr, bool debit, Money amount, bool inMonth) {
            Turnover& t = turnover[iknr];
            (debit ? t.soll : t.haben) += amount;
            if (inMonth) (debit ? t.monthSoll : t.monthHaben) += amount;
        };
        // The last opening-balance booking of each account up to the date: set ("EB-Wert") or
        // reset ("EB-Wert zurücksetzen").
        struct OpeningMark {
            bool booked = false;
            bool inMonth = false;
        };
        QHash<int, OpeningMark> opening;
        storage::Statement scan = db.prepare(kBookingsSql);
        scan.bindAll({iso(first), iso(date), iso(monthFirst)});
        while (scan.next()) {
            const int konto = scan.column(0).toInt();
            const Money betrag = Money::fromUnits(scan.column(2).toLongLong());
            const int tk = scan.column(3).toInt();
            const Money tb = Money::fromUnits(scan.column(4).toLongLong());
            const qint64 flags = scan.column(5).toLongLong();
            const bool debit = flags & kDebit, inMonth = flags & kInMonth, ownSide = flags & kTaxOnOwnSide;
            const bool taxed = tk != 0 && (flags & (kTaxDebit | kTaxCredit));
            const bool split = net && taxed;
            add(konto, debit, split && ownSide ? betrag - tb : betrag, inMonth);
            add(scan.column(1).toInt(), !debit, split && !ownSide ? betrag - tb : betrag, inMonth);
            if (taxed) add(tk, flags & kTaxDebit, tb, inMonth);
            if (flags & kOpeningSet) opening[konto] = {true, inMonth};
            else if (flags & kOpeningReset) opening[konto] = {false, false};
        }

        const auto accounts = db.select(
            QStringLiteral("SELECT k.IKNr, k.KNr, k.Bezeichnung, k.EBWert, k.EBWertKz, g.Kgr AS Gruppe "
                           "FROM KONTO k LEFT JOIN KONTENRAHMEN g ON g.Kgr = k.Kontengruppe "
                           "WHERE k.Jahr = ? AND k.KNr < 9001 ORDER BY k.KNr"),
            {year});
        for (const storage::Row& a : accounts) {
            if (a.isNull("Gruppe")) {
                app_.log.entry(QStringLiteral("Summen- und Saldenliste"),
                                           QStringLiteral("Kontengruppe des Kontos %1 fehlt").arg(a.toInt("KNr")));
                throw MissingGroup{};
            }
            TrialBalanceRow row;
            row.IKNr = a.toInt("IKNr");
            row.KontoNr = a.toInt("KNr");
            row.KLasse = accountClass(row.KontoNr);
            row.Bezeichnung = a.text("Bezeichnung").left(40);
            const Turnover t = turnover.value(row.IKNr);
            const Money eb = a.money("EBWert");
            const bool ebDebit = a.text("EBWertKz") == QLatin1String("S");
            if (eb > Money()) (ebDebit ? row.EBAktiv : row.EBPassiv) = eb;
            row.JahrSoll = t.soll;
            row.JahrHaben = t.haben;
            row.AbrSoll = t.monthSoll;
            row.AbrHaben = t.monthHaben;
            // The opening balance stands in its own column, not in the turnover.
            const OpeningMark mark = opening.value(row.IKNr);
            if (mark.booked && eb > Money()) {
                (ebDebit ? row.JahrSoll : row.JahrHaben) -= eb;
                if (mark.inMonth) (ebDebit ? row.AbrSoll : row.AbrHaben) -= eb;
            }
            if (t.haben >= t.soll)
                row.SaldoHaben = t.haben - t.soll;
            else
                row.SaldoSoll = t.soll - t.haben;
            rows.push_back(std::move(row));
        }
        std::stable_sort(rows.begin(), rows.end(), [](const TrialBalanceRow& x, const TrialBalanceRow& y) {
            return x.KLasse != y.KLasse ? x.KLasse < y.KLasse : x.KontoNr < y.KontoNr;
        });

        db.exec(QStringLiteral("DELETE FROM SUMSALDLISTE"));
        storage::RowInserter insert(db, QStringLiteral("SUMSALDLISTE"),
                                    {"IKNr", "KontoNr", "KLasse", "Bezeichnung", "EBAktiv", "EBPassiv", "AbrSoll",
                                     "AbrHaben", "JahrSoll", "JahrHaben", "SaldoSoll", "SaldoHaben"});
        for (const TrialBalanceRow& r : rows)
            insert.insert({r.IKNr, r.KontoNr, r.KLasse, r.Bezeichnung, storage::mv(r.EBAktiv), storage::mv(r.EBPassiv),
                           storage::mv(r.AbrSoll), storage::mv(r.AbrHaben), storage::mv(r.JahrSoll),
                           storage::mv(r.JahrHaben), storage::mv(r.SaldoSoll), storage::mv(r.SaldoHaben)});
        window.show(count);
        tx.commit();
    } catch (const storage::StorageError& e) {
        app_.log.entry(QStringLiteral("Summen- und Saldenliste"), e.technical().isEmpty() ? e.messages().join(u' ') : e.technical());
        app_.ui.error(kFailed);
        return false;
    } catch (const MoneyOverflow& e) {
        app_.log.entry(QStringLiteral("Summen- und Saldenliste"), QString::fromUtf8(e.what()));
        app_.ui.error(kFailed);
        return false;
    } catch (const MissingGroup&) {  // named in the log above
        app_.ui.error(kFailed);
        return false;
    }
    rows_ = std::move(rows);
    return true;
}

TrialBalanceTotals TrialBalance::totals() const {
    TrialBalanceTotals t;
    for (const TrialBalanceRow& r : rows_) {
        t.EBAktiv += r.EBAktiv;
        t.EBPassiv += r.EBPassiv;
        t.AbrSoll += r.AbrSoll;
        t.AbrHaben += r.AbrHaben;
        t.JahrSoll += r.JahrSoll;
        t.JahrHaben += r.JahrHaben;
        t.SaldoSoll += r.SaldoSoll;
        t.SaldoHaben += r.SaldoHaben;
    }
    return t;
}

reports::ReportRequest TrialBalance::report() const {
    reports::ReportRequest r = bookReport(app_.db, kSslFile, QStringLiteral("RepSSL"), heading(date_), date_.year());
    r.bindQuery(QStringLiteral("RvTC_SSL_SumSaldListe"), app_.db,
                QStringLiteral("SELECT * FROM SUMSALDLISTE ORDER BY KLasse, KontoNr"));
    return r;
}

}  // namespace plvx::bookkeeping
