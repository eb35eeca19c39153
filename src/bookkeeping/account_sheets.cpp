/*
 * Builds account sheets: a KONTENBLATT row plus KONTENBLATTDETAIL lines that snapshot one
 * account's posted bookings since its previous sheet, carrying that sheet's totals forward.
 * writeNext does the work for one account without a transaction of its own. createNext wraps it in
 * a transaction for one account, and createCurrent wraps it in a RunScope for every account of a
 * year. The RNr column is shared state: each caller clears the flags before setting RNr = 1 on the
 * sheets meant for printing. A failing record creator has already informed the user, so it is
 * signalled by throwing CreatorFailed and is caught silently by the callers.
 */
#include "bookkeeping/account_sheets.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/closing_control.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/record_creators.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

#include <QHash>

namespace plvx::bookkeeping {

namespace {

// KBNr is year * 1000 + running, so the running part stays within 1..999.
constexpr int kLastSheetOfYear = 999;

// The record creator has told the user already.
struct CreatorFailed {};

// The posted bookings of an account in a range of booking numbers, in date order. Control lines
// of voucher groups ("Vortrag", "Gruppensumme") are never posted and so never show.
const QString kLinesSql = QStringLiteral(
    "SELECT BNr, Konto, Gegenkonto, Buchungstyp, Betrag, Datum, Text, Belegnr, Steuerschluessel, Prozent, "
    "COALESCE(Steuerkonto, 0) AS tk, COALESCE(Steuerbetrag, 0) AS tb, Steuertyp FROM BUCHUNG "
    "WHERE Jahr = ?1 AND Gebucht = 1 AND BNr >= ?2 AND BNr <= ?3 AND (Konto = ?4 OR Gegenkonto = ?4 OR Steuerkonto = ?4) "
    "ORDER BY substr(Datum, 7, 4) || substr(Datum, 4, 2) || substr(Datum, 1, 2), BNr");

// The binding maps KONTENBLATT columns onto AccountSheet by name. It is a function-local static,
// so it is built once and reused for every row.
AccountSheet sheetFromRow(const storage::Row& r) {
    using storage::field;
    static const storage::RecordBinding<AccountSheet> b(QStringLiteral("KONTENBLATT"), {
        field("KBINr", &AccountSheet::KBINr),
        field("Jahr", &AccountSheet::Jahr),
        field("KontoNr", &AccountSheet::KontoNr),
        field("KBNr", &AccountSheet::KBNr),
        field("BNrAnfang", &AccountSheet::BNrAnfang),
        field("BNrEnde", &AccountSheet::BNrEnde),
        field("Ausdruck", &AccountSheet::Ausdruck),
        field("SollUeber", &AccountSheet::SollUeber),
        field("HabenUeber", &AccountSheet::HabenUeber),
        field("SaldoUeber", &AccountSheet::SaldoUeber),
        field("Soll", &AccountSheet::Soll),
        field("Haben", &AccountSheet::Haben),
        field("Saldo", &AccountSheet::Saldo),
        field("EBWertUeber", &AccountSheet::EBWertUeber),
        field("EBWert", &AccountSheet::EBWert),
        field("EBWertKzUeber", &AccountSheet::EBWertKzUeber),
        field("EBWertKz", &AccountSheet::EBWertKz),
        field("RNr", &AccountSheet::RNr),
        field("EBWertDruck", &AccountSheet::EBWertDruck),
    });
    return b.read(r);
}

}  // namespace

// Returns every sheet of the account in creation order (KBINr).
std::vector<AccountSheet> AccountSheets::sheetsOf(int iknr) {
    std::vector<AccountSheet> out;
    for (const auto& r : app_.db.select(QStringLiteral("SELECT * FROM KONTENBLATT WHERE KontoNr = ? ORDER BY KBINr"), {iknr}))
        out.push_back(sheetFromRow(r));
    return out;
}

// Returns the detail lines of one sheet in the order they were inserted (ENr).
std::vector<AccountSheetLine> AccountSheets::linesOf(int kbinr) {
    std::vector<AccountSheetLine> out;
    for (const auto& r : app_.db.select(QStringLiteral("SELECT * FROM KONTENBLATTDETAIL WHERE KBINr = ? ORDER BY ENr"), {kbinr}))
        out.push_back({r.text("Datum"), r.toInt("Gegenkonto"), r.text("Text"), r.text("BelegNr"), r.text("Steuerschluessel"),
                       r.real("Prozent"), r.money("UmsatzSoll"), r.money("UmsatzHaben")});
    return out;
}

// Writes rows but opens no transaction itself, so the caller must hold one: a CreatorFailed,
// StorageError or MoneyOverflow thrown midway would otherwise leave a sheet without all its lines.
// On NothingNew the reason is shown only when tell is set. *kbinr is written only on Created.
SheetResult AccountSheets::writeNext(int iknr, bool tell, int* kbinr) {
    auto& db = app_.db;
    auto& ui = app_.ui;
    auto nothing = [&](const QString& text) {
        if (tell) ui.information(text);
        return SheetResult::NothingNew;
    };
    const auto account = accountByIknr(db, iknr);
    // Accounts with KNr of 10000 or more are refused here, just as createCurrent leaves them out.
    if (!account || account->KNr >= 10000) {
        ui.error(QStringLiteral("Kein gültiges Konto, kein Kontenblattdruck möglich"));
        return SheetResult::Failed;
    }
    const int year = account->Jahr;
    // Only whether this value is NULL matters, which means the year has no posted booking at all.
    const QVariant lastBooking =
        db.scalar(QStringLiteral("SELECT MAX(BNr) FROM BUCHUNG WHERE Jahr = ? AND Gebucht = 1"), {year});
    if (lastBooking.isNull()) return nothing(QStringLiteral("Keine Buchungen vorhanden!"));
    // An account counts as booked when it appears as Konto, Gegenkonto or Steuerkonto of a posted
    // booking.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG WHERE Jahr = ?1 AND Gebucht = 1 AND "
                                 "(Konto = ?2 OR Gegenkonto = ?2 OR Steuerkonto = ?2)"),
                  {year, iknr})
            .toInt() == 0)
        return nothing(QStringLiteral("Keine Buchungen für dieses Konto vorhanden!"));

    storage::KontenblattNeu k;
    k.Jahr = year;
    k.KontoNr = iknr;
    // A first sheet derives its carried-forward mark from the account status. A later sheet
    // overwrites it with the previous sheet's EBWertKz.
    k.EBWertKzUeber = initialEBWertKz(account->kontenstatus());
    int running = 1;
    const auto previous = db.selectOne(
        QStringLiteral("SELECT * FROM KONTENBLATT WHERE KontoNr = ? ORDER BY KBINr DESC LIMIT 1"), {iknr});
    if (previous) {
        const AccountSheet p = sheetFromRow(*previous);
        const QVariant next =
            db.scalar(QStringLiteral("SELECT MIN(BNr) FROM BUCHUNG WHERE Jahr = ? AND BNr > ?"), {year, p.BNrEnde});
        if (next.isNull()) return nothing(QStringLiteral("Keine neuen Buchungen vorhanden!"));
        k.BNrAnfang = next.toInt();
        k.SaldoUeber = p.Saldo;
        k.SollUeber = p.Soll;
        k.HabenUeber = p.Haben;
        k.EBWertUeber = p.EBWert;
        k.EBWertKzUeber = p.EBWertKz;
        // The running number continues from the previous sheet. For example, a previous KBNr of
        // year * 1000 + 5 gives 6.
        running = p.KBNr % 1000 + 1;
    }
    // The number holds three digits for the sheets of a year: a thousandth would read as next year's.
    if (running > kLastSheetOfYear) {
        ui.error(QStringLiteral("Für das Konto %1 sind im Jahr %2 bereits %3 Kontenblätter erstellt, "
                                "ein weiteres Kontenblatt ist nicht möglich.")
                     .arg(account->KNr)
                     .arg(year)
                     .arg(kLastSheetOfYear));
        return SheetResult::Failed;
    }
    // The range ends at the year's highest booking number, posted or not. kLinesSql then takes
    // only the posted bookings of this account within it.
    k.BNrEnde = db.scalar(QStringLiteral("SELECT MAX(BNr) FROM BUCHUNG WHERE Jahr = ?"), {year}).toInt();

    const auto control = closingControlOf(db, year);
    // Net mode is the default, including when the year has no closing control. Only Abschlusstyp
    // "e" keeps gross amounts.
    const bool net = !(control && control->Abschlusstyp == QLatin1String("e"));
    const auto bookings = db.select(kLinesSql, {year, k.BNrAnfang, k.BNrEnde, iknr});
    if (bookings.empty()) return nothing(QStringLiteral("Keine neuen Buchungen für dieses Konto vorhanden!"));

    // For example, the 12th sheet of year Y gets KBNr Y * 1000 + 12.
    k.KBNr = year * 1000 + running;
    k.Ausdruck = formatDate(app_.clock.today());
    // The sheet's own totals come from the account's current figures rather than from the lines
    // below. The Ueber fields hold the previous sheet's totals.
    k.Soll = account->Soll;
    k.Haben = account->Haben;
    k.Saldo = account->Saldo;
    k.EBWert = account->EBWert;
    k.EBWertKz = account->EBWertKz;
    // EBWertDruck is true only when the account has a group whose Kontenart is "b".
    k.EBWertDruck = account->group && account->group->Kontenart == QLatin1String("b");

    storage::TFTabFunc creators(db, ui, app_.log);
    const storage::Created sheet = creators.Kontenblatt_anlegen(k);
    // Throwing, rather than returning Failed, lets createNext and createCurrent abandon their
    // transaction or run without showing a second message.
    if (!sheet) throw CreatorFailed{};

    // This map is used only for the text of tax lines. The counter account column stores IKNr.
    QHash<int, int> numbers;  // IKNr → KNr of the year
    for (const auto& r : db.select(QStringLiteral("SELECT IKNr, KNr FROM KONTO WHERE Jahr = ?"), {year}))
        numbers.insert(r.toInt("IKNr"), r.toInt("KNr"));
    storage::RowInserter lines(db, QStringLiteral("KONTENBLATTDETAIL"),
                               {"KBINr", "Datum", "Gegenkonto", "Text", "BelegNr", "Steuerschluessel", "Prozent",
                                "UmsatzSoll", "UmsatzHaben"});
    for (const storage::Row& b : bookings) {
        const int konto = b.toInt("Konto"), gegenkonto = b.toInt("Gegenkonto"), taxAccount = b.toInt("tk");
        const QString side = b.text("Buchungstyp"), taxSide = b.text("Steuertyp");
        const Money tax = b.money("tb");
        Money soll, haben;
        QVariant counter;
        QString text = b.text("Text");
        // When the account appears only as the tax account, the line carries the tax on the tax
        // side, has no counter account, and names both booking accounts by KNr. For example,
        // accounts with KNr 1000 and 4000 give "Kto:1000GKto:4000".
        if (taxAccount == iknr && konto != iknr && gegenkonto != iknr) {
            (taxSide == kSoll ? soll : haben) = tax;
            text = QStringLiteral("Kto:%1GKto:%2").arg(numbers.value(konto)).arg(numbers.value(gegenkonto));
        } else {
            const bool own = konto == iknr;
            // Buchungstyp is the side of Konto. When this account is the Gegenkonto, it is booked
            // on the opposite side.
            const QString mySide = own ? side : otherSide(side);
            // For example, a Betrag of 119.00 with 19.00 tax on this account's side shows 100.00
            // in net mode and 119.00 when Abschlusstyp is "e".
            Money amount = b.money("Betrag");
            // Only the part this booking split off this account is taken out of its turnover.
            if (net && taxAccount != 0 && taxSide == mySide) amount -= tax;
            (mySide == kSoll ? soll : haben) = amount;
            // The counter column gets the other account's IKNr. It stays NULL for tax-only lines.
            counter = own ? gegenkonto : konto;
        }
        lines.insert({sheet.number, b.text("Datum"), counter, text, b.text("Belegnr"), b.text("Steuerschluessel"),
                      b.real("Prozent"), storage::mv(soll), storage::mv(haben)});
    }
    // sheet.number is the new KBINr, which is what the print flag is set on.
    if (kbinr) *kbinr = sheet.number;
    return SheetResult::Created;
}

// Handles one account in its own transaction. print also decides whether the reasons for
// NothingNew are shown. Only a Created result reaches commit.
SheetResult AccountSheets::createNext(int iknr, bool print) {
    try {
        storage::Transaction tx(app_.db);
        int kbinr = 0;
        const SheetResult result = writeNext(iknr, print, &kbinr);
        if (result != SheetResult::Created) return result;
        if (print) {
            // The flags of all sheets are cleared first, so the new sheet is the only one marked
            // for printing.
            app_.db.exec(QStringLiteral("UPDATE KONTENBLATT SET RNr = 0 WHERE RNr <> 0"));
            app_.db.exec(QStringLiteral("UPDATE KONTENBLATT SET RNr = 1 WHERE KBINr = ?"), {kbinr});
        }
        tx.commit();
        return SheetResult::Created;
    } catch (const CreatorFailed&) {
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("Kontenblatt"), e.messages(), e.technical());
    } catch (const MoneyOverflow&) {
        app_.ui.error(QStringLiteral("Fehler beim Anlegen des Kontenblattes."));
    }
    return SheetResult::Failed;
}

// On Cancel, nothing is written and NothingNew is returned.
SheetResult AccountSheets::createWithQuestion(int iknr) {
    if (!app_.ui.confirmOkCancel(QStringLiteral("Die Erstellung des Kontenblattes kann einige Minuten dauern.\n\r"
                                                "Ein ABBRUCH während der Erstellung führt zu DATENVERLUST!\n\r"
                                                "Wollen Sie mit der Erstellung beginnen?")))
        return SheetResult::NothingNew;
    return createNext(iknr, true);
}

// Creates the next sheet for every account of the year under KNr 10000, all inside one run. The
// result is the number of sheets created, or nothing when the run is not started, is cancelled or
// fails.
std::optional<int> AccountSheets::createCurrent(int year, const std::function<bool()>& print) {
    storage::RunScope run(app_, {.caption = QStringLiteral("Kontenblätter erstellen"),
                                 .backupReason = QStringLiteral(" - vor KtoBlatt"),
                                 .errorContext = QStringLiteral("Kontenblatt")});
    if (!run.started()) return std::nullopt;
    if (!app_.ui.confirmOkCancel(QStringLiteral("Die Erstellung der Kontenblätter kann einige Minuten dauern.\n\r"
                                                "Ein ABBRUCH während der Erstellung führt zu DATENVERLUST!\n\r"
                                                "Wollen Sie mit der Erstellung beginnen?"))) {
        (void)run.cancel();
        return std::nullopt;
    }
    int created = 0;
    try {
        // Clearing the flags up front means that, after the loop, exactly the sheets of this run
        // carry RNr = 1.
        app_.db.exec(QStringLiteral("UPDATE KONTENBLATT SET RNr = 0 WHERE RNr > 0"));
        const auto accounts = app_.db.select(
            QStringLiteral("SELECT IKNr, KNr FROM KONTO WHERE Jahr = ? AND KNr < 10000 ORDER BY KNr"), {year});
        run.progress(QStringLiteral("Kontenblatt erstellen"), int(accounts.size()));
        for (const storage::Row& a : accounts) {
            int kbinr = 0;
            // tell is false, so accounts without new bookings are skipped silently. A Failed
            // result for any account fails the whole run.
            const SheetResult r = writeNext(a.toInt("IKNr"), false, &kbinr);
            if (r == SheetResult::Failed) {
                (void)run.fail();
                return std::nullopt;
            }
            if (r == SheetResult::Created) {
                app_.db.exec(QStringLiteral("UPDATE KONTENBLATT SET RNr = 1 WHERE KBINr = ?"), {kbinr});
                ++created;
            }
            // When the user aborts, the message says nothing was changed.
            if (!run.step(QStringLiteral("%1").arg(a.toInt("KNr")))) {
                (void)run.cancel(QStringLiteral("Die Erstellung der Kontenblätter wurde abgebrochen, es wurde nichts geändert."));
                return std::nullopt;
            }
        }
    } catch (const CreatorFailed&) {
        (void)run.fail();
        return std::nullopt;
    } catch (const storage::StorageError& e) {
        (void)run.fail(e, QStringLiteral("Fehler beim Anlegen des Kontenblattes."));
        return std::nullopt;
    }
    // The printout the sheets are made for: without it they are not kept.
    if (created > 0 && print && !print()) {
        (void)run.fail();
        return std::nullopt;
    }
    run.protocol(QStringLiteral("%1 Kontenblätter erstellt").arg(created));
    // A failed commit keeps nothing: the run reported it, and it must not read as done.
    if (!run.finish(created == 0 ? QStringLiteral("Es liegen keine neuen Buchungen vor.") : QString())) return std::nullopt;
    return created;
}

// Lists the accounts under KNr 9000 that have posted bookings after their latest sheet. Each line
// shows the KNr right-aligned in 4 places and the name cut or padded to 30 characters. The latest
// KBNr and its print date are added when a sheet exists.
QStringList AccountSheets::pending(int year) {
    QStringList out;
    const QVariant last = app_.db.scalar(QStringLiteral("SELECT MAX(BNr) FROM BUCHUNG WHERE Jahr = ?"), {year});
    // A year with no bookings at all yields an empty list.
    if (last.isNull()) return out;
    // An account without a sheet gets ende = -1, so every posted booking up to the year's last
    // number counts for it.
    const auto rows = app_.db.select(
        QStringLiteral("SELECT k.IKNr, k.KNr, k.Bezeichnung, s.KBNr, s.Ausdruck, COALESCE(s.BNrEnde, -1) AS ende "
                       "FROM KONTO k LEFT JOIN KONTENBLATT s ON s.KBINr = "
                       "(SELECT MAX(KBINr) FROM KONTENBLATT WHERE KontoNr = k.IKNr) "
                       "WHERE k.Jahr = ? AND k.KNr < 9000 ORDER BY k.KNr"),
        {year});
    for (const storage::Row& r : rows) {
        const int iknr = r.toInt("IKNr");
        if (app_.db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM BUCHUNG WHERE Jahr = ?1 AND Gebucht = 1 AND "
                                          "BNr > ?2 AND BNr <= ?3 AND (Konto = ?4 OR Gegenkonto = ?4 OR Steuerkonto = ?4))"),
                           {year, r.integer("ende"), last, iknr})
                .toInt() == 0)
            continue;
        QString line = QStringLiteral("%1 %2").arg(r.toInt("KNr"), 4).arg(r.text("Bezeichnung").left(30), -30);
        if (!r.isNull("KBNr")) line += QStringLiteral(" %1 vom %2").arg(r.toInt("KBNr")).arg(r.text("Ausdruck"));
        out << line;
    }
    return out;
}

// Applies the same validity check as writeNext, and informs the user when the account has no
// sheets yet.
std::optional<std::vector<AccountSheet>> AccountSheets::sheetsForPrint(int iknr) {
    const auto account = accountByIknr(app_.db, iknr);
    if (!account || account->KNr >= 10000) {
        app_.ui.error(QStringLiteral("Kein gültiges Konto, kein Kontenblattdruck möglich"));
        return std::nullopt;
    }
    auto sheets = sheetsOf(iknr);
    if (sheets.empty()) {
        app_.ui.information(QStringLiteral("Keine Kontenblätter vorhanden!"));
        return std::nullopt;
    }
    return sheets;
}

// Marks a single existing sheet as the only one to print.
bool AccountSheets::markForPrint(int kbinr) {
    try {
        storage::Transaction tx(app_.db);
        // The existence check runs inside the transaction, and a missing sheet returns before any
        // flag is touched.
        if (app_.db.scalar(QStringLiteral("SELECT COUNT(*) FROM KONTENBLATT WHERE KBINr = ?"), {kbinr}).toInt() == 0) {
            app_.ui.information(QStringLiteral("Keine Kontenblätter vorhanden!"));
            return false;
        }
        app_.db.exec(QStringLiteral("UPDATE KONTENBLATT SET RNr = 0 WHERE RNr <> 0"));
        app_.db.exec(QStringLiteral("UPDATE KONTENBLATT SET RNr = 1 WHERE KBINr = ?"), {kbinr});
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("Kontenblatt"), e.messages(), e.technical());
        return false;
    }
}

}  // namespace plvx::bookkeeping
