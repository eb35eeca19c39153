/*
 * Books and resets the opening balances of balance-sheet accounts. Each change is an ordinary
 * booking between the account and the year's kOpeningBalanceAccount. bookOpeningBalance writes
 * that booking together with the account's new EBWert and EBWertKz in one transaction. The
 * selected year lives in year_: open() and selectYear() set it and make sure its counter account
 * exists, and set() depends on that, while reset() works in the account's own year. The begin… and
 * leave… methods are the dialog's early checks, and set() repeats them before booking.
 */
#include "bookkeeping/opening_balances.h"

#include "bookkeeping/posting_rule.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "storage/database_init.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "common/protocol_log.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

namespace {
// Used as both voucher number and text of a set booking, and as the voucher number of a reset.
const QString kEBWert = QStringLiteral("EB-Wert");

// The booking against the opening-balance account together with the account's new opening
// balance, in one transaction of their own. False after `refused` (the booking was not made) or
// `failed` (the database refused); nothing is written then.
bool bookOpeningBalance(AppContext& app, const BookingInput& b, Money ebWert, const QString& ebWertKz,
                        const QString& refused, const QString& failed) {
    storage::Database& db = app.db;
    try {
        storage::Transaction tx(db);
        storage::TFTabFunc creators(db, app.ui, app.log);
        if (!createBooking(db, creators, b)) {
            tx.rollback();
            app.ui.error(refused);
            return false;
        }
        // Written inside the same transaction as the booking, so the balance and its booking are
        // kept or lost together.
        storage::updateRows(db, QStringLiteral("KONTO"), {{"EBWert", storage::mv(ebWert)}, {"EBWertKz", ebWertKz}},
                            QStringLiteral("IKNr = ?"), {b.Konto});
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        // The technical detail goes only to the log. The user sees the fixed `failed` text.
        if (!e.technical().isEmpty()) app.log.entry(QStringLiteral("EB-Wert"), e.technical());
        app.ui.error(failed);
        return false;
    }
}

}  // namespace

OpeningBalances::OpeningBalances(AppContext& app) : app_(app) {}

std::optional<int> OpeningBalances::openingBalanceAccount(int year) {
    // The account is created only when the lookup finds none. After a successful creation it is
    // read again to get its IKNr.
    if (const auto a = accountByNumber(app_.db, year, kOpeningBalanceAccount)) return a->IKNr;
    storage::Database& db = app_.db;
    storage::Transaction tx(db);
    storage::DatabaseInit init(db, app_.ui, app_.log);
    if (!init.VortragKontoAnlegen(year, kOpeningBalanceAccount)) {
        tx.rollback();
        return std::nullopt;
    }
    tx.commit();
    return accountByNumber(db, year, kOpeningBalanceAccount)->IKNr;
}

bool OpeningBalances::open() {
    const auto status = storage::readProgramStatus(app_.db);
    if (!status) return false;
    // The calendar year's account is ensured here only when that year differs from J, since
    // selectYear below ensures J's. Its result is not checked.
    if (status->Kalenderjahr != status->Jahresabschluss) openingBalanceAccount(status->Kalenderjahr);
    return selectYear(status->Jahresabschluss);
}

std::vector<int> OpeningBalances::years() const {
    const auto status = storage::readProgramStatus(app_.db);
    if (!status) return {};
    return {status->Jahresabschluss, status->Jahresabschluss + 1};
}

bool OpeningBalances::selectYear(int year) {
    // year_ changes even when the counter account cannot be opened, so accounts() then lists the
    // new year.
    year_ = year;
    // The counter account must exist in the year whose accounts are shown.
    return openingBalanceAccount(year).has_value();
}

QString OpeningBalances::currency() const { return currencyUnit(year_); }

std::vector<Account> OpeningBalances::accounts() const {
    return accountsOfYear(app_.db, year_, kBalanceSheetAccountsBelow);
}

bool OpeningBalances::beginSet(const Account& account) {
    // Any positive EBWert counts as set. Zero lets the booking go ahead.
    if (account.EBWert > Money()) {
        app_.ui.information(QStringLiteral("Der EB-Wert ist bereits gesetzt!"));
        return false;
    }
    return true;
}

bool OpeningBalances::leaveSetDate(QString& date) {
    Interaction& ui = app_.ui;
    if (date.trimmed().isEmpty()) {
        ui.information(QStringLiteral("Bitte Datum eingeben!"));
        return false;
    }
    if (!checkDate(date, ui)) return false;
    // The selected year: the accounts posted belong to it, and so must the booking.
    if (yearOfDate(date) != year_) {
        ui.error(QStringLiteral("Falsches Buchungsjahr"));
        return false;
    }
    return true;
}

bool OpeningBalances::set(int iknr, QString date, const QString& amountText, const QString& side) {
    Interaction& ui = app_.ui;
    const auto account = accountByIknr(app_.db, iknr);
    // Only an account of the selected year numbered below kBalanceSheetAccountsBelow qualifies.
    // Any other is refused as missing.
    if (!account || account->Jahr != year_ || account->KNr >= kBalanceSheetAccountsBelow) {
        ui.error(QStringLiteral("Konto nicht vorhanden!"));
        return false;
    }
    if (!beginSet(*account)) return false;
    if (!leaveSetDate(date)) return false;
    if (amountText.trimmed().isEmpty()) {
        ui.information(QStringLiteral("Bitte Betrag eingeben!"));
        return false;
    }
    // The side is accepted in either case. The stored EBWertKz is its upper-case form, and reset()
    // later tests it for "S".
    const QString s = side.toLower();
    if (s != kSoll && s != kHaben) {
        ui.information(QStringLiteral("Bitte Soll oder Haben auswählen!"));
        return false;
    }
    const TypedAmount typed = parseTypedAmount(amountText);
    const auto& amount = typed.value;
    // A parse problem is shown as it stands. A zero or negative amount gets the generic message,
    // since the side, not the sign, gives the direction.
    if (!amount || *amount <= Money()) {
        ui.error(typed.problem.isEmpty() ? QStringLiteral("Bitte Betrag > 0 eingeben!") : typed.problem);
        return false;
    }
    const auto counter = openingBalanceAccount(year_);
    if (!counter) {
        ui.error(QStringLiteral("Fehler beim Setzen des EB-Wertes!"));
        return false;
    }

    BookingInput b;
    b.Jahr = yearOfDate(date);
    b.Datum = date;
    b.Konto = iknr;
    b.Gegenkonto = *counter;
    b.Betrag = *amount;
    b.Buchungstyp = s;
    b.Belegnr = kEBWert;
    b.Text = kEBWert;
    return bookOpeningBalance(app_, b, *amount, s.toUpper(),
                              QStringLiteral("Fehler beim Setzen des EB-Wertes! (Buchung)"),
                              QStringLiteral("Fehler beim Setzen des EB-Wertes!"));
}

bool OpeningBalances::beginReset(const Account& account) {
    if (account.EBWert.isZero()) {
        app_.ui.information(QStringLiteral("Der EB-Wert ist bereits 0!"));
        return false;
    }
    return app_.ui.confirmYesNo(QStringLiteral("Soll der EB-Wert wirklich zurückgesetzt werden?"));
}

bool OpeningBalances::reset(int iknr, QString date) {
    Interaction& ui = app_.ui;
    const auto account = accountByIknr(app_.db, iknr);
    // Unlike set(), the account's year is not compared with year_: the reset works in whatever
    // year the account belongs to.
    if (!account || account->KNr >= kBalanceSheetAccountsBelow) {
        ui.error(QStringLiteral("Konto nicht vorhanden!"));
        return false;
    }
    // Checked again here so that reset() does not depend on beginReset() having run.
    if (account->EBWert.isZero()) {
        ui.information(QStringLiteral("Der EB-Wert ist bereits 0!"));
        return false;
    }
    if (!checkDate(date, ui)) return false;
    const int y = account->Jahr;
    const auto d = parseDate(date);
    if (!d) return false;
    // The date must lie within the account's year, from January 1 to December 31. The messages
    // quote these bounds in the dialog's format.
    if (*d < QDate(y, 1, 1)) {
        ui.error(QStringLiteral("Es muß mindestens der ") + earliestResetDate(y) + QStringLiteral(" eingegeben werden."));
        return false;
    }
    if (*d > QDate(y, 12, 31)) {
        ui.error(QStringLiteral("Es darf höchstens der ") + latestResetDate(y) + QStringLiteral(" eingegeben werden."));
        return false;
    }
    const auto counter = openingBalanceAccount(y);
    if (!counter) {
        ui.error(QStringLiteral("Fehler beim Zurücksetzen des EB-Wertes!"));
        return false;
    }

    BookingInput b;
    b.Jahr = y;
    b.Datum = formatDate(*d);
    b.Konto = iknr;
    b.Gegenkonto = *counter;
    b.Betrag = account->EBWert;
    // The reversal goes on the side opposite the recorded one: an "S" balance is reversed on
    // Haben, anything else on Soll, always for the full stored EBWert.
    b.Buchungstyp = account->EBWertKz == QLatin1String("S") ? kHaben : kSoll;
    b.Belegnr = kEBWert;
    b.Text = QStringLiteral("EB-Wert zurücksetzen");
    const QString failed = QStringLiteral("Fehler beim Zurücksetzen des EB-Wertes!");
    // EBWert returns to zero and EBWertKz to the initial mark for the account's status. One
    // message serves for both a refused and a failed booking.
    return bookOpeningBalance(app_, b, Money(), initialEBWertKz(account->kontenstatus()), failed, failed);
}

}  // namespace plvx::bookkeeping
