/*
 * Applies the posting rule, which works out how a gross amount falls on an account and, for a tax
 * key that fits the account, on the year's tax account. It then writes the booking rows and moves
 * the KONTO sums. Planning (planKnowing, planBooking) only reads and throws PostingRefused on any
 * refusal, so a refused booking leaves nothing written. Every balance change goes through
 * postOnAccount. A PostingTotals passed in by the caller collects tax-free moves so they can be
 * applied in one pass with apply(), and remembers accounts already found so their existence is
 * queried once.
 */
#include "bookkeeping/posting_rule.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/closing_control.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"

#include <algorithm>
#include <cmath>

namespace plvx::bookkeeping {

// Worked example: at 19 % p is 1900, and a gross of 119,00 gives 119,00 × 1900 / 11900 = 19,00,
// the tax contained in the gross.
Money taxOfGross(Money gross, double percent) {
    // The rate in hundredths of a percent keeps the division exact; dividing by a further 100
    // gives whole cents in a single rounding step (rounding to ten-thousandths first and then
    // to cents could round a half twice).
    const std::int64_t p = std::llround(percent * 100);
    return Money::fromCents(gross.mulDiv(p, (10000 + p) * 100).units());
}

namespace {

// The tax kind a key belongs to: "m" for 1 and 2, "v" for 3 and 4, nothing for "0" or empty.
std::optional<QString> kindOfKey(const QString& key) {
    // A "0" or empty key means no tax at all, so planning stops before any tax lookup.
    if (key.isEmpty() || key == QLatin1String("0")) return std::nullopt;
    if (key == QLatin1String("1") || key == QLatin1String("2")) return QStringLiteral("m");
    if (key == QLatin1String("3") || key == QLatin1String("4")) return QStringLiteral("v");
    // Any other key, such as "5", refuses the whole posting rather than being treated as tax-free.
    throw PostingRefused(QStringLiteral("Steuerschlüssel %1 nicht vorhanden!").arg(key));
}

// What the rule moves on an account and the side its balance normally stands on, read with one
// statement prepared once: a run posts hundreds of thousands of lines.
struct Balance {
    Money soll, haben, stand;
    bool debitNormal = false;
};

// Returns nothing when no KONTO row has this IKNr. The cached statement is reset after each use so
// the next call can bind it again.
std::optional<Balance> balanceOf(storage::Database& db, int iknr) {
    storage::Statement& st = db.cached(QStringLiteral("SELECT k.Soll, k.Haben, k.Stand, g.Kontenstatus FROM KONTO k "
                                                      "LEFT JOIN KONTENRAHMEN g ON g.Kgr = k.Kontengruppe "
                                                      "WHERE k.IKNr = ?"));
    st.bindInt64(1, iknr);
    std::optional<Balance> b;
    if (st.next())
        b = Balance{Money::fromUnits(st.column(0).toLongLong()), Money::fromUnits(st.column(1).toLongLong()),
                    Money::fromUnits(st.column(2).toLongLong()), isDebitNormal(st.column(3).toString())};
    st.reset();
    return b;
}

bool accountExists(storage::Database& db, int iknr) {
    storage::Statement& st = db.cached(QStringLiteral("SELECT 1 FROM KONTO WHERE IKNr = ?"));
    st.bindInt64(1, iknr);
    const bool found = st.next();
    st.reset();
    return found;
}

// planPosting(), asking for each account once where `known` collects the accounts found.
PlannedPosting planKnowing(storage::Database& db, int year, int iknr, const QString& side, const QString& taxKey,
                           Money gross, PostingTotals* known) {
    // With no `known` set (planPosting) the account's existence is queried on every call.
    if (!known || !known->knows(iknr)) {
        if (!accountExists(db, iknr)) throw PostingRefused(QStringLiteral("Konto nicht vorhanden!"));
        if (known) known->know(iknr);
    }
    PlannedPosting plan{iknr, year, side, gross, {}};

    const auto kind = kindOfKey(taxKey);
    // A booking without a tax kind stays as planned: the whole gross goes on the account and the
    // tax part stays empty.
    if (!kind) return plan;
    const auto account = accountByIknr(db, iknr);
    if (!account) throw PostingRefused(QStringLiteral("Konto nicht vorhanden!"));
    // Only the side whose account carries the key's tax kind gets the tax part, so the other side
    // of a booking keeps the full gross.
    if (account->steuerart() != *kind) return plan;

    const auto control = closingControlOf(db, year);
    if (!control) throw PostingRefused(closingNotConfirmedText());
    const auto key = db.selectOne(
        QStringLiteral("SELECT Prozentsatz, Prozent FROM STEUERSCHLUESSEL WHERE Kennzeichen = ?"), {taxKey});
    if (!key) throw PostingRefused(QStringLiteral("Steuerschlüssel %1 nicht vorhanden!").arg(taxKey));

    // The tax account of the year's own closing method: the key's global account number follows
    // the year confirmed last, which may be another year with the other method.
    const QString code = control->Abschlusstyp + *kind + QString::number(key->toInt(QStringLiteral("Prozentsatz")));
    const QVariant taxKnr = db.scalar(QStringLiteral("SELECT Konto FROM STEUERKONTO WHERE Kennzeichen = ?"), {code});
    if (taxKnr.isNull())
        throw PostingRefused(QStringLiteral("Kein Steuerkonto für den Steuerschlüssel %1 festgelegt!").arg(taxKey));
    const auto taxAccount = accountByNumber(db, year, taxKnr.toInt());
    if (!taxAccount)
        throw PostingRefused(QStringLiteral("Steuerkonto %1 im Jahr %2 nicht vorhanden, Buchung nicht möglich!")
                                 .arg(taxKnr.toInt())
                                 .arg(year));

    const Money tax = taxOfGross(gross, key->real(QStringLiteral("Prozent")));
    plan.tax = TaxSplit{taxAccount->IKNr, tax, side};
    // Only with the closing method "b" does the account get the gross less the tax. With any other
    // method the account keeps the full gross and the tax account gets the tax in addition.
    if (control->Abschlusstyp == QLatin1String("b")) plan.onAccount = gross - tax;
    return plan;
}

}  // namespace

PlannedPosting planPosting(storage::Database& db, int year, int iknr, const QString& side, const QString& taxKey,
                           Money gross) {
    return planKnowing(db, year, iknr, side, taxKey, gross, nullptr);
}

void postOnAccount(storage::Database& db, int iknr, const QString& side, Money amount) {
    auto a = balanceOf(db, iknr);
    if (!a) throw PostingRefused(QStringLiteral("Konto nicht vorhanden!"));
    // A negative amount on the same side undoes an earlier one, which takeBackOnAccount relies on.
    if (side == kSoll) a->soll += amount;
    else a->haben += amount;
    // Stand rises when the side matches the account's normal side and falls otherwise.
    const bool normal = (side == kSoll) == a->debitNormal;
    a->stand += normal ? amount : -amount;
    // Example: a debit-normal account standing at 100 that takes 150 on Haben stands at -50, so
    // Saldo is stored as 50 with SaldoText "Haben".
    const bool debitWord = a->debitNormal != a->stand.isNegative();
    // The strings are static because they are bound without copying and must outlive the
    // statement.
    static const std::string soll = "Soll", haben = "Haben";
    storage::Statement& st = db.cached(
        QStringLiteral("UPDATE KONTO SET Soll = ?, Haben = ?, Stand = ?, Saldo = ?, SaldoText = ? WHERE IKNr = ?"));
    st.bindInt64(1, a->soll.units())
        .bindInt64(2, a->haben.units())
        .bindInt64(3, a->stand.units())
        .bindInt64(4, (a->stand.isNegative() ? -a->stand : a->stand).units())
        .bindUtf8Static(5, debitWord ? soll : haben)
        .bindInt64(6, iknr);
    st.run();
    st.reset();
}

void takeBackOnAccount(storage::Database& db, int iknr, const QString& side, Money amount) {
    postOnAccount(db, iknr, side, -amount);
}

// Moves are merged per account and side with a linear search, so repeated postings on one account
// stay one move.
void PostingTotals::add(int iknr, const QString& side, Money amount) {
    const bool soll = side == kSoll;
    for (Move& m : moves_)
        if (m.iknr == iknr && m.soll == soll) {
            m.amount += amount;
            return;
        }
    moves_.push_back({iknr, soll, amount});
}

bool PostingTotals::knows(int iknr) const { return std::find(known_.begin(), known_.end(), iknr) != known_.end(); }

void PostingTotals::know(int iknr) {
    if (!knows(iknr)) known_.push_back(iknr);
}

void PostingTotals::add(const PostingTotals& other) {
    for (const Move& m : other.moves_) add(m.iknr, m.soll ? kSoll : kHaben, m.amount);
}

// The list is cleared after posting so that a second apply() does not post the same moves twice.
void PostingTotals::apply(storage::Database& db) {
    for (const Move& m : moves_) postOnAccount(db, m.iknr, m.soll ? kSoll : kHaben, m.amount);
    moves_.clear();
}

// Returns false when no booking has this number. Otherwise the row is deleted, and its account
// moves are undone only when it was posted.
bool takeBackBooking(storage::Database& db, int bnr, PostingTotals* totals) {
    const auto b = db.selectOne(
        QStringLiteral("SELECT Konto, Gegenkonto, Betrag, Buchungstyp, Steuerkonto, Steuerbetrag, Gebucht FROM BUCHUNG "
                       "WHERE BNr = ?"),
        {bnr});
    if (!b) return false;
    // Only the tax-free form is taken back here; a tax part would need its own account moved too.
    if (b->integer("Steuerkonto") != 0 && !b->money("Steuerbetrag").isZero())
        throw PostingRefused(QStringLiteral("Buchung %1 mit Steueranteil kann nicht zurückgenommen werden!").arg(bnr));
    if (b->boolean("Gebucht")) {
        const QString side = b->text("Buchungstyp");
        const Money amount = b->money("Betrag");
        if (totals) {
            // Negative amounts on the booking's own sides cancel the moves once the caller applies
            // the totals.
            totals->add(b->toInt("Konto"), side, -amount);
            totals->add(b->toInt("Gegenkonto"), otherSide(side), -amount);
        } else {
            takeBackOnAccount(db, b->toInt("Konto"), side, amount);
            takeBackOnAccount(db, b->toInt("Gegenkonto"), otherSide(side), amount);
        }
    }
    storage::deleteRows(db, QStringLiteral("BUCHUNG"), QStringLiteral("BNr = ?"), {bnr});
    return true;
}

void applyPosting(storage::Database& db, const PlannedPosting& plan) {
    // A posting with a tax part marks the year's not yet posted ABSCHLUSSSTEUERUNG rows as posted.
    if (plan.tax.applies())
        storage::updateRows(db, QStringLiteral("ABSCHLUSSSTEUERUNG"), {{"Gebucht", true}},
                            QStringLiteral("Jahr = ? AND (Gebucht IS NULL OR Gebucht = 0)"), {plan.year});
    postOnAccount(db, plan.iknr, plan.side, plan.onAccount);
    if (plan.tax.applies()) postOnAccount(db, plan.tax.Steuerkonto, plan.tax.Steuertyp, plan.tax.Steuerbetrag);
}

TaxSplit postAmount(storage::Database& db, int year, int iknr, const QString& side, const QString& taxKey,
                    Money gross) {
    // Planning runs before anything is written, so a refusal leaves the accounts untouched.
    const PlannedPosting plan = planPosting(db, year, iknr, side, taxKey, gross);
    applyPosting(db, plan);
    return plan.tax;
}

namespace {

// A booking worked out by the rule, before it is written.
struct PlannedBooking {
    storage::BuchungNeu row;
    std::optional<PlannedPosting> onKonto, onGegenkonto;
    TaxSplit tax;
};

PlannedBooking planBooking(storage::Database& db, const BookingInput& in, PostingTotals* totals) {
    PlannedBooking p;
    // An unposted booking is only stored: no plan is made and no tax part is set.
    if (in.post) {
        p.onKonto = planKnowing(db, in.Jahr, in.Konto, in.Buchungstyp, in.Steuerschluessel, in.Betrag, totals);
        // Both sides are planned with the same key, the counter account on the opposite side.
        p.onGegenkonto =
            planKnowing(db, in.Jahr, in.Gegenkonto, otherSide(in.Buchungstyp), in.Steuerschluessel, in.Betrag, totals);
        // A booking carries one tax part only.
        if (p.onKonto->tax.applies() && p.onGegenkonto->tax.applies())
            throw PostingRefused(kindOfKey(in.Steuerschluessel) == QLatin1String("m")
                                     ? QStringLiteral("Beide Konten können Mehrwertsteuer abgebucht bekommen!")
                                     : QStringLiteral("Beide Konten können Vorsteuer abgebucht bekommen!"));
        // At most one side carries a tax part here; the booking records that one as its tax.
        p.tax = p.onKonto->tax.applies() ? p.onKonto->tax : p.onGegenkonto->tax;
    }
    storage::BuchungNeu& b = p.row;
    b.Jahr = in.Jahr;
    b.Konto = in.Konto;
    b.Betrag = in.Betrag;
    b.Buchungstyp = in.Buchungstyp;
    b.Gegenkonto = in.Gegenkonto;
    b.Belegnr = in.Belegnr;
    b.Datum = in.Datum;
    b.Text = in.Text;
    // An empty key is stored as "0", and Steuer is set for every other key.
    b.Steuerschluessel = in.Steuerschluessel.isEmpty() ? QStringLiteral("0") : in.Steuerschluessel;
    b.Steuer = b.Steuerschluessel != QLatin1String("0");
    b.Prozent = in.Prozent;
    b.Steuerkonto = p.tax.Steuerkonto;
    b.Steuerbetrag = p.tax.Steuerbetrag;
    // Without a tax part the tax type is stored as a single space.
    b.Steuertyp = p.tax.applies() ? p.tax.Steuertyp : QStringLiteral(" ");
    b.Gebucht = in.post;
    return p;
}

// The accounts' moves of a booking written: collected in `totals` where the caller applies them
// once, else posted at once.
void moveAccounts(storage::Database& db, const PlannedBooking& p, PostingTotals* totals) {
    // Unposted bookings move no account, so onKonto and onGegenkonto are read only when they were
    // planned.
    if (!p.row.Gebucht) return;
    // A booking with a tax part is posted at once even with totals, because applyPosting also
    // moves the tax account and marks the closing control.
    if (totals && !p.tax.applies()) {
        totals->add(p.onKonto->iknr, p.onKonto->side, p.onKonto->onAccount);
        totals->add(p.onGegenkonto->iknr, p.onGegenkonto->side, p.onGegenkonto->onAccount);
    } else {
        applyPosting(db, *p.onKonto);
        applyPosting(db, *p.onGegenkonto);
    }
}

}  // namespace

std::optional<BookingOutcome> createBooking(storage::Database& db, storage::TFTabFunc& creators,
                                            const BookingInput& in, PostingTotals* totals) {
    // Planning can throw before the row is created, so a refused booking leaves no BUCHUNG row
    // behind.
    const PlannedBooking p = planBooking(db, in, totals);
    const storage::Created created = creators.Buchung_anlegen(p.row);
    // When the creator reports a failure, no account is moved.
    if (created.Fehler) return std::nullopt;
    moveAccounts(db, p, totals);
    return BookingOutcome{created.number, p.tax};
}

std::optional<std::vector<BookingOutcome>> createBookings(storage::Database& db, storage::TFTabFunc& creators,
                                                          const std::vector<BookingInput>& in, PostingTotals* totals) {
    std::vector<PlannedBooking> planned;
    std::vector<storage::BuchungNeu> rows;
    // Every input is planned before any row is written, so one refusal throws with nothing
    // created.
    for (const BookingInput& one : in) {
        planned.push_back(planBooking(db, one, totals));
        rows.push_back(planned.back().row);
    }
    const auto numbers = creators.Buchungen_anlegen(rows);
    if (!numbers) return std::nullopt;
    std::vector<BookingOutcome> out;
    for (size_t i = 0; i < planned.size(); ++i) {
        moveAccounts(db, planned[i], totals);
        // The i-th returned number is paired with the i-th input's plan.
        out.push_back({(*numbers)[i], planned[i].tax});
    }
    return out;
}

}  // namespace plvx::bookkeeping
