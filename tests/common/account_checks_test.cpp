/*
 * Tests the IBAN, BIC and creditor identifier checks in two ways: against python3-stdnum, which
 * runs as a subprocess, and against fixed tables of typed text, normalised form and message. The
 * Python script embedded here prints a JSON array of [kind, text, verdict]. expectedVerdict
 * narrows each stdnum verdict to the program's stricter German rules before it is compared with
 * checkIban or checkCreditorIdText. The table tests hand each check function to expectCases. The
 * dialog form reports through a ScriptedInteraction, and the check command is run as a separate
 * process with its exit code and both output streams compared.
 */
#include "common/account_checks.h"
#include "common/scripted_interaction.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

// Cases and verdicts come from python-stdnum (Debian's python3-stdnum), not from our code: valid
// German IBANs and creditor identifiers with check digits computed there, and their mutations
// (wrong check digits, a changed or swapped digit, lower case, blanks, wrong lengths, other
// countries). Each line: [kind, text, stdnum's verdict].
const char* kOracle = R"PY(
import json, random
from stdnum import iban
from stdnum.eu import at_02
rnd = random.Random(20260301)
digits = lambda n: ''.join(rnd.choice('0123456789') for _ in range(n))
cases = []
def add(kind, text):
    ok = iban.is_valid(text) if kind == 'iban' else at_02.is_valid(text)
    cases.append([kind, text, bool(ok)])
def mutate(kind, good, head):
    add(kind, good)
    cd = int(good[2:4])
    add(kind, good[:2] + '%02d' % ((cd + 1) % 97 or 2) + good[4:])
    i = rnd.randrange(head, len(good))
    add(kind, good[:i] + str((int(good[i]) + 1) % 10) + good[i+1:])
    j = rnd.randrange(head, len(good) - 1)
    if good[j] != good[j+1]:
        add(kind, good[:j] + good[j+1] + good[j] + good[j+2:])
    add(kind, good.lower())
    add(kind, ' '.join(good[k:k+4] for k in range(0, len(good), 4)))
    add(kind, good[:-1])
    add(kind, good + rnd.choice('0123456789'))
for _ in range(25):
    bban = digits(18)
    mutate('iban', 'DE' + iban.calc_check_digits('DE00' + bban) + bban, 4)
    bban = digits(16)
    add('iban', 'AT' + iban.calc_check_digits('AT00' + bban) + bban)
    code = rnd.choice(['ZZZ', 'ABC', '001', 'X9Y'])
    number = digits(11)
    mutate('creditor', 'DE' + at_02.calc_check_digits('DE00' + code + number) + code + number, 7)
    longer = digits(12)
    add('creditor', 'DE' + at_02.calc_check_digits('DE00ZZZ' + longer) + 'ZZZ' + longer)
    number = digits(11)
    add('creditor', 'AT' + at_02.calc_check_digits('AT00ZZZ' + number) + 'ZZZ' + number)
print(json.dumps(cases))
)PY";

// Runs the script with python3 -c and waits up to 60 seconds. If the process fails to start, times
// out or exits non-zero, this records a non-fatal failure and returns an empty array, which the
// size assertion in the test then stops on.
QJsonArray oracleCases() {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kOracle)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-stdnum is needed (scripts/setup installs it): "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    // The script prints exactly one JSON array via json.dumps; output that is not an array yields
    // an empty array here.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// What the program must say beyond stdnum: German data only, no blanks typed into an IBAN (the
// field refuses them), a German creditor identifier of exactly 18 characters.
bool expectedVerdict(const QString& kind, const QString& text, bool stdnumValid) {
    // Case-insensitive prefix test, so a lower-case German text that stdnum accepts can still be
    // expected valid, while a valid Austrian IBAN or creditor identifier is always expected
    // invalid.
    if (!stdnumValid || !text.toUpper().startsWith(QStringLiteral("DE"))) return false;
    // stdnum accepts the IBAN split into blank-separated groups of four, but here any blank makes
    // the expected verdict false.
    if (kind == u"iban") return !text.contains(u' ');
    // The generated 'DE' + 2 check digits + 'ZZZ' + 11 digits is 18 characters and passes; the
    // variant with 12 digits is 19 characters, valid for stdnum but expected invalid here.
    return QString(text).remove(u' ').size() == 18;
}

TEST(BankDataOracle, AgreesWithStdnumOnGermanIbansAndCreditorIdentifiers) {
    const QJsonArray cases = oracleCases();
    // Each of the 25 rounds adds at least 17 cases, so a working script yields 425 or more; a
    // bound of 300 catches empty or truncated output.
    ASSERT_GT(cases.size(), 300);
    int validSeen = 0, invalidSeen = 0;
    for (const auto& c : cases) {
        const QString kind = c[0].toString();
        const QString text = c[1].toString();
        const bool expected = expectedVerdict(kind, text, c[2].toBool());
        // Every kind other than "iban" goes to the creditor check, since the script produces only
        // these two kinds.
        const BankDataCheck result = kind == u"iban" ? checkIban(text) : checkCreditorIdText(text);
        EXPECT_EQ(result.valid, expected) << kind.toStdString() << " " << text.toStdString() << ": "
                                          << result.message.toStdString();
        // An accepted text must carry no message, and a refused one must carry some message.
        EXPECT_EQ(result.message.isEmpty(), result.valid) << text.toStdString();
        (expected ? validSeen : invalidSeen)++;
    }
    // Both counts must be large, so agreement is shown on accepted and refused texts alike rather
    // than on one side only.
    EXPECT_GT(validSeen, 50);
    EXPECT_GT(invalidSeen, 150);
}

// One expected outcome of a check: the typed text, the verdict, the normalised form and the exact
// message, which is empty when the text is accepted.
struct Case {
    const char* typed;
    bool valid;
    const char* normalized;
    const char* message;
};

// Takes the check as a function pointer so one runner serves all three checks; each field is
// compared separately, with the typed text attached to any failure.
void expectCases(BankDataCheck (*check)(const QString&), std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const BankDataCheck r = check(QString::fromUtf8(c.typed));
        EXPECT_EQ(r.valid, c.valid) << c.typed;
        EXPECT_EQ(r.normalized, QString::fromUtf8(c.normalized)) << c.typed;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.typed;
    }
}

// The rows fix which message wins when several rules fail: an Austrian IBAN and an empty text both
// get the country message before any length test, and a blank-typed German IBAN is normalised but
// refused with the digits message.
TEST(IbanCheck, StepsAndMessagesInOrder) {
    expectCases(checkIban, {
        {"DE89370400440532013000", true, "DE89370400440532013000", ""},
        {"de89370400440532013000", true, "DE89370400440532013000", ""},
        // Typed with blanks: normalised, but the text as typed has blanks from the third character on.
        {"de89 3704 0044 0532 0130 00", false, "DE89370400440532013000",
         "Die IBAN darf ab der dritten Stelle nur Zahlen enthalten."},
        {"AT611904300234573201", false, "AT611904300234573201", "IBAN muss mit DE beginnen."},
        {"", false, "", "IBAN muss mit DE beginnen."},
        {"DE8937040044053201300", false, "DE8937040044053201300",
         "Die IBAN muss in Deutschland genau 22 Zeichen lang sein."},
        {"DE89-370400440532013-0", false, "DE89-370400440532013-0", "Die IBAN darf nur Buchstaben und Zahlen enthalten."},
        {"DE89370400440532O13000", false, "DE89370400440532O13000",
         "Die IBAN darf ab der dritten Stelle nur Zahlen enthalten."},
        // The wrong check digit the old check let through.
        {"DE88370400440532013000", false, "DE88370400440532013000",
         "Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen."},
    });
}

// An empty or blank-only BIC is accepted with an empty normalised form. Blanks inside a BIC are
// dropped from the normalised text, yet the text is still refused on the letters rule.
TEST(BicCheck, StepsAndMessagesInOrder) {
    expectCases(checkBic, {
        {"COBADEFF", true, "COBADEFF", ""},
        {"cobadeffxxx", true, "COBADEFFXXX", ""},
        {"MARKDEF1100", true, "MARKDEF1100", ""},
        {"", true, "", ""},
        {"   ", true, "", ""},
        {"COBADEFFX", false, "COBADEFFX", "BIC muss entweder acht oder elf Stellen lang sein."},
        {"COB4DEFF", false, "COB4DEFF", "Die BIC muss in den ersten 6 Stellen Buchstaben enthalten."},
        {"CO BADEFF", false, "COBADEFF", "Die BIC muss in den ersten 6 Stellen Buchstaben enthalten."},
        {"COBADEF-", false, "COBADEF-", "Die BIC darf nur Buchstaben und Zahlen enthalten.mr1"},
    });
}

// Lower case and blanks are accepted and normalised. A text that is too short and one that is too
// long get different length messages, and the Austrian text is upper-cased in its normalised form
// even though it is refused.
TEST(CreditorIdCheck, StepsAndMessagesInOrder) {
    expectCases(checkCreditorIdText, {
        {"DE98ZZZ09999999999", true, "DE98ZZZ09999999999", ""},
        {"de98 zzz0 9999 9999 99", true, "DE98ZZZ09999999999", ""},
        {"DE98ZZZ0999999999", false, "DE98ZZZ0999999999", "Gläubiger-ID muss 18-stellig sein."},
        {"at98zzz09999999999", false, "AT98ZZZ09999999999", "Die Gläubiger-ID muss mit DE beginnen."},
        {"DE98ZZZ0999999999X", false, "DE98ZZZ0999999999X",
         "Die Gläubiger-ID darf an der 8.-18.Stelle nur Zahlen enthalten."},
        // 19 characters with digits in 8 to 18 passed the old check; a German identifier has 18.
        {"DE98ZZZ099999999990", false, "DE98ZZZ099999999990",
         "Die Gläubiger-ID muss in Deutschland genau 18 Zeichen lang sein."},
        {"DE97ZZZ09999999999", false, "DE97ZZZ09999999999",
         "Die Prüfziffer der Gläubiger-ID stimmt nicht. Bitte die Gläubiger-ID noch einmal vergleichen."},
        // The business code takes no part in the check digits.
        {"DE98ABC09999999999", true, "DE98ABC09999999999", ""},
    });
}

// The dialog variant returns only a verdict, writes the normalised text through its out parameter
// and shows a refusal as an "information" message.
TEST(CreditorIdCheck, DialogFormShowsItsMessageAsInformation) {
    ScriptedInteraction ui;
    QString normalized;
    EXPECT_FALSE(checkGlaeubigerID("DE98ZZZ0999", normalized, ui));
    EXPECT_EQ(ui.shown(), (std::vector<ScriptedInteraction::Shown>{
                              {"information", QStringLiteral("Gläubiger-ID muss 18-stellig sein.")}}));
    // Clears the first call's record so the empty-record expectation below applies to the second
    // call alone.
    ui.clearRecord();
    EXPECT_TRUE(checkGlaeubigerID("de98zzz09999999999", normalized, ui));
    EXPECT_EQ(normalized, "DE98ZZZ09999999999");
    EXPECT_TRUE(ui.shown().empty());
}

// The command line prints an accepted text as "Gültig:"; a refused one appears only beside the
// error on stderr, so it never reads as accepted. Exit 1 when invalid.
TEST(CheckCommand, PrintsNormalisedTextAndMessage) {
    struct CliCase {
        QStringList args;
        int exit;
        QString out;
        QString err;
    };
    // Every case runs as a separate process in one start directory; stdout and stderr are compared
    // as whole strings, so the trailing newlines are part of each expectation.
    test::TempStartDir dir;
    for (const CliCase& c : {
             CliCase{{"check", "iban", "de89370400440532013000"}, 0, "Gültig: DE89370400440532013000\n", ""},
             CliCase{{"check", "iban", "DE89 3704 0044 0532 0130 00"}, 1, "",
                     "Fehler: Die IBAN darf ab der dritten Stelle nur Zahlen enthalten.\n"
                     "Geprüft wurde: DE89370400440532013000\n"},
             CliCase{{"check", "iban", "DE89370400440532013001"}, 1, "",
                     "Fehler: Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen.\n"
                     "Geprüft wurde: DE89370400440532013001\n"},
             CliCase{{"check", "bic", "cobadeffxxx"}, 0, "Gültig: COBADEFFXXX\n", ""},
             CliCase{{"check", "creditor", "DE98ZZZ0999999999"}, 1, "",
                     "Fehler: Gläubiger-ID muss 18-stellig sein.\nGeprüft wurde: DE98ZZZ0999999999\n"},
         }) {
        const test::CliResult r = test::runCli(dir.startDir(), c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
