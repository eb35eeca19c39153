/*
 * Applies one treasurer decision to a statement line in AUSZUGSZEILE. decideLine loads the line,
 * checks the decision by its kind and gathers the columns to write. Only then does it open a
 * transaction that updates the line, teaches a ZUORDNUNGSREGEL rule for an Account decision, and
 * matches the statement's still undecided lines again. Failed checks and storage errors are shown
 * through app.ui and return false; after a storage error the commit is never reached.
 */
#include "bankimport/line_decisions.h"

#include "bankimport/matching.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/payments.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::bankimport {

namespace {

// Shows the message and returns false, so each check can refuse in a single return statement.
bool refuse(AppContext& app, const QString& text) {
    app.ui.error(text);
    return false;
}

// The rule of the payee's IBAN (or of the pattern): taught the account and tax key once more.
void learn(storage::Database& db, const Clock& clock, const QString& iban, const QString& pattern, int account, const QString& taxKey) {
    // Without an IBAN the rule is looked up by its pattern among rules that have no IBAN (NULL or
    // empty). With an IBAN it is looked up by the IBAN alone, whatever its pattern. Either way an
    // existing rule is updated instead of a second one being added.
    const auto rule = iban.isEmpty()
                          ? db.selectOne(QStringLiteral("SELECT RegelNr FROM ZUORDNUNGSREGEL WHERE COALESCE(IBAN, '') = '' AND Muster = ?"), {pattern})
                          : db.selectOne(QStringLiteral("SELECT RegelNr FROM ZUORDNUNGSREGEL WHERE IBAN = ?"), {iban});
    if (rule) {
        // The rule takes the new account and tax key. Anzahl counts how often it was taught, with
        // NULL counted as 0, and MatchContext tries rules with the highest Anzahl first. Zuletzt
        // gets today's date.
        db.exec(QStringLiteral("UPDATE ZUORDNUNGSREGEL SET KontoNr = ?, Steuerschluessel = ?, Anzahl = COALESCE(Anzahl, 0) + 1, Zuletzt = ?"
                               " WHERE RegelNr = ?"),
                {account, taxKey, formatDate(clock.today()), rule->toInt("RegelNr")});
        return;
    }
    // A new rule stores a pattern only when it has no IBAN, so an IBAN rule is never also a
    // pattern rule. It starts with Anzahl 1.
    storage::insertRow(db, QStringLiteral("ZUORDNUNGSREGEL"),
                       {{"IBAN", iban}, {"Muster", iban.isEmpty() ? pattern : QString()}, {"KontoNr", account},
                        {"Steuerschluessel", taxKey}, {"Anzahl", 1}, {"Zuletzt", formatDate(clock.today())}});
}

}  // namespace

// Every check runs before any write. A missing line, a line already booked or an invalid decision
// is refused without touching the database.
bool decideLine(AppContext& app, int azNr, const Decision& d) {
    storage::Database& db = app.db;
    const auto line = db.selectOne(QStringLiteral("SELECT * FROM AUSZUGSZEILE WHERE AZNr = ?"), {azNr});
    if (!line) return refuse(app, QStringLiteral("Die Zeile %1 gibt es nicht.").arg(azNr));
    if (line->boolean("Gebucht")) return refuse(app, QStringLiteral("Die Zeile %1 ist bereits gebucht.").arg(azNr));
    const Money amount = line->money("Betrag");
    // The line's booking year decides in which year's accounts an Account decision must exist.
    const int year = yearOfDate(line->text("Buchungsdatum"));

    // VonHand marks the line as decided by hand, and linesOf then leaves it out of rematching.
    // Reopen clears the flag, so the line is matched again.
    storage::Values values{{"VonHand", true}};
    QString learnIban, learnPattern;
    switch (d.kind) {
    case Decision::Kind::Confirm: {
        const QString group = line->text("Gruppe");
        // Confirm needs a proposal the line already holds. Groups z and r always qualify, v only
        // with an invoice (RNr) or a collective (SZNr), and s only with an account. For example, a
        // line in group s with KontoNr 0 is refused.
        const bool target = group == QLatin1String("z") || group == QLatin1String("r") ||
                            (group == QLatin1String("v") && (line->integer("RNr") > 0 || line->toInt("SZNr") > 0)) ||
                            (group == QLatin1String("s") && line->toInt("KontoNr") > 0);
        if (!target)
            return refuse(app, QStringLiteral("Die Zeile %1 hat keinen Vorschlag zum Bestätigen; bitte eine Rechnung oder ein "
                                              "Gegenkonto zuordnen.")
                                   .arg(azNr));
        values.emplace_back("Entscheidung", QStringLiteral("b"));
        break;
    }
    case Decision::Kind::Reject:
        values.emplace_back("Entscheidung", QStringLiteral("a"));
        break;
    case Decision::Kind::Reopen:
        // Reopen replaces the values instead of adding to them. The matchStatement call below then
        // makes a fresh proposal for this line.
        values = {{"VonHand", false}, {"Entscheidung", QStringLiteral("o")}};
        break;
    case Decision::Kind::Invoice: {
        const auto invoice = bookkeeping::invoiceByNumber(db, d.invoice);
        if (!invoice) return refuse(app, QStringLiteral("Die Rechnung %1 ist nicht vorhanden.").arg(d.invoice));
        // A credit pays an invoice; a debit can only pay out a credit of one.
        if (amount.isNegative() && !(invoice->Restbetrag.isNegative() && invoice->Restbetrag == amount))
            return refuse(app, QStringLiteral("Die Zeile %1 ist eine Abbuchung; sie kann nur ein Guthaben von genau %2 € auszahlen.")
                                   .arg(azNr)
                                   .arg((-amount).toGerman()));
        // An invoice of a year after the calendar year is refused, just as MatchContext does not
        // list such invoices as open.
        if (invoice->Rechnungsjahr > bookkeeping::calendarYearOf(db))
            return refuse(app, QStringLiteral("Diese Rechnung kann erst im nächsten Jahr gebucht werden."));
        // RNr and PNr come from the invoice. SZNr and KontoNr are set to 0 so that no earlier
        // collective or account proposal survives.
        values.insert(values.end(), {{"Gruppe", QStringLiteral("z")}, {"Entscheidung", QStringLiteral("b")}, {"RNr", invoice->Rechnungsnr},
                                     {"PNr", invoice->PNr}, {"SZNr", 0}, {"KontoNr", 0},
                                     {"Grund", QStringLiteral("Von Hand: Rechnung %1 (%2)").arg(invoice->Rechnungsnr).arg(invoice->Bezeichnung)}});
        break;
    }
    case Decision::Kind::Account: {
        const auto account = bookkeeping::accountByNumber(db, year, d.account);
        if (!account) return refuse(app, QStringLiteral("Das Konto %1 gibt es im Jahr %2 nicht.").arg(d.account).arg(year));
        // The tax key must be a single character from 0 to 4; on one-character strings the string
        // comparison does this range check.
        if (d.taxKey.size() != 1 || d.taxKey < QLatin1String("0") || d.taxKey > QLatin1String("4"))
            return refuse(app, QStringLiteral("Steuerschlüssel %1 nicht vorhanden!").arg(d.taxKey));
        // The statement's own bank account is found through KONTOAUSZUG.Zahlungskonto and
        // ZAHLUNGSSTEUERUNG.
        const int ownBank = db.scalar(QStringLiteral("SELECT s.KontoNr FROM ZAHLUNGSSTEUERUNG s JOIN KONTOAUSZUG k"
                                                     " ON k.Zahlungskonto = s.Kennzeichen WHERE k.KANr = ?"),
                                      {line->toInt("KANr")})
                                .toInt();
        // Booking a line against the bank account of its own statement is refused.
        if (d.account == ownBank) return refuse(app, QStringLiteral("Das Gegenkonto ist das Bankkonto des Kontoauszugs selbst."));
        const QString text = line->text("Name") + u' ' + line->text("Verwendungszweck") + u' ' + line->text("Buchungstext");
        // A named pattern must occur, ignoring case, in the line's name, remittance or booking
        // text. MatchContext::other searches the same three fields, so the taught rule would have
        // matched this line.
        if (!d.pattern.isEmpty() && !text.contains(d.pattern, Qt::CaseInsensitive))
            return refuse(app, QStringLiteral("Das Muster „%1“ steht nicht in der Zeile %2.").arg(d.pattern).arg(azNr));
        // Without a pattern, the rule is keyed on the payer's IBAN with spaces removed and
        // upper-cased, the form that other() compares. A line with neither an IBAN nor a pattern
        // teaches no rule.
        learnIban = d.pattern.isEmpty() ? QString(line->text("IBAN")).remove(u' ').toUpper() : QString();
        learnPattern = d.pattern;
        values.insert(values.end(), {{"Gruppe", QStringLiteral("s")}, {"Entscheidung", QStringLiteral("b")}, {"KontoNr", d.account},
                                     {"Steuerschluessel", d.taxKey}, {"RNr", 0}, {"PNr", 0}, {"SZNr", 0},
                                     {"Grund", QStringLiteral("Von Hand: Konto %1 %2").arg(d.account).arg(account->Bezeichnung)}});
        break;
    }
    }
    // Updating the line, learning the rule and rematching run in one transaction, which is
    // committed only after all three succeed.
    try {
        storage::Transaction tx(db);
        storage::updateRows(db, QStringLiteral("AUSZUGSZEILE"), values, QStringLiteral("AZNr = ?"), {azNr});
        // Only Account decisions set learnIban or learnPattern, so the other kinds never touch the
        // rules.
        if (!learnIban.isEmpty() || !learnPattern.isEmpty()) learn(db, app.clock, learnIban, learnPattern, d.account, d.taxKey);
        // Rematching builds a fresh MatchContext, so a rule or confirmed payer IBAN written here
        // already applies to the statement's other undecided lines.
        matchStatement(db, line->toInt("KANr"));
        tx.commit();
    } catch (const storage::StorageError& e) {
        // The error is reported against AUSZUGSZEILE, and the decision counts as failed.
        reportStorageError(app.ui, app.log, QStringLiteral("AUSZUGSZEILE"), e.messages(), e.technical());
        return false;
    }
    return true;
}

}  // namespace plvx::bankimport
