#include "bookkeeping/posting_rule.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/closing_control.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"

#include <cmath>

namespace plvx::bookkeeping {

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
    if (key.isEmpty() || key == QLatin1String("0")) return std::nullopt;
    if (key == QLatin1String("1") || key == QLatin1String("2")) return QStringLiteral("m");
    if (key == QLatin1String("3") || key == QLatin1String("4")) return QStringLiteral("v");
    throw PostingRefused(QStringLiteral("Steuerschlüssel %1 nicht vorhanden!").arg(key));
}

}  // namespace

PlannedPosting planPosting(storage::Database& db, int year, int iknr, const QString& side, const QString& taxKey,
                           Money gross) {
    const auto account = accountByIknr(db, iknr);
    if (!account) throw PostingRefused(QStringLiteral("Konto nicht vorhanden!"));
    PlannedPosting plan{iknr, year, side, gross, {}};

    const auto kind = kindOfKey(taxKey);
    if (!kind || account->steuerart() != *kind) return plan;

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
    if (control->Abschlusstyp == QLatin1String("b")) plan.onAccount = gross - tax;
    return plan;
}

void postOnAccount(storage::Database& db, int iknr, const QString& side, Money amount) {
    const auto a = accountByIknr(db, iknr);
    if (!a) throw PostingRefused(QStringLiteral("Konto nicht vorhanden!"));
    Money soll = a->Soll, haben = a->Haben, stand = a->Stand;
    if (side == kSoll) soll += amount;
    else haben += amount;
    const bool normal = (side == kSoll) == a->debitNormal();
    stand += normal ? amount : -amount;
    const QString normalWord = a->debitNormal() ? QStringLiteral("Soll") : QStringLiteral("Haben");
    const QString otherWord = a->debitNormal() ? QStringLiteral("Haben") : QStringLiteral("Soll");
    storage::updateRows(db, QStringLiteral("KONTO"),
                        {{"Soll", storage::mv(soll)},
                         {"Haben", storage::mv(haben)},
                         {"Stand", storage::mv(stand)},
                         {"Saldo", storage::mv(stand.isNegative() ? -stand : stand)},
                         {"SaldoText", stand.isNegative() ? otherWord : normalWord}},
                        QStringLiteral("IKNr = ?"), {iknr});
}

void takeBackOnAccount(storage::Database& db, int iknr, const QString& side, Money amount) {
    postOnAccount(db, iknr, side, -amount);
}

bool takeBackBooking(storage::Database& db, int bnr) {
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
        takeBackOnAccount(db, b->toInt("Konto"), side, amount);
        takeBackOnAccount(db, b->toInt("Gegenkonto"), otherSide(side), amount);
    }
    db.exec(QStringLiteral("DELETE FROM BUCHUNG WHERE BNr = ?"), {bnr});
    return true;
}

void applyPosting(storage::Database& db, const PlannedPosting& plan) {
    if (plan.tax.applies())
        storage::updateRows(db, QStringLiteral("ABSCHLUSSSTEUERUNG"), {{"Gebucht", true}},
                            QStringLiteral("Jahr = ? AND (Gebucht IS NULL OR Gebucht = 0)"), {plan.year});
    postOnAccount(db, plan.iknr, plan.side, plan.onAccount);
    if (plan.tax.applies()) postOnAccount(db, plan.tax.Steuerkonto, plan.tax.Steuertyp, plan.tax.Steuerbetrag);
}

TaxSplit postAmount(storage::Database& db, int year, int iknr, const QString& side, const QString& taxKey,
                    Money gross) {
    const PlannedPosting plan = planPosting(db, year, iknr, side, taxKey, gross);
    applyPosting(db, plan);
    return plan.tax;
}

std::optional<BookingOutcome> createBooking(storage::Database& db, storage::TFTabFunc& creators,
                                            const BookingInput& in) {
    std::optional<PlannedPosting> onKonto, onGegenkonto;
    TaxSplit tax;
    if (in.post) {
        onKonto = planPosting(db, in.Jahr, in.Konto, in.Buchungstyp, in.Steuerschluessel, in.Betrag);
        onGegenkonto = planPosting(db, in.Jahr, in.Gegenkonto, otherSide(in.Buchungstyp), in.Steuerschluessel, in.Betrag);
        // A booking carries one tax part only.
        if (onKonto->tax.applies() && onGegenkonto->tax.applies())
            throw PostingRefused(kindOfKey(in.Steuerschluessel) == QLatin1String("m")
                                     ? QStringLiteral("Beide Konten können Mehrwertsteuer abgebucht bekommen!")
                                     : QStringLiteral("Beide Konten können Vorsteuer abgebucht bekommen!"));
        tax = onKonto->tax.applies() ? onKonto->tax : onGegenkonto->tax;
    }

    storage::BuchungNeu b;
    b.Jahr = in.Jahr;
    b.Konto = in.Konto;
    b.Betrag = in.Betrag;
    b.Buchungstyp = in.Buchungstyp;
    b.Gegenkonto = in.Gegenkonto;
    b.Belegnr = in.Belegnr;
    b.Datum = in.Datum;
    b.Text = in.Text;
    b.Steuerschluessel = in.Steuerschluessel.isEmpty() ? QStringLiteral("0") : in.Steuerschluessel;
    b.Steuer = b.Steuerschluessel != QLatin1String("0");
    b.Prozent = in.Prozent;
    b.Steuerkonto = tax.Steuerkonto;
    b.Steuerbetrag = tax.Steuerbetrag;
    b.Steuertyp = tax.applies() ? tax.Steuertyp : QStringLiteral(" ");
    b.Gebucht = in.post;
    const storage::Created created = creators.Buchung_anlegen(b);
    if (created.Fehler) return std::nullopt;

    if (in.post) {
        applyPosting(db, *onKonto);
        applyPosting(db, *onGegenkonto);
    }
    return BookingOutcome{created.number, tax};
}

}  // namespace plvx::bookkeeping
