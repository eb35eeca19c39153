// The association record: the checks of its fields, saving it whole or not at all, and the
// question when the dialog is closed with unsaved changes.
#include "garden_fixture.h"

#include "masterdata/association_record.h"

using namespace plvx;
using namespace plvx::masterdata;
using Shown = ScriptedInteraction::Shown;

namespace {

using VereinTest = test::GardenTest;

// Valid by python3-stdnum (iban.is_valid; ISO 7064 mod 97-10 for the creditor identifier).
const QString kIban = QStringLiteral("DE89370400440532013000");
const QString kCreditor = QStringLiteral("DE98ZZZ09999999999");

TEST_F(VereinTest, SavesNormalisedBankDataAndEveryField) {
    AssociationRecord r = loadAssociationRecord(db);
    r.Name = QStringLiteral("Kleingärtnerverein Sonnenschein e.V.");
    r.Kurzname = QStringLiteral("KGV Sonnenschein");
    r.Strasse = QStringLiteral("Gartenweg 1");
    r.PLZ = QStringLiteral("04109");
    r.Ort = QStringLiteral("Leipzig");
    r.Bankname = QStringLiteral("Sparkasse Leipzig");
    r.IBAN = kIban.toLower();
    r.BIC = QStringLiteral("welsde8l");
    r.GlaeubigerID = QStringLiteral("de98 zzz0 9999 9999 99");
    r.Absender = QStringLiteral("KGV Sonnenschein · Gartenweg 1 · 04109 Leipzig");
    r.Jahresrechnungskopf = true;
    ASSERT_TRUE(saveAssociationRecord(app, r));
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(r.IBAN, kIban);
    EXPECT_EQ(r.BIC, QStringLiteral("WELSDE8L"));
    EXPECT_EQ(r.GlaeubigerID, kCreditor);
    assoc.reopen();
    EXPECT_EQ(loadAssociationRecord(assoc.db()), r);
    // The billing texts of the same row stay as the initialisation wrote them.
    EXPECT_EQ(assoc.db().scalar("SELECT TextGemArbeit FROM VEREIN").toString(), QStringLiteral("Gemeinschaftsarbeit"));
    EXPECT_EQ(assoc.db().scalar("SELECT COUNT(*) FROM VEREIN").toInt(), 1);
}

TEST_F(VereinTest, ARefusedFieldShowsItsMessageAndNothingIsWritten) {
    struct Case {
        const char* field;
        QString value;
        const char* message;
    };
    for (const Case& c : {
             Case{"IBAN", "DE89370400440532013001", "Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen."},
             Case{"IBAN", "DE89 3704 0044 0532 0130 00", "Die IBAN darf ab der dritten Stelle nur Zahlen enthalten."},
             Case{"BIC", "WELSDE8", "BIC muss entweder acht oder elf Stellen lang sein."},
             Case{"GlaeubigerID", "DE98ZZZ0999999999", "Gläubiger-ID muss 18-stellig sein."},
             Case{"PLZ", "0410", "Die PLZ besteht aus fünf Ziffern."},
             Case{"PLZ", "0410a", "Die PLZ besteht aus fünf Ziffern."},
             Case{"Bankname", QString(28, u'x'), "Im Feld \"Bankname\" sind höchstens 27 Zeichen möglich."},
             Case{"Kurzname", QString(28, u'x'), "Im Feld \"Vereinsname\" (Kurzname) sind höchstens 27 Zeichen möglich."},
         }) {
        ui.clearRecord();
        AssociationRecord r = loadAssociationRecord(db);
        r.Ort = QStringLiteral("Leipzig");
        setAssociationField(r, QString::fromLatin1(c.field), c.value);
        EXPECT_FALSE(saveAssociationRecord(app, r)) << c.field;
        EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", QString::fromUtf8(c.message)}})) << c.field;
        EXPECT_EQ(loadAssociationRecord(db).Ort, QString()) << c.field;
    }
}

TEST_F(VereinTest, EmptyBankFieldsPassAndOnlyChangedFieldsAreChecked) {
    // Older data that today's checks refuse does not block a change elsewhere.
    db.exec("UPDATE VEREIN SET IBAN = 'DE00123', PLZ = '1234'");
    AssociationRecord r = loadAssociationRecord(db);
    r.Ort = QStringLiteral("Halle");
    ASSERT_TRUE(saveAssociationRecord(app, r));
    r.IBAN.clear();
    ASSERT_TRUE(saveAssociationRecord(app, r));
    EXPECT_EQ(loadAssociationRecord(db).IBAN, QString());
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(VereinTest, ClosingWithUnsavedChangesAsksWhetherToSaveThem) {
    AssociationRecord r = loadAssociationRecord(db);
    EXPECT_TRUE(closeAssociationRecord(app, r));  // nothing changed: no question
    EXPECT_TRUE(ui.shown().empty());

    const std::vector<Shown> question{{"confirmYesNo", "Wollen Sie die Änderungen speichern?"}};
    r.Ort = QStringLiteral("Halle");
    ui.answerYesNo(false);
    EXPECT_TRUE(closeAssociationRecord(app, r));
    EXPECT_EQ(ui.shown(), question);
    EXPECT_EQ(loadAssociationRecord(db).Ort, QString());

    ui.clearRecord();
    ui.answerYesNo(true);
    EXPECT_TRUE(closeAssociationRecord(app, r));
    EXPECT_EQ(ui.shown(), question);
    EXPECT_EQ(loadAssociationRecord(db).Ort, QStringLiteral("Halle"));

    // Yes with a field the checks refuse keeps the dialog open and writes nothing.
    ui.clearRecord();
    r.Ort = QStringLiteral("Leipzig");
    r.BIC = QStringLiteral("123");
    ui.answerYesNo(true);
    EXPECT_FALSE(closeAssociationRecord(app, r));
    EXPECT_EQ(loadAssociationRecord(db).Ort, QStringLiteral("Halle"));
}

// The sender line follows a new address where it repeats the old one; a line the user edited,
// or one that does not hold the old part exactly once, stays as it is.
TEST_F(VereinTest, TheSenderLineFollowsANewAddress) {
    AssociationRecord stored;
    stored.Strasse = QStringLiteral("Gartenweg 1");
    stored.PLZ = QStringLiteral("04109");
    stored.Ort = QStringLiteral("Leipzig");
    const struct {
        const char* sender;
        const char* strasse;
        const char* plz;
        const char* ort;
        const char* typedSender;  // null: the sender line left as it was
        const char* expected;
    } cases[] = {
        {"KGV · Gartenweg 1 · 04109 Leipzig", "Am Bach 2", "04177", "Leipzig", nullptr, "KGV · Am Bach 2 · 04177 Leipzig"},
        {"KGV · Gartenweg 1 · 04109 Leipzig", "Am Bach 2", "04109", "Halle", nullptr, "KGV · Am Bach 2 · 04109 Halle"},
        {"KGV · Gartenweg 1 · 04109 Leipzig", "Am Bach 2", "04109", "Leipzig", "KGV Sonnenschein", "KGV Sonnenschein"},
        {"KGV Sonnenschein", "Am Bach 2", "04109", "Halle", nullptr, "KGV Sonnenschein"},
        {"Leipziger KGV · Gartenweg 1 · 04109 Leipzig", "Gartenweg 1", "04109", "Halle", nullptr,
         "Leipziger KGV · Gartenweg 1 · 04109 Leipzig"},
        {"", "Am Bach 2", "04109", "Halle", nullptr, ""},
    };
    for (const auto& c : cases) {
        stored.Absender = QString::fromUtf8(c.sender);
        AssociationRecord edited = stored;
        edited.Strasse = QString::fromUtf8(c.strasse);
        edited.PLZ = QString::fromUtf8(c.plz);
        edited.Ort = QString::fromUtf8(c.ort);
        if (c.typedSender) edited.Absender = QString::fromUtf8(c.typedSender);
        EXPECT_EQ(senderFollowingAddress(stored, edited), QString::fromUtf8(c.expected)) << c.sender << " / " << c.ort;
    }

    // Saved so, the line that goes on the invoices is the new one.
    db.exec("UPDATE VEREIN SET Strasse = 'Gartenweg 1', PLZ = '04109', Ort = 'Leipzig', "
            "Absender = 'KGV · Gartenweg 1 · 04109 Leipzig'");
    AssociationRecord r = loadAssociationRecord(db);
    r.Strasse = QStringLiteral("Am Bach 2");
    ASSERT_TRUE(saveAssociationRecord(app, r));
    EXPECT_EQ(r.Absender, QStringLiteral("KGV · Am Bach 2 · 04109 Leipzig"));
    EXPECT_EQ(db.scalar("SELECT Absender FROM VEREIN").toString(), QStringLiteral("KGV · Am Bach 2 · 04109 Leipzig"));
}

}  // namespace
