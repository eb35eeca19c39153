/*
 * Creates numbered journal runs over ranges of a year's bookings and fills the print table
 * BUCHUNGDRUCK for one run. Each new run starts after the previous run's last booking and ends at
 * the year's highest booking number. createPrinted chains create, prepare and the caller's print
 * step under one outer transaction whose commit is reached only when all three succeed.
 */
#include "bookkeeping/journal.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"
#include "storage/run_scope.h"

namespace plvx::bookkeeping {

namespace {

// Run numbers are year*1000 plus a counter, so 999 is the highest counter a year can take.
constexpr int kLastRunOfYear = 999;

const storage::RecordBinding<JournalRun>& runBinding() {
    using storage::field;
    static const storage::RecordBinding<JournalRun> b(QStringLiteral("JOURNAL"), {
        field("JNr", &JournalRun::JNr),
        field("Jahr", &JournalRun::Jahr),
        field("BNrAnfang", &JournalRun::BNrAnfang),
        field("BNrEnde", &JournalRun::BNrEnde),
        field("Ausdruck", &JournalRun::Ausdruck),
    });
    return b;
}

JournalRun runFromRow(const storage::Row& r) { return runBinding().read(r); }

}  // namespace

std::vector<JournalRun> Journal::runs(int year) {
    std::vector<JournalRun> out;
    for (const auto& r : app_.db.select(QStringLiteral("SELECT * FROM JOURNAL WHERE Jahr = ? ORDER BY JNr"), {year}))
        out.push_back(runFromRow(r));
    return out;
}

std::optional<JournalRun> Journal::create(int year) {
    auto& db = app_.db;
    try {
        storage::Transaction tx(db);
        const QVariant last = db.scalar(QStringLiteral("SELECT MAX(BNr) FROM BUCHUNG WHERE Jahr = ?"), {year});
        if (last.isNull()) {
            app_.ui.information(QStringLiteral("Keine Buchungen vorhanden!"));
            return std::nullopt;
        }
        // The first run of a year gets counter 0 and starts at booking 0, up to the current
        // highest number; year 2024 gives JNr 2024000.
        JournalRun run{year * 1000, year, 0, last.toInt(), formatDate(app_.clock.today())};
        const auto previous =
            db.selectOne(QStringLiteral("SELECT * FROM JOURNAL WHERE Jahr = ? ORDER BY JNr DESC LIMIT 1"), {year});
        if (previous) {
            const JournalRun p = runFromRow(*previous);
            const QVariant next =
                db.scalar(QStringLiteral("SELECT MIN(BNr) FROM BUCHUNG WHERE Jahr = ? AND BNr > ?"), {year, p.BNrEnde});
            if (next.isNull()) {
                app_.ui.information(QStringLiteral("Keine neuen Buchungen vorhanden!"));
                return std::nullopt;
            }
            // Three digits count the runs of a year: a thousandth would take next year's number.
            if (p.JNr % 1000 >= kLastRunOfYear) {
                app_.ui.error(QStringLiteral("Im Jahr %1 sind bereits %2 Journale erstellt, ein weiteres ist nicht möglich.")
                                  .arg(year)
                                  .arg(kLastRunOfYear + 1));
                return std::nullopt;
            }
            // Example: previous run 2024003 ended at 57 and the next booking is 60; the new run is
            // 2024004 from 60 to the current maximum.
            run.BNrAnfang = next.toInt();
            run.JNr = p.JNr + 1;
        }
        storage::Values values = runBinding().values(run);
        // Bestaetigt is not in the binding; a new run always starts unconfirmed.
        values.push_back({"Bestaetigt", false});
        storage::insertRow(db, QStringLiteral("JOURNAL"), values);
        tx.commit();
        return run;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("Journal"), e.messages(), e.technical());
        return std::nullopt;
    }
}

std::optional<JournalRun> Journal::createPrinted(int year, const std::function<bool(const JournalRun&)>& print) {
    try {
        storage::Transaction tx(app_.db);
        const auto run = create(year);
        // Any failing step returns before the commit, so the outer transaction is not committed
        // for a run that was not printed.
        if (!run || !prepare(run->JNr) || !print(*run)) return std::nullopt;
        tx.commit();
        return run;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("Journal"), e.messages(), e.technical());
        return std::nullopt;
    }
}

// Replaces the whole content of BUCHUNGDRUCK with this run's bookings.
bool Journal::prepare(int jnr) {
    auto& db = app_.db;
    try {
        const auto row = db.selectOne(QStringLiteral("SELECT * FROM JOURNAL WHERE JNr = ?"), {jnr});
        if (!row) {
            app_.ui.error(QStringLiteral("Fehler bei der Datenaufbereitung."));
            return false;
        }
        const JournalRun run = runFromRow(*row);
        storage::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM BUCHUNGDRUCK"));
        const int count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG WHERE Jahr = ? AND BNr >= ? AND BNr <= ?"),
                                    {run.Jahr, run.BNrAnfang, run.BNrEnde})
                              .toInt();
        // The window opens no transaction of its own, since tx is already open.
        storage::RunScope window(app_, {.caption = QStringLiteral("Journal"), .transaction = false});
        // The insert then numbers the print rows from 0 in booking order, turns Datum "05.03.2024"
        // into Datumfeld "2024-03-05", and joins the tax kind only for keys other than '0'.
        window.progress(QStringLiteral("Buchungsdaten aufbereiten für %1 Sätze").arg(count), count);
        // Account numbers as the user knows them; the tax kind of the key (m or v).
        db.exec(QStringLiteral(
                    "INSERT INTO BUCHUNGDRUCK (BNr, Konto, Gegenkonto, Betrag, Buchungstyp, Belegnr, Datum, Datumfeld, "
                    "Text, Steuerschluessel, Prozent, Steuertyp) "
                    "SELECT ROW_NUMBER() OVER (ORDER BY b.BNr) - 1, k.KNr, g.KNr, b.Betrag, b.Buchungstyp, b.Belegnr, "
                    "b.Datum, substr(b.Datum, 7, 4) || '-' || substr(b.Datum, 4, 2) || '-' || substr(b.Datum, 1, 2), "
                    "b.Text, b.Steuerschluessel, b.Prozent, s.Steuerart "
                    "FROM BUCHUNG b LEFT JOIN KONTO k ON k.IKNr = b.Konto LEFT JOIN KONTO g ON g.IKNr = b.Gegenkonto "
                    "LEFT JOIN STEUERSCHLUESSEL s ON s.Kennzeichen = b.Steuerschluessel AND b.Steuerschluessel <> '0' "
                    "WHERE b.Jahr = ? AND b.BNr >= ? AND b.BNr <= ? ORDER BY b.BNr"),
                {run.Jahr, run.BNrAnfang, run.BNrEnde});
        window.show(count);
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("BuchungDruck"), e.messages(), e.technical());
        // A storage failure shows the same message as a missing run, after the detailed report.
        app_.ui.error(QStringLiteral("Fehler bei der Datenaufbereitung."));
        return false;
    }
}

}  // namespace plvx::bookkeeping
