/*
 * Books a SEPA collective payment file as one posting and reverses it, keeping one ZAHLUNG record
 * per invoice that ties the booking to the file. candidate checks that a payment is in the
 * expected state and has its file and group headers. collectiveBooking turns a signed total into a
 * booking between bank and receivables. bookCollective checks the items against the file's control
 * sum before it writes the booking, the records, the remaining amounts and the booked flag;
 * reverseCollective reads the records back through collectiveShares and undoes each share.
 */
#include "bookkeeping/collective_payment.h"

#include "bookkeeping/payments.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/posting_rule.h"
#include "common/money.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "storage/record_creators.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

namespace {

// Marker in ZAHLUNG.ResString for one share of a collective booking; a share reversed by
// reverseCollective gets it with a leading '-', and collectiveShares matches both forms.
const QString kShare = QStringLiteral("Sammelzahlung ");
// Marker of the records written by a reversal booking; collectiveShares does not match it, so
// those records are never read back as shares.
const QString kShareReversal = QStringLiteral("STORNO Sammelzahlung ");

// The binding is built once; Summe comes from the computed column of kCollectiveSelect, not from
// the table.
CollectivePayment fromRow(const storage::Row& r) {
    using storage::field;
    static const storage::RecordBinding<CollectivePayment> b(QStringLiteral("SAMMELZAHLUNG"), {
        field("SZNr", &CollectivePayment::SZNr),
        field("DateiNr", &CollectivePayment::DateiNr),
        field("BNr", &CollectivePayment::BNr),
        field("Jahr", &CollectivePayment::Jahr),
        field("Anzahl", &CollectivePayment::Anzahl),
        field("Typ", &CollectivePayment::Typ),
        field("Datum", &CollectivePayment::Datum),
        field("Ausgefuehrt", &CollectivePayment::Ausgefuehrt),
        storage::queryColumn("Summe", &CollectivePayment::Summe),
    });
    return b.read(r);
}

// The collective payments with the control sum of their file.
const QString kCollectiveSelect = QStringLiteral(
    "SELECT s.*, (SELECT COALESCE(SUM(g.ControlSum), 0) FROM GROUPHEADER g WHERE g.DateiNr = s.DateiNr) AS Summe"
    " FROM SAMMELZAHLUNG s");

// The candidate `szNr` with its file and group header, or nothing after the message.
std::optional<CollectivePayment> candidate(AppContext& app, int szNr, bool booked) {
    std::optional<CollectivePayment> found;
    const auto all = collectiveCandidates(app.db, booked);
    if (all.empty()) {
        app.ui.information(QStringLiteral("Es sind keine Sammelzahlungsaufträge vorhanden."));
        return std::nullopt;
    }
    // Only payments of the calendar year in the requested state are scanned, so a number in the
    // other state is not found, which is what the message below names.
    for (const auto& c : all)
        if (c.SZNr == szNr) found = c;
    if (!found) {
        app.ui.error(booked ? QStringLiteral("Die Sammelzahlung ist nicht gebucht.")
                            : QStringLiteral("Die Sammelzahlung ist bereits gebucht."));
        return std::nullopt;
    }
    // The file row is needed for its name; a payment whose file row is gone stops here. With
    // booked=true the on-disk check below is skipped, since a reversal needs the records, not the
    // file.
    const auto file = app.db.selectOne(QStringLiteral("SELECT DateiName FROM SEPADATEI WHERE DateiNr = ?"), {found->DateiNr});
    if (!file) {
        app.ui.information(QStringLiteral("Es ist keine Sammelzahlungsdatei vorhanden."));
        return std::nullopt;
    }
    // What the bank collects is the file: without it nothing says the bank has it.
    if (const auto gone = booked ? std::nullopt : missingExchangeFileText(app.paths, file->text("DateiName"))) {
        app.ui.error(*gone + QStringLiteral(" Die Sammelzahlung wird nicht gebucht."));
        return std::nullopt;
    }
    // A file without group headers has no control sum, and bookCollective compares its items
    // against that sum.
    if (app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM GROUPHEADER WHERE DateiNr = ?"), {found->DateiNr}).toInt() == 0) {
        app.ui.information(QStringLiteral("Es ist keine Sammelzahlungssätze vorhanden."));
        return std::nullopt;
    }
    return found;
}

// "Sammelzahlung gebucht: 2 Rechnungen, zusammen 200,50 €." (the total as booked, without sign).
QString doneText(const QString& done, int invoices, Money total, const QString& unit) {
    // The singular is used only for exactly one invoice. A credit's negative total is shown by its
    // magnitude, so booking and reversal messages read alike.
    return QStringLiteral("Sammelzahlung %1: %2 %3, zusammen %4.")
        .arg(done)
        .arg(invoices)
        .arg(invoices == 1 ? QStringLiteral("Rechnung") : QStringLiteral("Rechnungen"),
             (total.isNegative() ? -total : total).toGerman(unit));
}

// "G" is a credit transfer, any other type a direct debit. The texts end in a space, which
// bookCollective trims for the protocol.
QString kindText(const CollectivePayment& c, bool reversal) {
    const bool credit = c.Typ == QLatin1String("G");
    if (reversal)
        return QStringLiteral("STORNO Sammelzahlung Jahresrechnung ") + QString::number(c.Jahr) +
               (credit ? QStringLiteral(" Gutschrift stornieren ") : QStringLiteral(" Lastschrifteinzug stornieren "));
    return QStringLiteral("Sammelzahlung Jahresrechnung ") + QString::number(c.Jahr) +
           (credit ? QStringLiteral(" Gutschrift ausführen ") : QStringLiteral(" Lastschrift einziehen "));
}

// The booking of the collective payment (or of its reversal) between the chosen bank and the
// receivables account for `total`, whose sign gives the side; nothing after the message when the
// accounts are not set up.
std::optional<BookingInput> collectiveBooking(AppContext& app, const CollectivePayment& s, const CollectiveInput& in,
                                              Money total, bool reversal, const QString& datum) {
    // A zero internal number from either lookup means that account is not set up, and nothing is
    // booked.
    const int bank = paymentAccountIknr(app.db, in.bank), receivables = receivablesIknr(app.db);
    if (!bank || !receivables) {
        app.ui.error(QString::fromUtf8(kPaymentAccountsMissing));
        return std::nullopt;
    }
    // A direct debit (positive total) goes on the debit side of the bank, a credit (negative
    // total) on the credit side, and a reversal swaps them. Trace: reversing a debit with total
    // 100 gives false == true, so debit is false and Haben is used.
    const bool debit = total.isNegative() == reversal;
    BookingInput b;
    // The booking goes into the current calendar year of the books, not into the payment's Jahr.
    b.Jahr = calendarYearOf(app.db);
    b.Konto = bank;
    b.Gegenkonto = receivables;
    b.Betrag = total.isNegative() ? -total : total;
    b.Buchungstyp = debit ? kSoll : kHaben;
    b.Belegnr = in.Belegnr;
    b.Datum = datum;
    b.Text = kindText(s, reversal);
    return b;
}

}  // namespace

// A NULL Ausgefuehrt counts as not booked.
std::vector<CollectivePayment> collectiveCandidates(storage::Database& db, bool booked) {
    std::vector<CollectivePayment> out;
    for (const auto& r : db.select(kCollectiveSelect + QStringLiteral(" WHERE s.Jahr = ? AND COALESCE(s.Ausgefuehrt, 0) = ?"
                                                                      " ORDER BY s.SZNr"),
                                   {calendarYearOf(db), booked ? 1 : 0}))
        out.push_back(fromRow(r));
    return out;
}

// Unlike collectiveCandidates, this ignores whether the payment is booked.
std::optional<CollectivePayment> collectivePaymentOf(storage::Database& db, int year, const QString& typ) {
    const auto r = db.selectOne(kCollectiveSelect + QStringLiteral(" WHERE s.Jahr = ? AND s.Typ = ?"), {year, typ});
    if (!r) return std::nullopt;
    return fromRow(*r);
}

// Finds the collective payment behind booking bnr through any one of its share records, then reads
// every share record of that booking in record order. A booking without share records gives an
// empty list.
std::vector<CollectiveShare> collectiveShares(storage::Database& db, int bnr) {
    std::vector<CollectiveShare> out;
    const QString reversedShare = QLatin1Char('-') + kShare;
    const auto s = db.selectOne(QStringLiteral("SELECT s.Typ, s.SZNr FROM ZAHLUNG z JOIN SAMMELZAHLUNG s ON s.SZNr = z.ResInt"
                                               " WHERE z.ZBNr = ? AND z.ResString IN (?, ?) LIMIT 1"),
                                {bnr, kShare, reversedShare});
    if (!s) return out;
    const bool credit = s->text("Typ") == QLatin1String("G");
    std::vector<Money> olderShares;
    Money collectedTotal, olderTotal;
    for (const auto& r : db.select(QStringLiteral("SELECT z.ZNr, z.RNr, z.ResString, z.ResCurr, j.Rechnungsbetrag, j.Restbetrag,"
                                                  " p.InstructedAmount FROM ZAHLUNG z"
                                                  " JOIN JAHRESRECHNUNG j ON j.Rechnungsnr = z.RNr"
                                                  " LEFT JOIN PAYMENT p ON p.PaymentID = CAST(z.RNr AS TEXT)"
                                                  " WHERE z.ZBNr = ? AND z.ResInt = ? AND z.ResString IN (?, ?) ORDER BY z.ZNr"),
                                   {bnr, s->toInt("SZNr"), kShare, reversedShare})) {
        CollectiveShare sh;
        sh.ZNr = r.toInt("ZNr");
        sh.RNr = r.integer("RNr");
        sh.reversed = r.text("ResString") != kShare;
        sh.Rechnungsbetrag = r.money("Rechnungsbetrag");
        sh.Restbetrag = r.money("Restbetrag");
        // Credit shares are negative, in the sign of the invoice.
        sh.share = credit ? -r.money("InstructedAmount") : r.money("InstructedAmount");
        // Bookings made before the file's amounts were booked took each invoice's remaining
        // amount (kept in the record), at most the amount collected.
        const Money kept = r.money("ResCurr"), rb = sh.Rechnungsbetrag;
        // The share an older booking took: the kept remaining amount clamped between zero and the
        // invoice amount, for credits between the negative invoice amount and zero. Direct debit
        // example with invoice 100: kept 60 gives 60, kept -20 gives 0, kept 150 gives 100.
        olderShares.push_back(credit ? std::max(std::min(kept, Money()), rb) : std::min(std::max(kept, Money()), rb));
        collectedTotal += sh.share;
        olderTotal += olderShares.back();
        out.push_back(sh);
    }
    const Money booked = Money::fromUnits(db.scalar(QStringLiteral("SELECT COALESCE(Betrag, 0) FROM BUCHUNG WHERE BNr = ?"), {bnr}).toLongLong());
    const auto magnitude = [](Money m) { return m.isNegative() ? -m : m; };
    // The older shares replace the file's amounts only when the file's total misses the booked
    // amount and the older total hits it. Example: kept 60 and 40, file amounts 100 and 100,
    // booked 100: 200 differs, 100 matches, so the shares become 60 and 40.
    if (magnitude(collectedTotal) != booked && magnitude(olderTotal) == booked)
        for (size_t i = 0; i < out.size(); ++i) out[i].share = olderShares[i];
    return out;
}

// Checks run in order: state and file via candidate, then the date, then items against the control
// sum; nothing is written before all pass.
std::optional<int> bookCollective(AppContext& app, const CollectiveInput& in) {
    storage::Database& db = app.db;
    const auto s = candidate(app, in.SZNr, false);
    if (!s) return std::nullopt;
    if (const QString problem = checkPaymentDate(db, in.Datum); !problem.isEmpty()) {
        app.ui.error(problem);
        return std::nullopt;
    }
    const bool credit = s->Typ == QLatin1String("G");
    const QString unit = currencyUnit(s->Jahr);

    // The booking is what the bank collects (pays out): the file's amount for each invoice. Each
    // invoice takes its amount; one paid in part before keeps the difference as a credit
    // (a debt for a credit paid out twice), refunded like any credit.
    struct Item {
        qint64 rnr;
        QString name;
        Money before, collected;
    };
    std::vector<Item> items;
    Money total;
    bool complete = true;
    for (const auto& r : db.select(QStringLiteral("SELECT z.JRNr, j.Rechnungsnr, j.Bezeichnung, j.Restbetrag, p.InstructedAmount"
                                                  " FROM ZAHLUNGSPOSTEN z LEFT JOIN JAHRESRECHNUNG j ON j.Rechnungsnr = z.JRNr"
                                                  " LEFT JOIN PAYMENT p ON p.PaymentID = CAST(z.JRNr AS TEXT)"
                                                  " WHERE z.SZNr = ? ORDER BY z.ENr"),
                                   {s->SZNr})) {
        // One item without its invoice or without a PAYMENT row makes the whole run refuse.
        complete = complete && !r.value("Rechnungsnr").isNull() && !r.value("InstructedAmount").isNull();
        const Money amount = r.money("InstructedAmount");
        items.push_back({r.integer("JRNr"), r.text("Bezeichnung"), r.money("Restbetrag"), credit ? -amount : amount});
        total += items.back().collected;
    }
    const Money controlSum =
        Money::fromUnits(db.scalar(QStringLiteral("SELECT COALESCE(SUM(ControlSum), 0) FROM GROUPHEADER WHERE DateiNr = ?"), {s->DateiNr})
                             .toLongLong());
    // Credit example: amounts 50 and 30 give collected -50 and -30 and a total of -80, so -total
    // 80 must equal the control sum 80.
    if (!complete || (credit ? -total : total) != controlSum) {
        // The books would no longer agree with what the bank collects.
        app.ui.error(QStringLiteral("Die Posten der Sammelzahlung passen nicht zur Sammelzahlungsdatei "
                                    "(Kontrollsumme %1). Die Sammelzahlung wurde nicht gebucht.")
                         .arg(controlSum.toGerman(unit)));
        return std::nullopt;
    }

    const auto b = collectiveBooking(app, *s, in, total, false, formatDate(*parseDate(in.Datum)));
    if (!b) return std::nullopt;
    QStringList protocol{b->Text.trimmed() + QStringLiteral(": %1 Rechnungen, %2").arg(items.size()).arg(total.toGerman(unit))};
    QStringList overpaid;
    for (const Item& it : items) {
        // Direct debit: remaining 40 and collected 100 give -60, reported as a credit of 60.
        // Credit: remaining -40 and collected -100 give 60 still open.
        const Money after = it.before - it.collected;
        if (!credit && after.isNegative())
            overpaid << QStringLiteral("Überzahlt: %1, Guthaben %2").arg(it.name, (-after).toGerman(unit));
        else if (credit && after > Money())
            overpaid << QStringLiteral("Zuviel ausgezahlt: %1, offen %2").arg(it.name, after.toGerman(unit));
    }
    protocol << overpaid;
    // The booking, the records, the invoice updates and the booked flag are written inside
    // inPaymentTransaction; a refused booking leaves the lambda with nothing.
    const auto bnr = inPaymentTransaction(
        app,
        [&]() -> std::optional<int> {
        storage::TFTabFunc creators(db, app.ui, app.log);
        const auto booked = createBooking(db, creators, *b);
        if (!booked) return std::nullopt;
        // One record per invoice in the order of the file, keeping its remaining amount before
        // the booking; then each invoice's remaining amount less what the file collects.
        storage::RowInserter records(db, QStringLiteral("ZAHLUNG"), {"RNr", "ZBNr", "ResString", "ResInt", "ResCurr"});
        storage::Statement invoice =
            db.prepare(QStringLiteral("UPDATE JAHRESRECHNUNG SET Restbetrag = ?, Zahlungsdatum = ? WHERE Rechnungsnr = ?"));
        for (const Item& it : items) {
            // ResCurr keeps the remaining amount before this booking; collectiveShares clamps it
            // to rebuild older shares.
            records.insert({it.rnr, booked->BNr, kShare, s->SZNr, storage::mv(it.before)});
            invoice.reset();
            // Restbetrag is set outright from the value read before the transaction, not
            // decremented.
            invoice.bind(1, qint64((it.before - it.collected).units())).bind(2, b->Datum).bind(3, it.rnr).run();
        }
        // Marked as booked together with both postings, or not at all.
        storage::updateRows(db, QStringLiteral("SAMMELZAHLUNG"), {{"BNr", booked->BNr}, {"Ausgefuehrt", true}},
                            QStringLiteral("SZNr = ?"), {s->SZNr});
        storage::RunProtocol run(db);
        // The run protocol is cleared first, so it holds only this booking's lines.
        run.clear();
        run.append(protocol);
            return booked->BNr;
        },
        QStringLiteral("Fehler beim Buchen der Sammelzahlung!"));
    // Said also when all went as expected: the treasurer compares it with the bank statement.
    if (bnr) app.ui.information((QStringList{doneText(QStringLiteral("gebucht"), int(items.size()), total, unit)} + overpaid)
                                    .join(QLatin1Char('\n')));
    return bnr;
}

// Runs in the caller's transaction and shows nothing on success. Missing accounts throw
// PostingRefused after collectiveBooking's message, so the caller gets an exception rather than an
// empty result.
std::optional<int> writeCollectiveCredit(AppContext& app, const CollectivePayment& s, PaymentKind bank, const QString& datum,
                                         const QString& belegnr, const std::vector<std::pair<qint64, Money>>& items) {
    storage::Database& db = app.db;
    Money total;
    for (const auto& item : items) total += item.second;
    CollectiveInput in;
    in.SZNr = s.SZNr;
    in.bank = bank;
    in.Belegnr = belegnr;
    const auto b = collectiveBooking(app, s, in, total, false, datum);
    if (!b) throw PostingRefused(QString::fromUtf8(kPaymentAccountsMissing));
    storage::TFTabFunc creators(db, app.ui, app.log);
    const auto booked = createBooking(db, creators, *b);
    if (!booked) return std::nullopt;
    storage::RowInserter records(db, QStringLiteral("ZAHLUNG"), {"RNr", "ZBNr", "ResString", "ResInt", "ResCurr"});
    storage::Statement invoice =
        db.prepare(QStringLiteral("UPDATE JAHRESRECHNUNG SET Restbetrag = Restbetrag - ?, Zahlungsdatum = ? WHERE Rechnungsnr = ?"));
    for (const auto& [rnr, amount] : items) {
        // Each remaining amount is read just before its update, so an invoice listed twice keeps
        // in its second record what its first item left.
        const Money before = Money::fromUnits(db.scalar(QStringLiteral("SELECT Restbetrag FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"), {rnr}).toLongLong());
        records.insert({rnr, booked->BNr, kShare, s.SZNr, storage::mv(before)});
        invoice.reset();
        // Unlike bookCollective, this decrements Restbetrag in the database instead of setting a
        // computed value.
        invoice.bind(1, qint64(amount.units())).bind(2, datum).bind(3, rnr).run();
    }
    // Each call points BNr at its own booking, so the payment names its latest credit.
    storage::updateRows(db, QStringLiteral("SAMMELZAHLUNG"), {{"BNr", booked->BNr}, {"Ausgefuehrt", true}}, QStringLiteral("SZNr = ?"),
                        {s.SZNr});
    return booked->BNr;
}

// The reversal is dated today, not in.Datum.
std::optional<int> reverseCollective(AppContext& app, const CollectiveInput& in) {
    storage::Database& db = app.db;
    const auto s = candidate(app, in.SZNr, true);
    if (!s) return std::nullopt;

    // The shares not reversed on their own give back what they settled.
    std::vector<CollectiveShare> shares;
    Money total;
    // Shares come from the booking the payment currently names in BNr; shares already reversed on
    // their own are left out of both the list and the total.
    for (const CollectiveShare& sh : collectiveShares(db, s->BNr))
        if (!sh.reversed) {
            shares.push_back(sh);
            total += sh.share;
        }

    const auto b = collectiveBooking(app, *s, in, total, true, formatDate(app.clock.today()));
    if (!b) return std::nullopt;
    const auto bnr = inPaymentTransaction(
        app,
        [&]() -> std::optional<int> {
        storage::TFTabFunc creators(db, app.ui, app.log);
        const auto booked = createBooking(db, creators, *b);
        if (!booked) return std::nullopt;
        storage::RowInserter records(db, QStringLiteral("ZAHLUNG"), {"RNr", "ZBNr", "ResString", "ResInt"});
        storage::Statement invoice = db.prepare(
            QStringLiteral("UPDATE JAHRESRECHNUNG SET Restbetrag = ?, Zahlungsdatum = CASE WHEN ? THEN NULL ELSE Zahlungsdatum END"
                           " WHERE Rechnungsnr = ?"));
        storage::Statement reversed = db.prepare(QStringLiteral("UPDATE ZAHLUNG SET ResString = ? WHERE ZNr = ?"));
        for (const CollectiveShare& sh : shares) {
            records.insert({sh.RNr, booked->BNr, kShareReversal, s->SZNr});
            reversed.reset();
            // The original record is marked reversed, so a later reversal of the same booking
            // skips it.
            reversed.bind(1, QString(QLatin1Char('-') + kShare)).bind(2, sh.ZNr).run();
            // Adding the share back restores the remaining amount. Example: invoice 100, remaining
            // 0, share 100 give 100, equal to the invoice amount, so the payment date is cleared;
            // remaining 10 and share 60 give 70 and keep the date.
            const Money rest = sh.Restbetrag + sh.share;
            invoice.reset();
            invoice.bind(1, qint64(rest.units())).bind(2, rest == sh.Rechnungsbetrag ? 1 : 0).bind(3, sh.RNr).run();
        }
        // Ausgefuehrt false puts the payment back among bookCollective's candidates; BNr now names
        // the reversal booking.
        storage::updateRows(db, QStringLiteral("SAMMELZAHLUNG"), {{"BNr", booked->BNr}, {"Ausgefuehrt", false}},
                            QStringLiteral("SZNr = ?"), {s->SZNr});
            return booked->BNr;
        },
        QStringLiteral("Fehler beim Stornieren der Sammelzahlung!"));
    if (bnr) app.ui.information(doneText(QStringLiteral("storniert"), int(shares.size()), total, currencyUnit(s->Jahr)));
    return bnr;
}

}  // namespace plvx::bookkeeping
