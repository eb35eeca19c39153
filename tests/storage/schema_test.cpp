// The catalogue, the schema made from it, and the completeness check.
#include "fresh_schema.h"
#include "storage/row_writer.h"
#include "storage/schema.h"
#include "storage/schema_comparison.h"
#include "storage/schema_growth.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

// Names are compared upper-cased, so two tables that differ only in case count as defined twice;
// every key field and index field must be found by field() on its own table, which yields nullptr
// for an unknown name.
TEST(Catalogue, TablesAreUniqueAndKeysNameTheirFields) {
    QSet<QString> names;
    for (const TableDef& t : catalogue()) {
        EXPECT_FALSE(names.contains(t.name.toUpper())) << t.name.toStdString() << " defined twice";
        names.insert(t.name.toUpper());
        for (const QString& k : t.primaryKey) EXPECT_NE(t.field(k), nullptr) << t.name.toStdString();
        for (const IndexDef& ix : t.indexes)
            for (const QString& f : ix.fields)
                EXPECT_NE(t.field(f), nullptr) << t.name.toStdString() << "." << ix.name.toStdString();
    }
    // A sample of every area, so a file that silently returns nothing is noticed.
    for (const char* t : {"PERSON", "GARTEN", "MANDAT", "PROGRAMMSTATUS", "JAHRESRECHNUNG", "RECHNUNGSPOSTEN",
                          "WASSERZAEHLER", "WABRECHNUNG", "KONTO", "BUCHUNG", "KONTENRAHMEN", "SUMSALDLISTE",
                          "PAYMENT", "SEPADATEI"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(t))) << t;
}

// A second connection holds BEGIN EXCLUSIVE on the same file; checkCompleteness must throw a busy
// StorageError carrying only the kDatabaseBusy text instead of returning problems, and after the
// rollback the same check finds nothing.
TEST(Schema, ALockHeldByAnotherProgramIsNoDamage) {
    test::TempStartDir dir{QString()};
    const QString file = dir.path("plvx.db");
    auto db = Database::open(file, Database::Mode::CreateNew);
    createSchema(*db);
    auto other = Database::open(file);
    other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        const QStringList problems = checkCompleteness(*db);
        // Returning at all, even with an empty list, counts as a failure here.
        ADD_FAILURE() << "reported as: " << problems.join(u'\n').toStdString();
    } catch (const StorageError& e) {
        EXPECT_TRUE(e.busy());
        EXPECT_EQ(e.messages(), QStringList{QString::fromUtf8(kDatabaseBusy)});
    }
    other->rollback();
    EXPECT_EQ(checkCompleteness(*db), QStringList());
}

TEST(Schema, NewDatabaseIsComplete) {
    auto db = freshSchema();
    EXPECT_EQ(checkCompleteness(*db), QStringList());
}

// A dropped table, index and column are each named in their own message; the index is named by its
// short name iName and its table, not by the stored name PERSON_iName.
TEST(Schema, MissingTableColumnAndIndexAreNamed) {
    auto db = freshSchema();
    db->exec(QStringLiteral("DROP TABLE KIND"));
    db->exec(QStringLiteral("DROP INDEX PERSON_iName"));
    // SQLite cannot drop a column that an index uses; rebuild GARTEN without "Text".
    db->exec(QStringLiteral("ALTER TABLE GARTEN DROP COLUMN Text"));
    const QStringList problems = checkCompleteness(*db);
    EXPECT_TRUE(problems.contains(QStringLiteral("Tabelle KIND fehlt."))) << problems.join(u'|').toStdString();
    EXPECT_TRUE(problems.contains(QStringLiteral("Index iName der Tabelle PERSON fehlt.")));
    EXPECT_TRUE(problems.contains(QStringLiteral("Feld GARTEN.Text fehlt.")));
}

// Builds a complete database in a file and cuts the file to half its size; whether opening throws
// or the check reports, some message must say damaged ("beschädigt") or missing ("fehlt").
TEST(Schema, TruncatedFileIsReportedAsDamaged) {
    test::TempStartDir dir;
    const QString file = dir.path(QStringLiteral("plvx.db"));
    {
        auto db = Database::open(file, Database::Mode::CreateNew);
        createSchema(*db);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // Guards that the schema made a file of some size, so halving it cuts off a real part.
    ASSERT_GT(size, 20000);
    ASSERT_TRUE(f.resize(size / 2));
    f.close();
    QStringList problems;
    try {
        auto db = Database::open(file);
        problems = checkCompleteness(*db);
    } catch (const StorageError& e) {
        // An exception from opening or checking counts as a reported problem, as a returned list
        // would.
        problems << QString::fromStdString(e.what());
    }
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.join(u' ').contains(QStringLiteral("beschädigt")) ||
                problems.join(u' ').contains(QStringLiteral("fehlt")))
        << problems.join(u'|').toStdString();
}

// Without CreateNew, opening a missing path throws and leaves no file behind.
TEST(Schema, OpeningNeverCreatesAMissingFile) {
    test::TempStartDir dir;
    const QString file = dir.path(QStringLiteral("nichts.db"));
    EXPECT_THROW(Database::open(file), StorageError);
    EXPECT_FALSE(QFile::exists(file));
}

// Bezeichnung is cut from 60 to 50 characters and, through RowInserter, Name from 45 to 40; money
// is stored as an integer of ten-thousandths, so fromUnits(1234567) reads back 1234567, that is
// 123,4567 €.
TEST(RowWriter, TextsAreCutToTheirWidthAndMoneyIsKeptInTenThousandths) {
    auto db = freshSchema();
    const QString sixty = QString(60, u'x');
    insertRow(*db, QStringLiteral("JAHRESRECHNUNG"),
              {{"Rechnungsnr", 20261}, {"PNr", 1}, {"Rechnungsdatum", QStringLiteral("01.03.2026")},
               {"Rechnungsjahr", QStringLiteral("2026")}, {"Rechnungsbetrag", mv(Money::fromUnits(1234567))},
               {"Sollstellung", false}, {"Restbetrag", mv(Money::fromCents(-5))}, {"Gedruckt", false},
               {"Bezeichnung", sixty}});
    const auto row = db->selectOne(QStringLiteral("SELECT Bezeichnung, Rechnungsbetrag, Restbetrag, Wasser "
                                                  "FROM JAHRESRECHNUNG"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("Bezeichnung"), QString(50, u'x'));
    EXPECT_EQ(row->value("Rechnungsbetrag").toLongLong(), 1234567);  // 123,4567 €
    // Minus five cents round-trips through the money column unchanged.
    EXPECT_EQ(row->money("Restbetrag"), Money::fromCents(-5));
    EXPECT_FALSE(row->boolean("Wasser"));  // a boolean nobody set reads FALSE

    // The inserter is bound to PERSON with the columns PNr and Name; insert takes values in that
    // order.
    RowInserter bulk(*db, QStringLiteral("PERSON"), {"PNr", "Name"});
    bulk.insert({7, QString(45, u'ä')});
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Name FROM PERSON WHERE PNr = 7")).toString(), QString(40, u'ä'));
}

// A floating value for the money field Saldo, a misspelt field and an unknown table are all
// refused with std::logic_error, not with StorageError.
TEST(RowWriter, WrongTypesAndUnknownFieldsAreProgrammingFaults) {
    auto db = freshSchema();
    EXPECT_THROW(insertRow(*db, QStringLiteral("KONTO"), {{"Saldo", 12.5}}), std::logic_error);
    EXPECT_THROW(insertRow(*db, QStringLiteral("KONTO"), {{"Salldo", 1}}), std::logic_error);
    EXPECT_THROW(insertRow(*db, QStringLiteral("NIRGENDS"), {{"A", 1}}), std::logic_error);
}

// KONTO refuses a second account 1200 in 2026 though the same number in another year is taken, and
// refuses IKNr 2 again even with another year and number; MANDAT allows one row per person and
// year.
TEST(RowWriter, StatedUniquenessIsEnforced) {
    auto db = freshSchema();
    auto konto = [&](int iknr, int jahr, int knr) {
        insertRow(*db, QStringLiteral("KONTO"),
                  {{"IKNr", iknr}, {"KNr", knr}, {"Jahr", jahr}, {"Bezeichnung", QStringLiteral("Bank")},
                   {"Steuerschluessel", QStringLiteral("0")}, {"Abgeschlossen", false}, {"Saldo", mv(Money())}});
    };
    konto(1, 2026, 1200);
    konto(2, 2027, 1200);
    EXPECT_THROW(konto(3, 2026, 1200), StorageError);
    EXPECT_THROW(konto(2, 2028, 1000), StorageError);  // the internal number is the key

    auto mandat = [&](int pnr, const char* jahr) {
        insertRow(*db, QStringLiteral("MANDAT"), {{"PNr", pnr}, {"Jahr", QString::fromLatin1(jahr)}});
    };
    mandat(1, "2026");
    mandat(1, "2027");
    EXPECT_THROW(mandat(1, "2026"), StorageError);
}

// With COLLATE DE, ostermann sorts before Otto and Özdemir after it, so case is ignored and Ö
// sorts as O; Mueller before Müller and Meier before Meißner follow from ü as u and ß after e.
TEST(GermanOrder, UmlautsSortWithTheirBaseLetterAndCaseIsIgnored) {
    auto db = freshSchema();
    int pnr = 0;
    for (const char* name : {"Zander", "Özdemir", "Otto", "ostermann", "Meißner", "meier", "Meier", "Müller", "Mueller"})
        insertRow(*db, QStringLiteral("PERSON"), {{"PNr", ++pnr}, {"Name", QString::fromUtf8(name)}});
    QStringList order;
    for (const Row& r : db->select(QStringLiteral("SELECT Name FROM PERSON ORDER BY Name COLLATE DE")))
        order << r.text("Name");
    // Names equal apart from case come with the capital first: Meier, inserted after meier, is
    // expected before it.
    EXPECT_EQ(order, (QStringList{"Meier", "meier", "Meißner", "Mueller", "Müller", "ostermann", "Otto", "Özdemir",
                                  "Zander"}));
}

}  // namespace

#include "storage/run_protocol.h"

namespace {

// clear removes the line written before it; lines come back in the order appended, and a
// 120-character line is stored cut to 100.
TEST(RunProtocolTest, ClearedAtTheStartOfARunAndReadInOrder) {
    auto db = Database::open(QStringLiteral(":memory:"), Database::Mode::CreateNew);
    createSchema(*db);
    RunProtocol p(*db);
    p.append(QStringLiteral("alt"));
    p.clear();
    p.append(QStringLiteral("Zähler 12 ohne Ablesung"));
    p.append(QString(120, u'x'));
    EXPECT_EQ(p.lines(), (QStringList{"Zähler 12 ohne Ablesung", QString(100, u'x')}));
}

// A run's whole protocol goes in many rows per statement: the rows must be those that one insert
// per line makes, byte for byte and numbered in the same order, across full statements and the rest.
TEST(RunProtocolTest, ManyLinesAtOnceStoreWhatOneInsertPerLineStores) {
    QStringList lines;
    for (int i = 0; i < 300; ++i) lines << QStringLiteral("Zeile %1 für Müller").arg(i);
    lines[7] = QString(99, u'x') + QStringLiteral("😀");  // the pair across the cut at 100
    lines[130] = QString(150, u'ß');
    lines[200] = QString();
    // Each call builds its own in-memory database and writes a line "vorher" first, so numbering
    // continues after an existing row; it returns Nr with the hex of Text, which compares bytes,
    // not just shown text.
    auto rows = [](bool atOnce, const QStringList& texts) {
        auto db = Database::open(QStringLiteral(":memory:"), Database::Mode::CreateNew);
        createSchema(*db);
        RunProtocol(*db).append(QStringLiteral("vorher"));
        if (atOnce) {
            RunProtocol(*db).append(texts);
        } else {
            RowInserter one(*db, QStringLiteral("PROTOKOLL"), {"Text"});
            for (const QString& t : texts) one.insert({t});
        }
        QStringList out;
        for (const Row& r : db->select(QStringLiteral("SELECT Nr, hex(Text) AS h FROM PROTOKOLL ORDER BY Nr")))
            out << r.text("Nr") + u' ' + r.text("h");
        return out;
    };
    // Zero lines must add nothing beside "vorher", hence the expected count n + 1 for every n.
    for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(128), qsizetype(300)}) {
        const QStringList part = lines.mid(0, n);
        const QStringList atOnce = rows(true, part);
        EXPECT_EQ(atOnce.size(), n + 1);
        EXPECT_EQ(atOnce, rows(false, part)) << n;
    }
}

}  // namespace

namespace {

// A current schema stamped as generation 1 with three indexes and the table KIND dropped:
// migrateSchema sets the current generation and restores the indexes but not the table, so only
// KIND is reported.
TEST(SchemaMigration, AnOlderGenerationGetsTheNewIndexesAndDamageStaysVisible) {
    auto db = Database::open(QStringLiteral(":memory:"), Database::Mode::CreateNew);
    createSchema(*db);
    // A database of the first generation: without the indexes added since.
    db->exec(QStringLiteral("DROP INDEX MANDAT_iMandatID"));
    db->exec(QStringLiteral("DROP INDEX PARTNERSCHAFT_PNr2"));
    db->exec(QStringLiteral("DROP INDEX GARTEN_iGBez"));
    db->exec(QStringLiteral("PRAGMA user_version = 1"));
    db->exec(QStringLiteral("DROP TABLE KIND"));
    migrateSchema(*db);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaVersion);
    EXPECT_EQ(checkCompleteness(*db), QStringList{"Tabelle KIND fehlt."});

    // In a current database a missing index is damage, not something to mend quietly.
    db->exec(QStringLiteral("DROP INDEX GARTEN_iGBez"));
    migrateSchema(*db);
    EXPECT_EQ(checkCompleteness(*db), (QStringList{"Index iGBez der Tabelle GARTEN fehlt.", "Tabelle KIND fehlt."}));
}

// Stamped as generation 2, ISO dates in MandatDatum become dd.MM.yyyy while German dates, NULL and
// empty text stay as they are; afterwards insertRow stores a QDate and an ISO string in the same
// German form.
TEST(SchemaMigration, MandateDatesOfTheSecondGenerationBecomeGermanDates) {
    auto db = freshSchema();
    db->exec(QStringLiteral("PRAGMA user_version = 2"));
    // Rows as the second generation wrote them, beside values that must stay as they are.
    const std::pair<int, QVariant> stored[] = {
        {1, QStringLiteral("2024-02-29")}, {2, QStringLiteral("1999-12-31")}, {3, QStringLiteral("15.06.2020")},
        {4, QVariant()},                   {5, QString()}};
    for (const auto& [pnr, date] : stored)
        db->exec(QStringLiteral("INSERT INTO MANDAT (PNr, Jahr, MandatDatum) VALUES (?, '2026', ?)"), {pnr, date});
    migrateSchema(*db);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaVersion);
    QStringList dates;
    for (const Row& r : db->select(QStringLiteral("SELECT MandatDatum FROM MANDAT ORDER BY PNr")))
        dates << (r.isNull("MandatDatum") ? QStringLiteral("NULL") : r.text("MandatDatum"));
    EXPECT_EQ(dates, (QStringList{"29.02.2024", "31.12.1999", "15.06.2020", "NULL", ""}));

    // New rows are written in the same form, whatever form the caller hands over.
    insertRow(*db, QStringLiteral("MANDAT"), {{"PNr", 6}, {"Jahr", "2026"}, {"MandatDatum", QDate(2026, 3, 1)}});
    insertRow(*db, QStringLiteral("MANDAT"), {{"PNr", 7}, {"Jahr", "2026"}, {"MandatDatum", "2026-03-02"}});
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(MandatDatum, ' ') FROM MANDAT WHERE PNr >= 6")).toString(),
              QStringLiteral("01.03.2026 02.03.2026"));
}

// Each case starts from a fresh schema, applies its SQL, runs migrateSchema and expects
// schemaDifferences to return as many entries as listed, each beginning with the listed text; an
// empty list means the changed schema still passes.
TEST(SchemaComparison, OnlyTheSchemaThisProgramBuildsPasses) {
    const struct {
        const char* name;
        QStringList change;
        QStringList differences;  // the start of each
    } cases[] = {
        {"as created", {}, {}},
        {"an older generation brought up to this one",
         {"DROP INDEX MANDAT_iMandatID", "DROP INDEX GARTEN_iGBez", "PRAGMA user_version = 1"}, {}},
        {"a column a newer generation added stands last",
         {"ALTER TABLE PERSON DROP COLUMN Bemerkung", "ALTER TABLE PERSON ADD COLUMN \"Bemerkung\" TEXT"}, {}},
        {"the same in other letters and spacing",
         {"DROP INDEX GARTEN_iGBez", "create  index garten_igbez on garten(\n gbez )"}, {}},
        {"an extra index", {"CREATE INDEX weiterer ON PERSON (Ort)"},
         {"Index weiterer der Tabelle PERSON ist zusätzlich vorhanden."}},
        {"an index made unique", {"DROP INDEX GARTEN_iGBez", "CREATE UNIQUE INDEX GARTEN_iGBez ON GARTEN (GBez)"},
         {"Index GARTEN_iGBez der Tabelle GARTEN ist anders angelegt: CREATE UNIQUE INDEX GARTEN_iGBez ON GARTEN (GBez)"}},
        {"an index missing", {"DROP INDEX GARTEN_iGBez"}, {"Index GARTEN_iGBez der Tabelle GARTEN fehlt."}},
        {"an extra column", {"ALTER TABLE PERSON ADD COLUMN Spitzname TEXT"},
         {"Feld PERSON.Spitzname ist zusätzlich vorhanden."}},
        {"a column with a default",
         {"PRAGMA writable_schema = ON",
          "UPDATE sqlite_master SET sql = replace(sql, '\"Ort\" TEXT', '\"Ort\" TEXT DEFAULT ''Berlin''') "
          "WHERE name = 'PERSON'"},
         {"Feld PERSON.Ort ist anders festgelegt: \"Ort\" TEXT DEFAULT 'Berlin' statt \"Ort\" TEXT"}},
        {"a constraint of the table",
         {"PRAGMA writable_schema = ON",
          "UPDATE sqlite_master SET sql = replace(sql, 'PRIMARY KEY (', 'UNIQUE (\"Ort\"), PRIMARY KEY (') "
          "WHERE name = 'PERSON'"},
         {"Tabelle PERSON hat eine zusätzliche Bedingung: UNIQUE (\"Ort\")"}},
        {"another kind of table",
         {"PRAGMA writable_schema = ON", "UPDATE sqlite_master SET sql = sql || ' WITHOUT ROWID' WHERE name = 'PERSON'"},
         {"Tabelle PERSON ist anders angelegt: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = freshSchema();
        // Cases with writable_schema rewrite the stored CREATE text directly, to make differences
        // that ALTER TABLE cannot.
        for (const QString& sql : c.change) db->exec(sql);
        migrateSchema(*db);
        const QStringList found = schemaDifferences(*db);
        // Stops the case on a wrong count, because the loop below pairs found and expected entries
        // by position.
        ASSERT_EQ(found.size(), c.differences.size()) << found.join(u'|').toStdString();
        for (qsizetype i = 0; i < found.size(); ++i) EXPECT_TRUE(found[i].startsWith(c.differences[i])) << found[i].toStdString();
    }
}

}  // namespace
