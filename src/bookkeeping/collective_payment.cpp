#include "bookkeeping/collective_payment.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/posting_rule.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

namespace {

const QString kShare = QStringLiteral("Sammelzahlung ");
const QString kShareReversal = QStringLiteral("STORNO Sammelzahlung ");

CollectivePayment fromRow(const storage::Row& r) {
    CollectivePayment c;
    c.SZNr = r.toInt("SZNr");
    c.DateiNr = r.toInt("DateiNr");
    c.BNr = r.toInt("BNr");
    c.Jahr = r.toInt("Jahr");
    c.Anzahl = r.toInt("Anzahl");
    c.Typ = r.text("Typ");
    c.Datum = r.text("Datum");
    c.Ausgefuehrt = r.boolean("Ausgefuehrt");
    return c;
}

// The candidate `szNr` with its file and group header, or nothing after the message.
std::optional<CollectivePayment> candidate(AppContext& app, int szNr, bool booked) {
    std::optional<CollectivePayment> found;
    const auto all = collectiveCandidates(app.db, booked);
    if (all.empty()) {
        app.ui.information(QStringLiteral("Es sind keine Sammelzahlungsaufträge vorhanden."));
        return std::nullopt;
    }
    for (const auto& c : all)
        if (c.SZNr == szNr) found = c;
    if (!found) {
        app.ui.error(booked ? QStringLiteral("Die Sammelzahlung ist nicht gebucht.")
                            : QStringLiteral("Die Sammelzahlung ist bereits gebucht."));
        return std::nullopt;
    }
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
    if (app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM GROUPHEADER WHERE DateiNr = ?"), {found->DateiNr}).toInt() == 0) {
        app.ui.information(QStringLiteral("Es ist keine Sammelzahlungssätze vorhanden."));
        return std::nullopt;
    }
    return found;
}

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
    const int bank = paymentAccountIknr(app.db, in.bank), receivables = receivablesIknr(app.db);
    if (!bank || !receivables) {
        app.ui.error(QStringLiteral("Zahlungskonten nicht eingerichtet!"));
        return std::nullopt;
    }
    const bool debit = total.isNegative() == reversal;
    BookingInput b;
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

std::vector<CollectivePayment> collectiveCandidates(storage::Database& db, bool booked) {
    std::vector<CollectivePayment> out;
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM SAMMELZAHLUNG WHERE Jahr = ? AND COALESCE(Ausgefuehrt, 0) = ?"
                                                  " ORDER BY SZNr"),
                                   {calendarYearOf(db), booked ? 1 : 0}))
        out.push_back(fromRow(r));
    return out;
}

std::optional<CollectivePayment> collectivePaymentOf(storage::Database& db, int year, const QString& typ) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM SAMMELZAHLUNG WHERE Jahr = ? AND Typ = ?"), {year, typ});
    if (!r) return std::nullopt;
    return fromRow(*r);
}

std::optional<int> bookCollective(AppContext& app, const CollectiveInput& in) {
    storage::Database& db = app.db;
    const auto s = candidate(app, in.SZNr, false);
    if (!s) return std::nullopt;
    if (const QString problem = checkPaymentDate(db, in.Datum); !problem.isEmpty()) {
        app.ui.error(problem);
        return std::nullopt;
    }
    const bool credit = s->Typ == QLatin1String("G");

    // What the file settles on each invoice: its remaining amount, at most what was collected
    // (paid out), so that the receivables account keeps equal to the open invoices. Worked out
    // by the database over all the file's invoices at once (amounts in ten-thousandths, a missing
    // amount as 0).
    auto remaining = [](const QString& invoice) { return QStringLiteral("COALESCE(%1Restbetrag, 0)").arg(invoice); };
    auto settledOf = [&](const QString& invoice) {
        const QString rb = QStringLiteral("COALESCE(%1Rechnungsbetrag, 0)").arg(invoice);
        return (credit ? QStringLiteral("MAX(MIN(%1, 0), %2)") : QStringLiteral("MIN(MAX(%1, 0), %2)")).arg(remaining(invoice), rb);
    };
    const QString j = QStringLiteral("j.");
    const QString items = QStringLiteral(" FROM ZAHLUNGSPOSTEN z JOIN JAHRESRECHNUNG j ON j.Rechnungsnr = z.JRNr WHERE z.SZNr = ?");
    const Money total = Money::fromUnits(
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(") + settledOf(j) + QStringLiteral("), 0)") + items, {s->SZNr}).toLongLong());

    const auto b = collectiveBooking(app, *s, in, total, false, formatDate(*parseDate(in.Datum)));
    if (!b) return std::nullopt;
    return inPaymentTransaction(
        app,
        [&]() -> std::optional<int> {
        storage::TFTabFunc creators(db, app.ui, app.log);
        const auto booked = createBooking(db, creators, *b);
        if (!booked) return std::nullopt;
        // One record per invoice in the order of the file, keeping its remaining amount before
        // the booking; then each invoice's remaining amount less what the file settled.
        db.exec(QStringLiteral("INSERT INTO ZAHLUNG (RNr, ZBNr, ResString, ResInt, ResCurr) SELECT z.JRNr, ?, ?, ?, ") + remaining(j) + items +
                    QStringLiteral(" ORDER BY z.ENr"),
                {booked->BNr, kShare, s->SZNr, s->SZNr});
        db.exec(QStringLiteral("UPDATE JAHRESRECHNUNG SET Restbetrag = ") + remaining({}) + QStringLiteral(" - ") +
                    settledOf({}) + QStringLiteral(", Zahlungsdatum = ? WHERE Rechnungsnr IN (SELECT JRNr FROM ZAHLUNGSPOSTEN WHERE SZNr = ?)"),
                {b->Datum, s->SZNr});
        // Marked as booked together with both postings, or not at all.
        storage::updateRows(db, QStringLiteral("SAMMELZAHLUNG"), {{"BNr", booked->BNr}, {"Ausgefuehrt", true}},
                            QStringLiteral("SZNr = ?"), {s->SZNr});
            return booked->BNr;
        },
        QStringLiteral("Fehler beim Buchen der Sammelzahlung!"));
}

std::optional<int> reverseCollective(AppContext& app, const CollectiveInput& in) {
    storage::Database& db = app.db;
    const auto s = candidate(app, in.SZNr, true);
    if (!s) return std::nullopt;

    // The shares of the booking not reversed on their own give back what they settled.
    struct Share {
        int zNr;
        qint64 rnr;
        Money kept, now, rb;
    };
    std::vector<Share> shares;
    Money total;
    for (const auto& r : db.select(QStringLiteral("SELECT z.ZNr, z.RNr, z.ResCurr, j.Restbetrag, j.Rechnungsbetrag FROM ZAHLUNG z"
                                                  " JOIN JAHRESRECHNUNG j ON j.Rechnungsnr = z.RNr"
                                                  " WHERE z.ResInt = ? AND z.ZBNr = ? AND z.ResString = ? ORDER BY z.ZNr"),
                                   {s->SZNr, s->BNr, kShare})) {
        shares.push_back({r.toInt("ZNr"), r.integer("RNr"), r.money("ResCurr"), r.money("Restbetrag"), r.money("Rechnungsbetrag")});
        total += r.money("ResCurr") - r.money("Restbetrag");
    }

    const auto b = collectiveBooking(app, *s, in, total, true, formatDate(app.clock.today()));
    if (!b) return std::nullopt;
    return inPaymentTransaction(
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
        for (const Share& sh : shares) {
            records.insert({sh.rnr, booked->BNr, kShareReversal, s->SZNr});
            reversed.reset();
            reversed.bind(1, QString(QLatin1Char('-') + kShare)).bind(2, sh.zNr).run();
            invoice.reset();
            invoice.bind(1, qint64(sh.kept.units())).bind(2, sh.kept == sh.rb ? 1 : 0).bind(3, sh.rnr).run();
        }
        storage::updateRows(db, QStringLiteral("SAMMELZAHLUNG"), {{"BNr", booked->BNr}, {"Ausgefuehrt", false}},
                            QStringLiteral("SZNr = ?"), {s->SZNr});
            return booked->BNr;
        },
        QStringLiteral("Fehler beim Stornieren der Sammelzahlung!"));
}

}  // namespace plvx::bookkeeping
