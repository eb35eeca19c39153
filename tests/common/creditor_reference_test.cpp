// The structured creditor reference: published ISO 11649 examples as the oracle, and python-stdnum
// (Debian's python3-stdnum) for the references of invoice numbers across the range we make.
#include "common/account_checks.h"
#include "common/creditor_reference.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

// Published examples: "RF18 5390 0754 7034" is the standard's own (also in the EPC's and
// stdnum's texts, with its variant ending in "70Y" and the wrong check digits 17); "RF45 G72U UR"
// and "RF65 18K5" are the examples of letters in a body that the encyclopaedia article gives.
TEST(CreditorReference, PublishedExamplesAreBuiltFromTheirBodiesAndRead) {
    struct Case {
        const char* body;
        const char* electronic;
        const char* printed;
    } cases[] = {
        {"539007547034", "RF18539007547034", "RF18 5390 0754 7034"},
        {"5390075470Y", "RF185390075470Y", "RF18 5390 0754 70Y"},
        {"G72UUR", "RF45G72UUR", "RF45 G72U UR"},
        {"18K5", "RF6518K5", "RF65 18K5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.electronic);
        EXPECT_EQ(creditorReference(c.body), QString::fromLatin1(c.electronic));
        EXPECT_EQ(creditorReference(QString::fromLatin1(c.body).toLower()), QString::fromLatin1(c.electronic));
        EXPECT_EQ(groupedByFour(c.electronic), QString::fromLatin1(c.printed));
        // read back from either form, typed in lower case or with blanks of its own
        EXPECT_EQ(parseCreditorReference(c.printed), QString::fromLatin1(c.electronic));
        EXPECT_EQ(parseCreditorReference(QString::fromLatin1(c.printed).toLower()), QString::fromLatin1(c.electronic));
        EXPECT_EQ(parseCreditorReference(QStringLiteral(" ") + c.electronic + QStringLiteral("\t")), QString::fromLatin1(c.electronic));
    }
}

TEST(CreditorReference, WhatIsNoReferenceIsRefused) {
    const QString body21 = QStringLiteral("123456789012345678901");
    const std::optional<QString> longest = creditorReference(body21);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->size(), 25);
    EXPECT_EQ(parseCreditorReference(*longest), *longest);
    // leading zeros change no check digits: the standard's example padded to the longest body
    EXPECT_EQ(parseCreditorReference(QStringLiteral("RF18 0000 0000 0539 0075 4703 4")), QStringLiteral("RF18000000000539007547034"));

    for (const char* text : {"RF17 5390 0754 7034",   // published with wrong check digits
                             "RF18 5390 0754 7035",   // a digit changed
                             "RF18 5390 0754 0734",   // two digits swapped
                             "RF18", "RF1", "", "18539007547034", "XY18539007547034",
                             "RF1853900754703-4",      // a character beyond letters and digits
                             "RF18 5390 0754 7034 Rechnung",
                             "RF180000000000539007547034"}) {  // the check fits, but 22 characters follow it
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseCreditorReference(QString::fromUtf8(text)));
    }
    for (const QString& body : QStringList{QString(), body21 + u'2', QStringLiteral("12 34"), QStringLiteral("Grün"), QStringLiteral("٣")}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_FALSE(creditorReference(body));
    }
}

TEST(CreditorReference, InvoiceNumbersGoThereAndBack) {
    EXPECT_EQ(invoiceReference(2026123), creditorReference(QStringLiteral("2026123")));
    EXPECT_EQ(invoiceNumberOfReference(QStringLiteral("rf") + invoiceReference(2026123)->mid(2)), 2026123);
    EXPECT_EQ(invoiceNumberOfReference(groupedByFour(*invoiceReference(20131234))), 20131234);
    EXPECT_FALSE(invoiceReference(0));
    EXPECT_FALSE(invoiceReference(-5));
    EXPECT_FALSE(invoiceNumberOfReference(QStringLiteral("RF45G72UUR")));                // letters
    EXPECT_FALSE(invoiceNumberOfReference(*creditorReference(QStringLiteral("0002026123"))));  // not how we write it
    EXPECT_FALSE(invoiceNumberOfReference(*creditorReference(QStringLiteral("99999999999999999999"))));  // beyond a number
}

// Remittance texts as banks send them back (references computed by python-stdnum: RF60 2026 001,
// RF33 2026 002; RF18 5390 0754 7034 the standard's own).
TEST(CreditorReference, InvoiceNumbersAreFoundInARemittanceText) {
    const struct {
        const char* text;
        QList<qint64> expected;
    } cases[] = {
        {"RF602026001", {2026001}},
        {"Jahresrechnung RF60 2026 001 Anna Grün", {2026001}},
        {"rf60 2026 001", {2026001}},
        {"SVWZ+RF602026001 EREF+NOTPROVIDED", {2026001}},
        {"RF60 2026 001 2026", {2026001}},                         // the year typed after it is no group of it
        {"RF602026001, RF33 2026 002 und RF602026001", {2026001, 2026002}},
        {"RF18 5390 0754 7034", {539007547034}},                  // a reference of digits: the caller checks the invoice
        {"RF61 2026 001", {}},                                    // check digits that do not fit
        {"RF6020260012", {}},                                     // a digit more
        {"RF60 20260 01", {}},                                    // groups of another shape
        {"RF45 G72U UR", {}},                                     // letters: not one of ours
        {"Verfahren 2026001", {}},
        {"RF602026001X", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(invoiceNumbersInText(QString::fromUtf8(c.text)), c.expected);
    }
}

// stdnum's verdict and check digits on the references of invoice numbers as the run makes them:
// the year's digits followed by those of the person number.
TEST(CreditorReference, AgreesWithStdnumOnTheReferencesOfInvoiceNumbers) {
    QStringList refs;
    for (int year : {1990, 2001, 2026, 2099})
        for (qint64 pnr : {1, 7, 57, 99, 100, 1234, 98765, 999999}) {
            const qint64 number = QString::number(year).append(QString::number(pnr)).toLongLong();
            refs << invoiceReference(number).value_or(QStringLiteral("-"));
        }
    QProcess python;
    const char* script = "import sys, json\n"
                         "from stdnum import iso11649\n"
                         "from stdnum.iso7064 import mod_97_10\n"
                         "out = []\n"
                         "for r in sys.argv[1:]:\n"
                         "    body = r[4:]\n"
                         "    out.append([iso11649.is_valid(r), 'RF' + mod_97_10.calc_check_digits(body + 'RF') + body])\n"
                         "print(json.dumps(out))\n";
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + refs);
    ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
        << "python3-stdnum is needed (scripts/setup installs it): " << python.readAllStandardError().toStdString();
    const QJsonArray verdicts = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(verdicts.size(), refs.size());
    for (int i = 0; i < refs.size(); ++i) {
        SCOPED_TRACE(refs[i].toStdString());
        EXPECT_TRUE(verdicts[i].toArray()[0].toBool());
        EXPECT_EQ(verdicts[i].toArray()[1].toString(), refs[i]);
    }
}

}  // namespace
