// A record's field binding: each conversion through a real table and back, the chosen fields,
// and names the catalogue does not know.
#include "fresh_schema.h"
#include "storage/record_binding.h"

#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

// One member of each kind the binding converts by type, kept in GARTEN's fields.
struct Sample {
    QString number;
    int colony = 0;
    qint64 big = 0;
    double area = 0;
    bool tenant = false;
    Money lump;
    QString note;  // kept with an explicit reader and writer: "-" stands for NULL
};

const RecordBinding<Sample>& sampleBinding() {
    static const RecordBinding<Sample> b(QStringLiteral("GARTEN"), {
        field("GNr", &Sample::number),
        field("Kolonie", &Sample::colony),
        field("Pachtpreis", &Sample::big),
        field("Flaeche", &Sample::area),
        field("Paechter", &Sample::tenant),
        field("Wohnpauschal", &Sample::lump),
        field<Sample>(
            "Text", [](Sample& s, const QVariant& v) { s.note = v.isNull() ? QStringLiteral("-") : v.toString(); },
            [](const Sample& s) { return s.note == u"-" ? QVariant() : QVariant(s.note); }),
    });
    return b;
}

Sample readBack(Database& db, const QString& gnr) {
    return sampleBinding().read(*db.selectOne(QStringLiteral("SELECT * FROM GARTEN WHERE GNr = ?"), {gnr}));
}

TEST(RecordBinding, EveryConversionSurvivesTheTable) {
    auto db = freshSchema();
    // Beyond int, a fraction of a cent, a negative amount, an area with decimals, NULL by the
    // explicit writer.
    const Sample a{QStringLiteral("A-1"), 32767, 5'000'000'001LL, 412.75, true, Money::fromUnits(-123'456'789'012LL),
                   QStringLiteral("-")};
    const Sample b{QStringLiteral("Ä 2"), -3, 0, 0.0001, false, Money::fromUnits(5), QStringLiteral("Laube, Süd")};
    for (const Sample& s : {a, b}) insertRow(*db, QStringLiteral("GARTEN"), sampleBinding().values(s));
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT Text IS NULL FROM GARTEN WHERE GNr = 'A-1'")).toBool());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Wohnpauschal FROM GARTEN WHERE GNr = 'A-1'")).toLongLong(),
              -123'456'789'012LL);

    for (const Sample& s : {a, b}) {
        const Sample r = readBack(*db, s.number);
        EXPECT_EQ(r.number, s.number);
        EXPECT_EQ(r.colony, s.colony);
        EXPECT_EQ(r.big, s.big);
        EXPECT_DOUBLE_EQ(r.area, s.area);
        EXPECT_EQ(r.tenant, s.tenant);
        EXPECT_EQ(r.lump, s.lump);
        EXPECT_EQ(r.note, s.note);
    }
}

TEST(RecordBinding, NullReadsAsTheTypesZeroAndAMissingColumnIsRefused) {
    auto db = freshSchema();
    db->exec(QStringLiteral("INSERT INTO GARTEN (GNr) VALUES ('N')"));
    const Sample r = readBack(*db, QStringLiteral("N"));
    EXPECT_EQ(r.colony, 0);
    EXPECT_EQ(r.big, 0);
    EXPECT_EQ(r.area, 0);
    EXPECT_FALSE(r.tenant);
    EXPECT_TRUE(r.lump.isZero());
    EXPECT_TRUE(r.note == u"-");
    // A query that forgot a bound field must not leave it quietly at its default.
    const auto partial = db->selectOne(QStringLiteral("SELECT GNr, Kolonie FROM GARTEN"));
    EXPECT_THROW(sampleBinding().read(*partial), std::logic_error);
}

TEST(RecordBinding, ChosenFieldsInTheirOrderAndColumnsOnlyTheQueryHas) {
    Sample s;
    s.colony = 7;
    s.lump = Money::fromCents(250);
    const Values v = sampleBinding().values(s, {QStringLiteral("Wohnpauschal"), QStringLiteral("Kolonie")});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].first, u"Wohnpauschal");
    EXPECT_EQ(v[0].second.value<Money>(), Money::fromCents(250));
    EXPECT_EQ(v[1].first, u"Kolonie");
    EXPECT_EQ(v[1].second.toInt(), 7);
    EXPECT_THROW(sampleBinding().values(s, {QStringLiteral("GBez")}), std::logic_error);

    // A field the query renames is read under its alias and written under its own name; a
    // column of a joined table is read and never written.
    auto db = freshSchema();
    db->exec(QStringLiteral("INSERT INTO GARTEN (GNr, GBez, Kolonie) VALUES ('1', 'Eck', 4)"));
    db->exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (4, 'Am Teich')"));
    const RecordBinding<Sample> joined(QStringLiteral("GARTEN"),
                                       {field("GBez", &Sample::number).readFrom(QStringLiteral("Shown")),
                                        queryColumn("KText", &Sample::note)});
    const Sample r = joined.read(*db->selectOne(
        QStringLiteral("SELECT g.GBez AS Shown, k.Text AS KText FROM GARTEN g JOIN KOLONIE k ON k.KolonieNr = g.Kolonie")));
    EXPECT_EQ(r.number, u"Eck");
    EXPECT_EQ(r.note, u"Am Teich");
    const Values written = joined.values(r);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, u"GBez");
    EXPECT_EQ(joined.names(), QStringList{QStringLiteral("GBez")});
    EXPECT_THROW(joined.values(r, {QStringLiteral("KText")}), std::logic_error);
}

TEST(RecordBinding, AFieldTheCatalogueLacksIsRefused) {
    using Make = std::function<void()>;
    const std::pair<const char*, Make> cases[] = {
        {"misspelt", [] { RecordBinding<Sample>(QStringLiteral("GARTEN"), {field("Flaeche_", &Sample::area)}); }},
        {"unknown table", [] { RecordBinding<Sample>(QStringLiteral("GARTEN_"), {field("GNr", &Sample::number)}); }},
        // Kept in two tables: the field must be in each.
        {"one of two tables",
         [] {
             RecordBinding<Sample>(QStringList{QStringLiteral("WASSERZAEHLER"), QStringLiteral("GARTEN")},
                                   {field("ZNr", &Sample::number)});
         }},
    };
    for (const auto& [what, make] : cases) EXPECT_THROW(make(), std::logic_error) << what;
    EXPECT_NO_THROW(RecordBinding<Sample>(QStringList{QStringLiteral("WASSERZAEHLER"), QStringLiteral("STROMZAEHLER")},
                                          {field("ZNr", &Sample::number)}));
}

}  // namespace
