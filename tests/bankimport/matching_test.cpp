// Matching: each reference kind and each ambiguous case lands in its group with its reason.

#include "bankimport/matching.h"
#include "statement_books.h"

#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::bankimport;

namespace {

// Starts from the shared statement books and adds the payers and rules that only the ambiguous
// matching cases need.
class Matching : public test::StatementBooks {
protected:
    void SetUp() override {
        // Runs the base setup first, so persons 11 to 17 and their invoices exist before the extra
        // rows below are added.
        StatementBooks::SetUp();
        // Schulze owes for last year too; the Sommers share one account; Fuchs owes what Wolf owes.
        invoice(12, "Schulze", "45", "Erna", "u", 2025);
        // Persons 19 and 20 get mandates with the same IBAN, so an incoming IBAN alone cannot name
        // one of them.
        for (int pnr : {19, 20}) {
            c.person(pnr, QStringLiteral("Sommer"), pnr == 19 ? QStringLiteral("Ida") : QStringLiteral("Jan"), QStringLiteral("u"));
            c.mandate(pnr, year, {QStringLiteral("M-%1").arg(pnr), QStringLiteral("DE39500105178888888888")});
        }
        // The two Sommer invoices differ, 70 and 75, so that the amount can pick one of the two
        // holders of the shared account.
        invoice(19, "Sommer", "70");
        invoice(20, "Sommer", "75");
        // Fuchs owes 60,00 €, the same as Wolf's invoice 202614, so a credit of 60 with no payer
        // named fits two persons.
        invoice(21, "Fuchs", "60", "Udo", "u");
        // Made after every invoice exists; the batch cases expect the file to hold two debits
        // totalling 220,00 €, 100 plus 120.
        directDebitFile();
        // Text rule: a remittance containing "Kontofuehrung" is proposed for account 7030, as the
        // bank-fee case expects.
        storage::insertRow(a.db(), QStringLiteral("ZUORDNUNGSREGEL"), {{"Muster", QStringLiteral("Kontofuehrung")}, {"KontoNr", 7030}, {"Anzahl", 1}});
        // IBAN rule: any line from this IBAN is proposed for account 2700, whatever its remittance
        // says.
        storage::insertRow(a.db(), QStringLiteral("ZUORDNUNGSREGEL"),
                           {{"IBAN", QStringLiteral("DE86500105177777777777")}, {"KontoNr", 2700}, {"Anzahl", 1}});
    }
};

// One expected outcome: a line to match, the group it must land in, the single invoice it must
// name, and the exact reason text.
struct Case {
    const char* what;
    LineToMatch line;
    char group;
    // 0 where no single invoice is named, as in the batch cases and every case in the other group.
    qint64 invoice;
    const char* reason;
};

// Builds a line from text: the amount goes through test::eur, so German notation like "-12,90" is
// used and a minus sign marks a debit.
LineToMatch credit(const char* amount, const char* remittance, const char* name = "", const char* iban = "") {
    LineToMatch l;
    l.amount = test::eur(amount);
    l.remittance = QString::fromUtf8(remittance);
    l.name = QString::fromUtf8(name);
    l.iban = QString::fromLatin1(iban);
    return l;
}

// Takes the line by value and lets a captureless lambda set the fields that credit() has no
// parameter for, so each case stays one expression in the table.
LineToMatch with(LineToMatch l, void (*change)(LineToMatch&)) {
    change(l);
    return l;
}

TEST_F(Matching, EveryReferenceKindAndEveryAmbiguityLandsInItsGroupWithItsReason) {
    // Reasons in the other group end with "Keine Regel: bitte Gegenkonto zuordnen" when no rule
    // applied, appended after any ambiguity message with a semicolon.
    const Case cases[] = {
        {"structured reference", with(credit("120", ""), [](LineToMatch& l) { l.creditorReference = "RF16202611"; }), kMatched, 202611,
         "Referenz RF16202611: Rechnung 202611 (Müller, Hans, offen 120,00 €), Zahlung"},
        {"reference typed into the remittance", credit("120", "Garten RF16 2026 11"), kMatched, 202611,
         "Referenz im Verwendungszweck: Rechnung 202611 (Müller, Hans, offen 120,00 €), Zahlung"},
        {"end-to-end id", with(credit("95", ""), [](LineToMatch& l) { l.endToEndId = "RG-202613"; }), kMatched, 202613,
         "Ende-zu-Ende-Referenz RG-202613: Rechnung 202613 (Becker, Karl, offen 95,00 €), Zahlung"},
        {"invoice number, part payment", credit("50", "Jahresrechnung 202612 erste Rate"), kMatched, 202612,
         "Rechnungsnummer im Verwendungszweck: Rechnung 202612 (Schulze, Erna, offen 80,00 €), Teilzahlung, Rest 30,00 €"},
        {"overpayment", credit("100", "Rechnung 202614"), kMatched, 202614,
         "Rechnungsnummer im Verwendungszweck: Rechnung 202614 (Wolf, Peter, offen 60,00 €), Überzahlung, Guthaben 40,00 €"},
        {"reference with wrong check digits names nobody", credit("33", "RF17202611"), kOther, 0,
         "Keine Regel: bitte Gegenkonto zuordnen"},
        {"two invoices named", credit("200", "202611 und 202613"), kOther, 0,
         "Mehrere Rechnungen genannt (202611, 202613); bitte zuordnen; Keine Regel: bitte Gegenkonto zuordnen"},
        {"name only", credit("95", "Gartenpacht Karl Becker", "K. Becker", "DE80500105173333333333"), kSuggested, 202613,
         "Name von Becker, Karl: Rechnung 202613 (Becker, Karl, offen 95,00 €), Zahlung"},
        {"member number", credit("95", "Mitgl.-Nr. 45"), kSuggested, 202613,
         "Mitgliedsnummer 45 von Becker, Karl: Rechnung 202613 (Becker, Karl, offen 95,00 €), Zahlung"},
        {"partner's account", credit("60", "Beitrag 2026", "A. W.", "DE33500105174444444444"), kSuggested, 202614,
         "IBAN von Wolf, Anna (Partner von Wolf, Peter): Rechnung 202614 (Wolf, Peter, offen 60,00 €), Zahlung"},
        {"two open invoices, the amount fits one", credit("45", "Erna Schulze Rest"), kSuggested, 202512,
         "Name von Schulze, Erna; der Betrag passt zu einer von 2 offenen Rechnungen: Rechnung 202512 (Schulze, Erna, offen 45,00 €), Zahlung"},
        {"two open invoices, the amount fits none", credit("10", "Erna Schulze"), kOther, 0,
         "Name von Schulze, Erna: 2 offene Rechnungen, der Betrag passt zu keiner; Keine Regel: bitte Gegenkonto zuordnen"},
        {"shared account, the amount decides", credit("70", "Pacht", "Sommer", "DE39500105178888888888"), kSuggested, 202619,
         "IBAN von Sommer, Ida: Rechnung 202619 (Sommer, Ida, offen 70,00 €), Zahlung"},
        {"shared account, the amount fits neither", credit("50", "Pacht", "Sommer", "DE39500105178888888888"), kOther, 0,
         "Mehrdeutig: Sommer, Ida, Sommer, Jan; Keine Regel: bitte Gegenkonto zuordnen"},
        {"an amount that fits two persons", credit("60", "Pacht"), kOther, 0,
         "Kein Zahler erkannt; der Betrag passt zu 2 Personen (Wolf, Peter, Fuchs, Udo); Keine Regel: bitte Gegenkonto zuordnen"},
        {"batch with its transactions",
         with(credit("220", "SAMMLER"), [](LineToMatch& l) { l.details = {{1, "202616", test::eur("100")}, {2, "202617", test::eur("120")}}; }),
         kMatched, 0, "Sammelgutschrift der Lastschriftdatei 2026: 2 Lastschriften, 220,00 €"},
        {"batch by its file's reference", with(credit("220", ""), [](LineToMatch& l) { l.paymentInfoId = "LFIRST2026"; }), kMatched, 0,
         "Sammelgutschrift der Lastschriftdatei 2026 (LFIRST2026): 2 Lastschriften, 220,00 €"},
        {"batch short of the file", with(credit("100", ""), [](LineToMatch& l) { l.paymentInfoId = "LFIRST2026"; }), kOther, 0,
         "Sammelgutschrift der Lastschriftdatei 2026 über 100,00 €; die Datei (LFIRST2026) enthält 220,00 €; Keine Regel: bitte Gegenkonto zuordnen"},
        {"batch without any reference", credit("220", "SAMMLER"), kSuggested, 0,
         "Betrag entspricht der Lastschriftdatei 2026 (220,00 €); keine Referenz der Bank"},
        {"returned debit",
         with(credit("-123,50", "JAHRESRECHNUNG 2026", "Lange, Maria"),
              [](LineToMatch& l) { l.endToEndId = "202617", l.returnReason = "AC04", l.charges = test::eur("3,50"); }),
         kReturned, 202617,
         "Rücklastschrift AC04 (Konto erloschen): Rechnung 202617 (Lange, Maria) wird wieder offen; Gebühr 3,50 €; Mandat wird gesperrt"},
        {"returned debit of no file of ours",
         with(credit("-50", "X"), [](LineToMatch& l) { l.endToEndId = "202611", l.returnReason = "MD06"; }), kOther, 0,
         "Rücklastschrift MD06 (Erstattung auf Verlangen des Zahlers) ohne Rechnung aus einer Lastschriftdatei; Keine Regel: bitte Gegenkonto zuordnen"},
        {"bank fee by a text rule", credit("-12,90", "Kontofuehrung Februar 2026"), kOther, 0, "Regel „Kontofuehrung“: Konto 7030"},
        {"donation by an IBAN rule", credit("50", "Spende Sommerfest", "Elke Sonnenschein", "DE86500105177777777777"), kOther, 0,
         "Regel IBAN DE86500105177777777777: Konto 2700"},
    };
    // Built once after all setup rows and rules are in place; every case is matched against the
    // same state, so the cases do not depend on each other.
    const MatchContext context(a.db());
    for (const Case& c : cases) {
        const Proposal p = context.match(c.line);
        // Each check carries the case's description, so a failure names the case and not just its
        // index.
        EXPECT_EQ(p.group, c.group) << c.what;
        EXPECT_EQ(p.invoice, c.invoice) << c.what;
        EXPECT_EQ(p.reason, QString::fromUtf8(c.reason)) << c.what;
    }
}

}  // namespace
