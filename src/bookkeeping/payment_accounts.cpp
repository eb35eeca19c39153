/*
 * Keeps which chart accounts stand in the four ZAHLUNGSSTEUERUNG rows used for invoice payments,
 * and closes outdated open annual invoices. PaymentAccounts loads those rows into fields_ in
 * open() and lets the dialog edit them through fields(). It proposes values, checks them against
 * the calendar year's accounts 1000–1299 and writes them back in save(); applyDefaults() opens the
 * default cash and bank accounts first. When Bank 1 still holds kNoPaymentAccount, open() sets
 * needsOutdated_, so that the outdated-invoices dialog, served by the two free functions, can come
 * first.
 */
#include "bookkeeping/payment_accounts.h"

#include "common/interaction.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <algorithm>

namespace plvx::bookkeeping {

namespace {

const QString kChooseText =
    QStringLiteral("Bitte eine Kontonummer zwischen 1000 und 1299\n\raus dem Kontenplan eingeben!");

bool inPaymentRange(int knr) { return knr >= kPaymentAccountsFrom && knr <= kPaymentAccountsTo; }

}  // namespace

PaymentAccounts::PaymentAccounts(AppContext& app) : app_(app) {
    // Without a readable program status, calendarYear_ stays 0.
    if (const auto status = storage::readProgramStatus(app_.db)) calendarYear_ = status->Kalenderjahr;
}

std::vector<Account> PaymentAccounts::accounts() const {
    std::vector<Account> out;
    // Passing kPaymentAccountsTo + 1 as the bound and keeping numbers from kPaymentAccountsFrom up
    // leaves exactly the range 1000–1299.
    for (const Account& a : accountsOfYear(app_.db, calendarYear_, kPaymentAccountsTo + 1))
        if (a.KNr >= kPaymentAccountsFrom) out.push_back(a);
    return out;
}

void PaymentAccounts::open(bool askForAccounts) {
    storage::Database& db = app_.db;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const QVariant v = db.scalar(QStringLiteral("SELECT KontoNr FROM ZAHLUNGSSTEUERUNG WHERE Kennzeichen = ?"),
                                     {QString::fromLatin1(kPaymentSteeringKeys[i])});
        // A missing row leaves its field empty.
        fields_[i] = v.isNull() ? QString() : QString::number(v.toInt());
    }
    if (askForAccounts && accounts().empty())
        app_.ui.information(
            QStringLiteral("Bitte Konten im Zahlungskontenbereich\n\r       1000 - 1299\n\rim Kontenplan einrichten!"));
    needsOutdated_ = false;
    // Only Bank 1 is tested for the never-chosen value. In that case the range check below is
    // skipped, and needsOutdated_ records whether any invoice of an earlier year still has a
    // positive remaining amount.
    if (fields_[0] == QString::number(kNoPaymentAccount)) {
        needsOutdated_ =
            db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE CAST(Rechnungsjahr AS INTEGER) < ? "
                                     "AND Restbetrag > 0"),
                      {calendarYear_})
                .toInt() > 0;
        return;
    }
    bool outside = false;
    for (QString& f : fields_) {
        // A field outside 1000–1299 is emptied, so the dialog starts without it, and a single
        // message covers all such fields.
        if (!inPaymentRange(f.toInt())) {
            f.clear();
            outside = true;
        }
    }
    if (outside)
        app_.ui.error(QStringLiteral("Ein bzw. beide Zahlungskonten liegen außerhalb des\n\r"
                                     "Zahlungskontenbereichs (1000 - 1299)!\n\rBitte neu einrichten!"));
}

std::array<QString, 4> PaymentAccounts::proposedFields() const {
    const std::vector<Account> listed = accounts();
    auto isListed = [&listed](const QString& text) {
        bool ok = false;
        const int knr = text.trimmed().toInt(&ok);
        return ok && std::any_of(listed.begin(), listed.end(), [knr](const Account& a) { return a.KNr == knr; });
    };
    std::array<QString, 4> out = fields_;
    // Bank 1 and 2 from the bank range, Kasse 1 and 2 from the cash range.
    const std::pair<int, int> ranges[2] = {{kBankAccount, kPaymentAccountsTo}, {kCashAccount, kCashAccount + 99}};
    for (size_t pair = 0; pair < 2; ++pair) {
        QStringList candidates;
        for (const Account& a : listed)
            if (a.KNr >= ranges[pair].first && a.KNr <= ranges[pair].second) candidates << QString::number(a.KNr);
        // Fields are filled in order, so Bank 2 sees the proposal just made for Bank 1. Example:
        // with bank accounts 1200 and 1210 and both fields empty, Bank 1 gets 1200 and Bank 2
        // skips it and gets 1210. With only 1200 in the chart, both get 1200.
        for (size_t i = 2 * pair; i < 2 * pair + 2; ++i) {
            if (isListed(out[i])) continue;
            // i ^ 1 names the partner field: 0 and 1 are the bank pair, 2 and 3 the cash pair.
            const QString other = out[i ^ 1].trimmed();
            // Falls back to the first candidate, or to an empty text when the range holds none.
            QString proposal = candidates.value(0);
            for (const QString& c : candidates)
                if (c != other) {
                    proposal = c;
                    break;
                }
            out[i] = proposal;
        }
    }
    return out;
}

bool PaymentAccounts::checkField(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        app_.ui.information(kChooseText);
        return false;
    }
    bool ok = false;
    const int knr = t.toInt(&ok);
    bool listed = false;
    // A text that is not a number is never listed and ends in the error.
    if (ok)
        for (const Account& a : accounts()) listed = listed || a.KNr == knr;
    if (!listed) {
        app_.ui.error(kChooseText);
        return false;
    }
    return true;
}

bool PaymentAccounts::applyDefaults() {
    storage::Database& db = app_.db;
    try {
        storage::Transaction tx(db);
        storage::TFTabFunc creators(db, app_.ui, app_.log);
        for (int knr : {kCashAccount, kBankAccount}) {
            // An account is opened only when it is missing and a group starts at its number.
            // Otherwise it is skipped without a message.
            if (accountByNumber(db, calendarYear_, knr) || !groupByStart(db, knr)) continue;
            AccountOpening opening;
            opening.setEBWertKz = true;
            if (!ensureAccount(db, creators, calendarYear_, knr, knr, opening)) {
                tx.rollback();
                return false;
            }
        }
        tx.commit();
    } catch (const storage::StorageError&) {
        return false;
    }
    // The fields are set only after the commit and are not stored until save().
    fields_ = {QString::number(kBankAccount), QString::number(kBankAccount), QString::number(kCashAccount),
               QString::number(kCashAccount)};
    return true;
}

bool PaymentAccounts::save() {
    // The first refused field stops the save with checkField's message, and nothing is written
    // then.
    for (const QString& f : fields_)
        if (!checkField(f)) return false;
    storage::Transaction tx(app_.db);
    for (size_t i = 0; i < fields_.size(); ++i)
        storage::updateRows(app_.db, QStringLiteral("ZAHLUNGSSTEUERUNG"), {{"KontoNr", fields_[i].trimmed().toInt()}},
                            QStringLiteral("Kennzeichen = ?"), {QString::fromLatin1(kPaymentSteeringKeys[i])});
    tx.commit();
    return true;
}

std::vector<OutdatedInvoiceYear> outdatedInvoiceYears(storage::Database& db, int calendarYear) {
    std::vector<OutdatedInvoiceYear> out;
    // Five years, newest first, starting from the year before the calendar year.
    for (int y = calendarYear - 1; y >= calendarYear - 5; --y) {
        OutdatedInvoiceYear o;
        o.year = y;
        o.open = db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE CAST(Rechnungsjahr AS INTEGER) = ? "
                                          "AND Restbetrag > 0"),
                           {y})
                     .toInt();
        // The caption wording depends on the count: several, exactly one, or none.
        if (o.open > 1) o.caption = QString::number(y) + QStringLiteral(":  ") + QString::number(o.open) +
                                    QStringLiteral(" Jahresrechnungen offen");
        else if (o.open == 1) o.caption = QString::number(y) + QStringLiteral(": Eine Jahresrechnung offen");
        else o.caption = QString::number(y) + QStringLiteral(" Keine Jahresrechnungen offen");
        out.push_back(o);
    }
    return out;
}

bool closeOutdatedInvoices(AppContext& app, int calendarYear, const std::vector<int>& years) {
    // With no years checked there is nothing to do, and the result is success.
    if (years.empty()) return true;
    try {
        storage::Transaction tx(app.db);
        // Only invoices with a positive remaining amount are closed. Credits with a negative one
        // keep it.
        for (int y : years)
            storage::updateRows(app.db, QStringLiteral("JAHRESRECHNUNG"), {{"Restbetrag", storage::mv(Money())}},
                                QStringLiteral("CAST(Rechnungsjahr AS INTEGER) = ? AND Restbetrag > 0"), {y});
        tx.commit();
    } catch (const storage::StorageError& e) {
        app.ui.error(QStringLiteral("Fehler beim Abschließen der Jahresrechnungen: ") + e.messages().join(u' '));
        return false;
    }
    // The reminder comes only after the commit, and only when the year before the calendar year
    // was among those closed.
    for (int y : years)
        if (y == calendarYear - 1) app.ui.information(QStringLiteral("Bitte EB-Wert für das Konto 1401 prüfen!"));
    return true;
}

}  // namespace plvx::bookkeeping
