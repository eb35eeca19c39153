/*
 * Checks how the next free record number is chosen. number_get_next maps a fixed, case-sensitive
 * set of entity names to their tables and answers the highest number there plus one, or -1 for an
 * unknown name or a table that fails. nextNumber looks a number up by table and field, and throws
 * a busy StorageError while another connection holds the database. The fixture gives each test a
 * fresh in-memory database with the whole schema.
 */
#include "storage/number_allocation.h"
#include "storage/row_writer.h"
#include "storage/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace plvx::storage;

namespace {

class NumberAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::open(QStringLiteral(":memory:"), Database::Mode::CreateNew);
        createSchema(*db);
    }
    // Inserts KIND rows with only KindNr set.
    void kinder(std::initializer_list<int> numbers) {
        for (int n : numbers) insertRow(*db, QStringLiteral("KIND"), {{"KindNr", n}});
    }
    std::unique_ptr<Database> db;
};

TEST_F(NumberAllocation, HighestNumberPlusOne) {
    // An empty table gives 1.
    EXPECT_EQ(number_get_next(*db, QStringLiteral("Kind")), 1);
    kinder({1, 2, 7});
    EXPECT_EQ(number_get_next(*db, QStringLiteral("Kind")), 8);
}

TEST_F(NumberAllocation, DeletingTheHighestRowFreesItsNumberGapsStay) {
    kinder({1, 2, 3, 4, 5, 6, 7, 8});
    db->exec(QStringLiteral("DELETE FROM KIND WHERE KindNr IN (3, 8)"));
    // Deleting 3 and 8 from 1 to 8 leaves 7 as the highest number, so 8 is handed out again while
    // the gap at 3 is not reused.
    EXPECT_EQ(number_get_next(*db, QStringLiteral("Kind")), 8);
}

TEST_F(NumberAllocation, EveryNameReachesItsTable) {
    const std::pair<const char*, const char*> names[] = {
        {"Konto", "KONTO"},         {"Rechnungsposten", "RECHNUNGSPOSTEN"}, {"Umlage", "UMLAGE"},
        {"Versicherung", "VERSICHERUNG"}, {"Auszeichnung", "AUSZEICHNUNG"}, {"Buchung", "BUCHUNG"},
        {"Kind", "KIND"},           {"Kontenblatt", "KONTENBLATT"},         {"Kontenrahmen", "KONTENRAHMEN"},
        {"Sammelzahlung", "SAMMELZAHLUNG"}, {"Sonderfunktion", "SONDERFUNKTION"},
        {"Staffelbeitrag", "STAFFELBEITRAG"}, {"Hauptzaehler", "HAUPTZAEHLER"}};
    // Each name, in its exact casing, reaches an empty table, so each answers 1.
    for (const auto& [name, table] : names) EXPECT_EQ(number_get_next(*db, QString::fromLatin1(name)), 1) << name;
}

TEST_F(NumberAllocation, UnknownNamesAndWrongCaseGiveMinusOne) {
    // The last name carries SQL; the check that KONTO still exists shows the name was refused and
    // never run as a statement.
    for (const char* name : {"Garten", "GARTEN", "konto", "KONTO", "", "Konto; DROP TABLE KONTO"})
        EXPECT_EQ(number_get_next(*db, QString::fromLatin1(name)), -1) << name;
    EXPECT_TRUE(db->tableExists(QStringLiteral("KONTO")));
}

// Another program holding the database is not a failure of the table: the look-up does not
// answer −1 (which every caller reports as a damaged table) but passes the busy error on.
TEST(NumberLookUp, ABusyDatabaseIsReportedAsBusy) {
    plvx::test::TempStartDir dir{QString()};
    const QString file = dir.path("plvx.db");
    auto db = Database::open(file, Database::Mode::CreateNew);
    createSchema(*db);
    auto other = Database::open(file);
    // The second connection's exclusive transaction locks the file, so each look-up below must
    // throw a busy StorageError instead of returning a number.
    other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    for (const auto& [table, field] : {std::pair{"PERSON", "PNr"}, {"WASSERZAEHLER", "IZNr"}, {"KIND", "KindNr"}}) {
        try {
            const int n = nextNumber(*db, QString::fromLatin1(table), QString::fromLatin1(field));
            ADD_FAILURE() << table << " answered " << n;
        } catch (const StorageError& e) {
            EXPECT_TRUE(e.busy()) << table;
        }
    }
    other->rollback();
    // After the rollback the lock is gone, and the empty PERSON table yields 1.
    EXPECT_EQ(nextNumber(*db, QStringLiteral("PERSON"), QStringLiteral("PNr")), 1);
}

TEST_F(NumberAllocation, AStorageFailureGivesMinusOne) {
    db->exec(QStringLiteral("DROP TABLE BUCHUNG"));
    // A dropped table is a storage failure and gives -1, unlike the busy case, which throws.
    EXPECT_EQ(number_get_next(*db, QStringLiteral("Buchung")), -1);
}

}  // namespace
