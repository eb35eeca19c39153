/*
 * Books the confirmed, not yet booked lines of one statement inside a single run that is undone as
 * a whole when a line is refused or the user cancels. bookStatement first loads the statement and
 * picks its payment account. It then reads the lines, payments first, then returns, then the rest,
 * and runs every check that needs no writing before the run opens. Each row becomes a Line through
 * lineFrom and goes to Booker::book. book sends it by group and references to the payment,
 * collective, return or voucher path and marks the row booked with what became of it. A path
 * refuses a line by throwing Stop, which bookStatement catches to fail the run and return an empty
 * outcome.
 */
#include "bankimport/statement_booking.h"

#include "bankimport/return_reasons.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/collective_payment.h"
#include "bookkeeping/payments.h"
#include "bookkeeping/posting_rule.h"
#include "bookkeeping/tax_rates.h"
#include "bookkeeping/voucher_entry.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "storage/record_binding.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"

namespace plvx::bankimport {

namespace {

using bookkeeping::PaymentKind;

// Formats an amount the German way with a trailing euro sign, for the result texts and messages.
QString euro(Money m) { return m.toGerman() + QStringLiteral(" €"); }

// Shared by the check in bookStatement before the run and by bookReturn, so both refusals read
// alike.
QString feeAccountMissing(int zeile, int year) {
    return QStringLiteral("Zeile %1: Für die Gebühr der Rücklastschrift fehlt das Konto %2 (Kosten des Geldverkehrs) im Jahr %3. "
                          "Bitte das Konto im Kontenplan anlegen.")
        .arg(zeile)
        .arg(kReturnFeeAccount)
        .arg(year);
}

// A line refused while booking: the run stops and is undone; the message says which and why.
struct Stop {
    // An empty message makes bookStatement show only its general sentence that the statement was
    // not booked.
    QString message;
};

// One AUSZUGSZEILE row as lineFrom binds it: Datum holds the column Buchungsdatum and Text the
// column Verwendungszweck; the other fields carry their column's name.
struct Line {
    int AZNr = 0, Zeile = 0, SZNr = 0, KontoNr = 0, PNr = 0;
    qint64 RNr = 0;
    QString Gruppe, Datum, Name, Text, IBAN, ZahlungsinfoID, Rueckgabegrund, Steuerschluessel;
    Money Betrag, Gebuehr, Originalbetrag;
};

Line lineFrom(const storage::Row& r) {
    using storage::field;
    // Built once on the first call and reused for every row of every run.
    static const storage::RecordBinding<Line> b(QStringLiteral("AUSZUGSZEILE"), {
        field("AZNr", &Line::AZNr),
        field("Zeile", &Line::Zeile),
        field("SZNr", &Line::SZNr),
        field("KontoNr", &Line::KontoNr),
        field("PNr", &Line::PNr),
        field("RNr", &Line::RNr),
        field("Gruppe", &Line::Gruppe),
        field("Buchungsdatum", &Line::Datum),
        field("Name", &Line::Name),
        field("Verwendungszweck", &Line::Text),
        field("IBAN", &Line::IBAN),
        field("ZahlungsinfoID", &Line::ZahlungsinfoID),
        field("Rueckgabegrund", &Line::Rueckgabegrund),
        // A line without a tax key books without tax.
        field<Line>(
            "Steuerschluessel",
            [](Line& l, const QVariant& v) {
                // An empty or null key is stored as "0", which bookVoucher reads as no tax.
                l.Steuerschluessel = v.toString().isEmpty() ? QStringLiteral("0") : v.toString();
            },
            [](const Line& l) { return QVariant(l.Steuerschluessel); }),
        field("Betrag", &Line::Betrag),
        field("Gebuehr", &Line::Gebuehr),
        field("Originalbetrag", &Line::Originalbetrag),
    });
    return b.read(r);
}

class Booker {
public:
    // out is the caller's outcome: the counters and followUp grow line by line. One Booker serves
    // a whole run, because nextVoucherLine_ carries over from one voucher to the next.
    Booker(AppContext& app, int kaNr, PaymentKind bank, BookingOutcome& out)
        : app_(app), db_(app.db), kaNr_(kaNr), bank_(bank), out_(out) {}

    void book(const Line& l) {
        const QString beleg = statementVoucherNumber(kaNr_, l.Zeile);
        QString result;
        int bnr = 0, voucher = 0;
        // Group "r" is always a return. A "z" or "v" line goes to the collective path when it
        // names a SZNr, even if it also names an RNr. Any other line, including a "z" or "v" line
        // with neither reference, becomes a voucher. The test in bookStatement that sorts payments
        // from vouchers follows the same rule.
        if (l.Gruppe == QLatin1String("r")) {
            result = bookReturn(l, beleg, bnr);
            ++out_.returns;
        } else if (l.SZNr > 0 && (l.Gruppe == QLatin1String("z") || l.Gruppe == QLatin1String("v"))) {
            result = bookCollective(l, beleg, bnr);
            ++out_.collectives;
        } else if (l.RNr > 0 && (l.Gruppe == QLatin1String("z") || l.Gruppe == QLatin1String("v"))) {
            result = bookPayment(l, beleg, bnr);
            ++out_.payments;
        } else {
            result = bookVoucher(l, beleg, voucher);
            ++out_.vouchers;
        }
        // The row keeps the booking (bnr) or voucher row (voucher) that the path set; the other
        // one stays 0. The result is cut to 200 characters.
        storage::updateRows(db_, QStringLiteral("AUSZUGSZEILE"),
                            {{"Gebucht", true}, {"BNr", bnr}, {"VorbuchungNr", voucher}, {"Ergebnis", result.left(200)}},
                            QStringLiteral("AZNr = ?"), {l.AZNr});
    }

private:
    QString bookPayment(const Line& l, const QString& beleg, int& bnr) {
        const auto invoice = bookkeeping::invoiceByNumber(db_, l.RNr);
        // A missing invoice refuses the line and with it the whole run.
        if (!invoice) throw Stop{QStringLiteral("Zeile %1: Die Rechnung %2 ist nicht vorhanden.").arg(l.Zeile).arg(l.RNr)};
        // As in the payment window: an invoice of the next year is paid in the next year.
        if (invoice->Rechnungsjahr > bookkeeping::calendarYearOf(db_))
            throw Stop{QStringLiteral("Zeile %1: Die Rechnung %2 kann erst im nächsten Jahr gebucht werden.").arg(l.Zeile).arg(l.RNr)};
        // writePayment is called with confirm switched off; an empty result throws a Stop without
        // text.
        bookkeeping::PaymentInput in;
        in.Rechnungsnr = l.RNr;
        in.Betrag = l.Betrag;
        in.Datum = l.Datum;
        in.kind = bank_;
        in.Belegnr = beleg;
        in.confirm = false;
        const auto booked = bookkeeping::writePayment(app_, *invoice, in);
        if (!booked) throw Stop{};
        bnr = *booked;
        // The rest comes from the invoice as read before the payment. Example: Restbetrag 50,00
        // and Betrag 80,00 give −30,00, reported as "Guthaben 30,00 €"; Betrag 20,00 gives "offen
        // 30,00 €".
        const Money rest = invoice->Restbetrag - l.Betrag;
        return QStringLiteral("Zahlung %1 auf Rechnung %2, Buchung %3; %4")
            .arg(euro(l.Betrag))
            .arg(l.RNr)
            .arg(bnr)
            .arg(rest.isNegative() ? QStringLiteral("Guthaben ") + euro(-rest) : QStringLiteral("offen ") + euro(rest));
    }

    // Each item is an invoice number with the amount credited on it; the same list goes to
    // writeCollectiveCredit.
    QString bookCollective(const Line& l, const QString& beleg, int& bnr) {
        // The invoices credited: those the line lists, else the file's block the line names, else the file.
        std::vector<std::pair<qint64, Money>> items;
        // AUSZUGSPOSTEN rows exist only for entries the import stored with more than one detail;
        // their order is APNr.
        for (const auto& r : db_.select(QStringLiteral("SELECT RNr, Betrag FROM AUSZUGSPOSTEN WHERE AZNr = ? ORDER BY APNr"), {l.AZNr}))
            items.emplace_back(r.integer("RNr"), r.money("Betrag"));
        if (items.empty()) {
            // block is true when the line's ZahlungsinfoID names a payment-information block of
            // the file the collective payment came from. The query below then keeps only that
            // block's payments. Otherwise it is given an empty string, so that "? = ''" lets every
            // payment of the collective through.
            const bool block = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENTINFO i JOIN GROUPHEADER g ON g.MessageID = i.MessageID"
                                                         " JOIN SAMMELZAHLUNG s ON s.DateiNr = g.DateiNr WHERE s.SZNr = ? AND i.InfoID = ?"),
                                          {l.SZNr, l.ZahlungsinfoID})
                                   .toInt() > 0;
            // The invoice number is the PaymentID read as an integer and joined to
            // ZAHLUNGSPOSTEN.JRNr, in the order of ENr.
            for (const auto& r : db_.select(QStringLiteral("SELECT CAST(p.PaymentID AS INTEGER) AS RNr, p.InstructedAmount FROM PAYMENT p"
                                                           " JOIN ZAHLUNGSPOSTEN z ON z.JRNr = CAST(p.PaymentID AS INTEGER)"
                                                           " WHERE z.SZNr = ? AND (? = '' OR p.InfoID = ?) ORDER BY z.ENr"),
                                            {l.SZNr, block ? l.ZahlungsinfoID : QString(), l.ZahlungsinfoID}))
                items.emplace_back(r.integer("RNr"), r.money("InstructedAmount"));
        }
        Money sum;
        for (const auto& [rnr, amount] : items) {
            // Every item must name an invoice (RNr above 0), or the line is refused.
            if (rnr <= 0) throw Stop{QStringLiteral("Zeile %1: Ein Einzelumsatz der Sammelgutschrift ist keiner Rechnung zugeordnet.").arg(l.Zeile)};
            // A debit counts as already collected when its invoice has a ZAHLUNG with this
            // ResString, the same mark bookReturn looks up.
            if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNG WHERE RNr = ? AND ResString = 'Sammelzahlung '"), {rnr}).toInt() > 0)
                throw Stop{QStringLiteral("Zeile %1: Die Lastschrift der Rechnung %2 ist schon gebucht.").arg(l.Zeile).arg(rnr)};
            sum += amount;
        }
        // The items must add up to the credit to the cent. Example: 20,00 + 20,00 + 15,00 = 55,00
        // against 60,00 credited is refused.
        if (sum != l.Betrag)
            throw Stop{QStringLiteral("Zeile %1: Die Lastschriften ergeben %2, gutgeschrieben sind %3.").arg(l.Zeile).arg(euro(sum), euro(l.Betrag))};
        // The collective payment is read only after the items have passed.
        const auto s = db_.selectOne(QStringLiteral("SELECT * FROM SAMMELZAHLUNG WHERE SZNr = ?"), {l.SZNr});
        if (!s) throw Stop{QStringLiteral("Zeile %1: Die Sammelzahlung %2 ist nicht vorhanden.").arg(l.Zeile).arg(l.SZNr)};
        bookkeeping::CollectivePayment c;
        c.SZNr = s->toInt("SZNr");
        c.Jahr = s->toInt("Jahr");
        c.Typ = s->text("Typ");
        c.DateiNr = s->toInt("DateiNr");
        const auto booked = bookkeeping::writeCollectiveCredit(app_, c, bank_, l.Datum, beleg, items);
        if (!booked) throw Stop{};
        bnr = *booked;
        return QStringLiteral("Sammelzahlung %1: %2 Lastschriften, %3, Buchung %4").arg(c.SZNr).arg(items.size()).arg(euro(sum)).arg(bnr);
    }

    // Reverses the newest collective share on the invoice and books the bank's fee. It also holds
    // back the mandate for certain reasons and adds a follow-up line.
    QString bookReturn(const Line& l, const QString& beleg, int& bnr) {
        // The highest ZNr is the most recent collection booked on the invoice.
        const auto share = db_.selectOne(QStringLiteral("SELECT ZNr FROM ZAHLUNG WHERE RNr = ? AND ResString = 'Sammelzahlung '"
                                                        " ORDER BY ZNr DESC LIMIT 1"),
                                         {l.RNr});
        if (!share)
            throw Stop{QStringLiteral("Zeile %1: Zur Rechnung %2 ist keine eingezogene Lastschrift gebucht, die zurückgegeben werden könnte.")
                           .arg(l.Zeile)
                           .arg(l.RNr)};
        const auto invoice = bookkeeping::invoiceByNumber(db_, l.RNr);
        Money collected;
        // collected is that ZNr's share within its collective booking ZBNr; it stays zero when no
        // share matches.
        for (const auto& sh : bookkeeping::collectiveShares(db_, db_.scalar(QStringLiteral("SELECT ZBNr FROM ZAHLUNG WHERE ZNr = ?"),
                                                                            {share->toInt("ZNr")}).toInt()))
            if (sh.ZNr == share->toInt("ZNr")) collected = sh.share;
        // A return line carries a negative Betrag; debited is what left the account, as a positive
        // amount.
        const Money debited = -l.Betrag;
        // The fee is what the bank took beyond the collection, where it does not name it.
        const Money fee = l.Gebuehr > Money() ? l.Gebuehr : debited - collected;
        if (fee.isNegative() || debited - fee != collected)
            throw Stop{QStringLiteral("Zeile %1: Zurückgebucht sind %2 (Gebühr %3); eingezogen waren %4 auf Rechnung %5.")
                           .arg(l.Zeile)
                           .arg(euro(debited), euro(fee), euro(collected))
                           .arg(l.RNr)};
        // The collection is reversed first; the fee is booked only once the reversal has a booking
        // number.
        const auto reversed = bookkeeping::reversePayment(app_, share->toInt("ZNr"), l.Datum, beleg);
        if (!reversed) throw Stop{};
        bnr = *reversed;
        QStringList result{QStringLiteral("Lastschrift auf Rechnung %1 zurückgebucht, Buchung %2").arg(l.RNr).arg(bnr)};
        if (fee > Money()) {
            // The fee account is looked up in the year of the return's booking date.
            const auto feeAccount = bookkeeping::accountByNumber(db_, yearOfDate(l.Datum), kReturnFeeAccount);
            if (!feeAccount) throw Stop{feeAccountMissing(l.Zeile, yearOfDate(l.Datum))};
            bookkeeping::BookingInput b;
            b.Jahr = yearOfDate(l.Datum);
            // The fee is booked as Haben on the bank's payment account against 7030.
            b.Konto = bookkeeping::paymentAccountIknr(db_, bank_);
            b.Gegenkonto = feeAccount->IKNr;
            b.Betrag = fee;
            b.Buchungstyp = bookkeeping::kHaben;
            b.Belegnr = beleg;
            b.Datum = l.Datum;
            b.Text = QStringLiteral("Rücklastschrift Gebühr ") + (invoice ? invoice->Bezeichnung : l.Name);
            storage::TFTabFunc creators(db_, app_.ui, app_.log);
            if (!bookkeeping::createBooking(db_, creators, b)) throw Stop{};
            result << QStringLiteral("Gebühr %1 auf Konto %2").arg(euro(fee)).arg(kReturnFeeAccount);
        }
        QString why = l.Rueckgabegrund;
        // The code is followed by its text only when returnReasonText gives something other than
        // the code itself.
        if (const QString text = returnReasonText(why); text != why) why += QStringLiteral(" ") + text;
        QString follow = QStringLiteral("Rücklastschrift: %1, Rechnung %2, %3, Grund %4")
                             .arg(invoice ? invoice->Bezeichnung : l.Name)
                             .arg(l.RNr)
                             .arg(euro(collected), why);
        if (fee > Money()) follow += QStringLiteral(", Gebühr ") + euro(fee);
        // The hold needs the invoice, for its member (PNr) and its year.
        if (mandateEndsWith(l.Rueckgabegrund) && invoice) {
            // Held back from the year of the invoice on: the year change carries the mark over.
            storage::updateRows(
                db_, QStringLiteral("MANDAT"),
                {{"Sperrgrund", QStringLiteral("Rücklastschrift %1 am %2 (Rechnung %3)").arg(why, l.Datum).arg(l.RNr)}},
                QStringLiteral("PNr = ? AND CAST(Jahr AS INTEGER) >= ?"), {invoice->PNr, invoice->Rechnungsjahr});
            // changes() counts the rows of that update; "Mandat gesperrt" is reported only when a
            // mandate was actually marked.
            if (db_.changes() > 0) {
                result << QStringLiteral("Mandat gesperrt");
                follow += QStringLiteral("; Mandat gesperrt, bis die Bankverbindung berichtigt ist");
            }
        }
        out_.followUp << follow;
        return result.join(QStringLiteral("; "));
    }

    // Writes the line to VORBUCHUNG as an unposted voucher between the line's account and the
    // bank's account, in the year of its date.
    QString bookVoucher(const Line& l, const QString& beleg, int& voucher) {
        const int year = yearOfDate(l.Datum);
        const auto counter = bookkeeping::accountByNumber(db_, year, l.KontoNr);
        const auto bank = bookkeeping::accountByNumber(db_, year, bankKnr_);
        // The message names the account that is missing: the line's account if it is absent, else
        // the bank's.
        if (!counter || !bank)
            throw Stop{QStringLiteral("Zeile %1: Das Konto %2 gibt es im Jahr %3 nicht.").arg(l.Zeile).arg(counter ? bankKnr_ : l.KontoNr).arg(year)};
        // MAX(Zeile) is read once per run; each voucher then adds kLineStep. Starting from M, the
        // vouchers of one run get M + step, M + 2·step and so on, after the existing ones.
        if (nextVoucherLine_ == 0)
            nextVoucherLine_ = int(db_.scalar(QStringLiteral("SELECT COALESCE(MAX(Zeile), 0) FROM VORBUCHUNG")).toLongLong());
        nextVoucherLine_ += bookkeeping::kLineStep;
        const bool tax = l.Steuerschluessel != QLatin1String("0");
        QString text = l.Name.isEmpty() ? l.Text : l.Name + QStringLiteral(" ") + l.Text;
        // The amount is stored positive; its sign picks the side. Money leaving the account books
        // Haben, money coming in books Soll. The text is squeezed of repeated blanks and cut to 50
        // characters.
        storage::insertRow(
            db_, QStringLiteral("VORBUCHUNG"),
            {{"Zeile", nextVoucherLine_}, {"Jahr", year}, {"Konto", bank->IKNr}, {"Gegenkonto", counter->IKNr},
             {"Betrag", storage::mv(l.Betrag.isNegative() ? -l.Betrag : l.Betrag)},
             {"Buchungstyp", l.Betrag.isNegative() ? bookkeeping::kHaben : bookkeeping::kSoll}, {"Datum", l.Datum}, {"Belegnr", beleg},
             {"Text", text.simplified().left(50)}, {"Steuer", tax}, {"Steuerschluessel", l.Steuerschluessel},
             {"Prozent", tax ? bookkeeping::taxRateOfKey(db_, l.Steuerschluessel) : 0.0}, {"Gebucht", false}});
        // The id of the VORBUCHUNG row just inserted goes to the line as VorbuchungNr.
        voucher = int(db_.lastInsertId());
        return QStringLiteral("Beleg %1 in der Belegbuchung (Zeile %2, Konto %3), noch nicht gebucht").arg(beleg).arg(nextVoucherLine_).arg(l.KontoNr);
    }

public:
    // The account number of the bank's steering row; bookStatement sets it after construction. It
    // must be set before the first voucher, or the bank's account is not found.
    int bankKnr_ = 0;

private:
    AppContext& app_;
    storage::Database& db_;
    int kaNr_;
    PaymentKind bank_;
    BookingOutcome& out_;
    // 0 until the first voucher of the run reads the highest line in use.
    int nextVoucherLine_ = 0;
};

}  // namespace

QString statementVoucherNumber(int kaNr, int zeile) { return QStringLiteral("KA%1/%2").arg(kaNr).arg(zeile); }

// The refusals before the run show a message and return an outcome with ok false; after the run
// has started, any failure returns an empty outcome.
BookingOutcome bookStatement(AppContext& app, int kaNr) {
    BookingOutcome out;
    storage::Database& db = app.db;
    const auto statement = db.selectOne(QStringLiteral("SELECT * FROM KONTOAUSZUG WHERE KANr = ?"), {kaNr});
    if (!statement) {
        app.ui.error(QStringLiteral("Den Kontoauszug %1 gibt es nicht.").arg(kaNr));
        return out;
    }
    // Zahlungskonto "2" selects Bank 2; any other value selects Bank 1.
    const PaymentKind bank = statement->text("Zahlungskonto") == QLatin1String("2") ? PaymentKind::Bank2 : PaymentKind::Bank1;
    if (!bookkeeping::paymentAccountIknr(db, bank) || !bookkeeping::receivablesIknr(db)) {
        app.ui.error(QString::fromUtf8(bookkeeping::kPaymentAccountsMissing));
        return out;
    }
    // Payments go first, so a collection returned on the same statement is booked before its return.
    std::vector<Line> lines;
    // Only confirmed lines ('b') with Gebucht null or 0 are read. Payments and collectives (z, v)
    // sort before returns (r), and everything else comes last, each group by line number.
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM AUSZUGSZEILE WHERE KANr = ? AND Entscheidung = 'b' AND COALESCE(Gebucht, 0) = 0"
                                                  " ORDER BY CASE Gruppe WHEN 'z' THEN 0 WHEN 'v' THEN 0 WHEN 'r' THEN 1 ELSE 2 END, Zeile"),
                                   {kaNr}))
        lines.push_back(lineFrom(r));
    // Lines still awaiting a decision ('o') are counted for the messages only; they do not stop
    // the booking.
    out.open = db.scalar(QStringLiteral("SELECT COUNT(*) FROM AUSZUGSZEILE WHERE KANr = ? AND Entscheidung = 'o' AND COALESCE(Gebucht, 0) = 0"),
                         {kaNr})
                   .toInt();
    if (lines.empty()) {
        app.ui.information(out.open ? QStringLiteral("Es sind keine bestätigten Zeilen zu buchen; %1 Zeilen warten auf eine Entscheidung.").arg(out.open)
                                    : QStringLiteral("Es sind keine Zeilen mehr zu buchen."));
        // With nothing to book, ok is true only when no line is waiting for a decision.
        out.ok = out.open == 0;
        return out;
    }
    // Checks that need no writing come before the backup.
    const int calendarYear = bookkeeping::calendarYearOf(db);
    int vouchers = 0;
    for (const Line& l : lines) {
        // The same split as Booker::book: a return, or a "z" or "v" line that names an invoice or
        // a collective. Everything else becomes a voucher and is counted for the limit below.
        const bool payment = l.Gruppe == QLatin1String("r") || ((l.Gruppe == QLatin1String("z") || l.Gruppe == QLatin1String("v")) && (l.RNr || l.SZNr));
        // Payments must fall in the calendar year; vouchers may carry any year.
        if (payment && yearOfDate(l.Datum) != calendarYear) {
            app.ui.error(QStringLiteral("Zeile %1 ist vom %2; Zahlungen werden im Kalenderjahr %3 gebucht. Bitte die Zeile ablehnen "
                                        "oder zuerst das Kalenderjahr wechseln.")
                             .arg(l.Zeile)
                             .arg(l.Datum)
                             .arg(calendarYear));
            return out;
        }
        if (!payment) ++vouchers;
    }
    // A return's fee goes to the costs of money transactions: the account must be there.
    for (const Line& l : lines)
        if (l.Gruppe == QLatin1String("r") && (l.Gebuehr > Money() || (l.Originalbetrag > Money() && -l.Betrag > l.Originalbetrag)) &&
            !bookkeeping::accountByNumber(db, yearOfDate(l.Datum), kReturnFeeAccount)) {
            app.ui.error(feeAccountMissing(l.Zeile, yearOfDate(l.Datum)));
            return out;
        }
    if (vouchers > 0) {
        // Vouchers not yet posted plus those this statement adds must stay within kVoucherLimit.
        const int unposted = db.scalar(QStringLiteral("SELECT COUNT(*) FROM VORBUCHUNG WHERE Gebucht IS NULL OR Gebucht = 0")).toInt();
        if (unposted + vouchers > bookkeeping::kVoucherLimit) {
            app.ui.error(QStringLiteral("In der Belegbuchung können höchstens %1 Belege auf einmal erfasst sein; es sind %2 und kämen %3 hinzu. "
                                        "Bitte erfasste Belege erst buchen.")
                             .arg(bookkeeping::kVoucherLimit)
                             .arg(unposted)
                             .arg(vouchers));
            return out;
        }
    }

    // From here on the work runs in one scope, opened with a backup and a cleared protocol; a
    // cancel or failure undoes all of it.
    storage::RunScope run(app, {.caption = QStringLiteral("Kontoauszug buchen"),
                                .backupReason = QStringLiteral("vor Kontoauszug"),
                                .clearProtocol = true,
                                .errorContext = QStringLiteral("AUSZUGSZEILE")});
    if (!run.started()) return out;
    Booker booker(app, kaNr, bank, out);
    // The KontoNr of the steering row of the chosen bank, used by bookVoucher as the bank's
    // account.
    booker.bankKnr_ = db.scalar(QStringLiteral("SELECT KontoNr FROM ZAHLUNGSSTEUERUNG WHERE Kennzeichen = ?"),
                                {bookkeeping::steeringKeyOf(bank)})
                          .toInt();
    try {
        run.progress(QStringLiteral("Kontoauszug %1").arg(kaNr), int(lines.size()));
        for (const Line& l : lines) {
            booker.book(l);
            // A cancel gives up the whole run and returns an empty outcome.
            if (!run.step()) {
                (void)run.cancel(QStringLiteral("Das Buchen wurde abgebrochen; es wurde nichts gebucht."));
                return BookingOutcome{};
            }
        }
        // Lines neither booked nor rejected ('a') keep the statement open. Undecided lines count
        // here, so the statement is marked booked only when none is left.
        const int left = db.scalar(QStringLiteral("SELECT COUNT(*) FROM AUSZUGSZEILE WHERE KANr = ? AND COALESCE(Gebucht, 0) = 0"
                                                  " AND Entscheidung <> 'a'"),
                                   {kaNr})
                             .toInt();
        storage::updateRows(db, QStringLiteral("KONTOAUSZUG"), {{"Gebucht", left == 0}}, QStringLiteral("KANr = ?"), {kaNr});
    } catch (const Stop& s) {
        (void)run.fail(s.message.isEmpty() ? QStringLiteral("Der Kontoauszug wurde nicht gebucht.")
                                           : s.message + QStringLiteral("\nDer Kontoauszug wurde nicht gebucht."));
        return BookingOutcome{};
    } catch (const bookkeeping::PostingRefused& e) {
        (void)run.fail(e.message() + QStringLiteral("\nDer Kontoauszug wurde nicht gebucht."));
        return BookingOutcome{};
    } catch (const storage::StorageError& e) {
        (void)run.fail(e, QStringLiteral("Der Kontoauszug wurde nicht gebucht."));
        return BookingOutcome{};
    }
    run.protocol(QStringLiteral("Kontoauszug %1 gebucht: %2 Zahlungen, %3 Sammelzahlungen, %4 Rücklastschriften, %5 Belege")
                     .arg(kaNr)
                     .arg(out.payments)
                     .arg(out.collectives)
                     .arg(out.returns)
                     .arg(out.vouchers));
    // Each returned debit also goes to the protocol, one entry each.
    for (const QString& f : out.followUp) run.protocol(f);
    QString message = QStringLiteral("Kontoauszug %1 gebucht: %2 Zahlungen, %3 Sammelzahlungen, %4 Rücklastschriften, %5 Belege in der Belegbuchung.")
                          .arg(kaNr)
                          .arg(out.payments)
                          .arg(out.collectives)
                          .arg(out.returns)
                          .arg(out.vouchers);
    if (!out.followUp.isEmpty()) message += QStringLiteral("\nZur Nachbearbeitung:\n") + out.followUp.join(u'\n');
    if (out.open) message += QStringLiteral("\n%1 Zeilen warten noch auf eine Entscheidung.").arg(out.open);
    // Only a finished run yields ok; a failing finish returns an empty outcome.
    if (!run.finish(message)) return BookingOutcome{};
    out.ok = true;
    return out;
}

}  // namespace plvx::bankimport
