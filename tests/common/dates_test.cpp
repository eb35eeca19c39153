#include "common/clock.h"
#include "common/dates.h"
#include "common/scripted_interaction.h"
#include "support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

struct DateCase {
    const char* input;
    bool ok;
    const char* output;
    const char* errorText;  // nullptr: no message
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class DateCheck : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateCheck, NormalisesOrRefusesWithTheMessage) {
    const DateCase& c = GetParam();
    ScriptedInteraction ui;
    QString text = QString::fromUtf8(c.input);

    EXPECT_EQ(checkDate(text, ui), c.ok);
    EXPECT_EQ(text, QString::fromUtf8(c.output));
    if (c.errorText)
        EXPECT_EQ(ui.shown(), (std::vector<ScriptedInteraction::Shown>{{"error", QString::fromUtf8(c.errorText)}}));
    else
        EXPECT_TRUE(ui.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateCheck,
    ::testing::Values(
        DateCase{"", true, "", nullptr},
        // digits without points get them after characters 2 and 4
        DateCase{"311222", true, "31.12.2022", nullptr},
        DateCase{"31122022", true, "31.12.2022", nullptr},
        DateCase{"010190", true, "01.01.1990", nullptr},
        // a refused eight-digit date shows its pointed form
        DateCase{"31022022", false, "31.02.2022", "'31.02.2022'  ist kein gültiges Datum!"},
        // a refused six-digit date: the message shows the two-digit form, the field gets the century
        DateCase{"310222", false, "31.02.2022", "'31.02.22'  ist kein gültiges Datum!"},
        DateCase{"310295", false, "31.02.1995", "'31.02.95'  ist kein gültiges Datum!"},
        // short day and month, two- and four-digit years
        DateCase{"1.2.2022", true, "01.02.2022", nullptr},
        DateCase{"1.2.22", true, "01.02.2022", nullptr},
        DateCase{"31.12.99", true, "31.12.1999", nullptr},
        DateCase{"31.12.22", true, "31.12.2022", nullptr},
        DateCase{"01.01.89", true, "01.01.2089", nullptr},
        DateCase{" 1.2.2022 ", true, "01.02.2022", nullptr},
        // leap years
        DateCase{"29.02.2024", true, "29.02.2024", nullptr},
        DateCase{"29.02.2100", false, "29.02.2100", "'29.02.2100'  ist kein gültiges Datum!"},
        DateCase{"290200", true, "29.02.2000", nullptr},
        // not a date at all; eight characters that are no "dd.mm.yy" are left as typed
        DateCase{"abc", false, "abc", "'abc'  ist kein gültiges Datum!"},
        DateCase{"1.13.202", false, "1.13.202", "'1.13.202'  ist kein gültiges Datum!"},
        DateCase{"3112202", false, "31.12.202", "'31.12.202'  ist kein gültiges Datum!"},
        DateCase{"123456789", false, "123456789", "'123456789'  ist kein gültiges Datum!"},
        DateCase{"32.01.2022", false, "32.01.2022", "'32.01.2022'  ist kein gültiges Datum!"},
        DateCase{"1.1.", false, "1.1.", "'1.1.'  ist kein gültiges Datum!"}));

TEST(DateParts, DayMonthYearOfADateTextAndZeroForNoDate) {
    EXPECT_EQ(dayOfDate("05.11.2021"), 5);
    EXPECT_EQ(monthOfDate("05.11.2021"), 11);
    EXPECT_EQ(yearOfDate("05.11.2021"), 2021);
    EXPECT_EQ(yearOfDate("5.11.95"), 1995);
    EXPECT_EQ(dayOfDate("31.02.2022"), 0);
    EXPECT_EQ(monthOfDate(""), 0);
    EXPECT_EQ(yearOfDate("x"), 0);
}

TEST(DateTimeTexts, ProtocolStampAndBackupStampFromTheClock) {
    const FixedClock clock(QDateTime(QDate(2022, 10, 2), QTime(15, 33, 7)));
    EXPECT_EQ(dateTimeText(clock), "02.10.2022 15:33:07");
    EXPECT_EQ(backupStamp(clock), " 8.0_20221002_1533_");

    // The backup folder for a restore on that day, as one component below the backup directory.
    const QString folder = QDir("/x/Verein/DaSi").filePath(backupStamp(clock) + " - vorm Laden");
    EXPECT_EQ(folder, "/x/Verein/DaSi/ 8.0_20221002_1533_ - vorm Laden");

    const FixedClock morning(QDateTime(QDate(2023, 1, 5), QTime(7, 4, 9)));
    EXPECT_EQ(dateTimeText(morning), "05.01.2023 07:04:09");
    EXPECT_EQ(backupStamp(morning), " 8.0_20230105_0704_");
}

}  // namespace
