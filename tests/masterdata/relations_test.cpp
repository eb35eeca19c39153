/*
 * Tests the masterdata functions directly, with the fixture's scripted interaction standing in for
 * the user. Each message the functions show is recorded as a pair of its kind and text, and each
 * OK/Cancel question is answered with the value the test set beforehand. shownAndClear returns and
 * empties that record, so a test that compares it after a step fails on any message it did not
 * expect as well as on a missing one. Covered are the mandate reference and the mandate of a
 * billing year, partner linking and dissolving, children, special functions and awards, and the
 * dialog transaction that cancel or confirm ends.
 */
#include "masterdata/mandate.h"
#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "member_fixture.h"
#include "storage/transaction.h"

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using test::MemberTest;
using Shown = ScriptedInteraction::Shown;

TEST_F(MemberTest, MandateIdRules) {
    const int pnr = person("Huber", "Eva", "w", "a");
    const int other = person("Maier", "Max", "m", "a");
    storage::insertRow(db, "MANDAT", {{"PNr", other}, {"Jahr", "2026"}, {"Name", "Maier"}, {"Vorname", "Max"},
                                      {"MandatID", "MAIER-2026"}});
    const QString tooShort = "Die Mandats-ID muss mindestens 6 Stellen lang sein.";
    const struct {
        QString typed;
        QString cleaned;  // empty: refused with `message`
        QString message;
    } cases[] = {
        {" ab-c/12 ", "AB-C/12", ""},
        {"a b c d e f", "ABCDEF", ""},  // blanks go before the length is counted
        {"ab+,.:/-9", "AB+,.:/-9", ""},
        {"abcd", "", tooShort},
        {"ab cd ", "", tooShort},
        {"", "", tooShort},
        {"ab_cdef", "", "Position: 1 - \n\rDie Mandats-ID darf keine Sonderzeichen enthalten.\n\rFalschezeichen :      _\n\rEnde "},
        {"a_b#cdef", "", "Position: 1 - \n\rDie Mandats-ID darf keine Sonderzeichen enthalten.\n\rFalschezeichen :      _ #\n\rEnde "},
        {QString(35, u'A'), QString(35, u'A'), ""},
        {QString(36, u'A'), "", "Die Mandats-ID darf höchstens 35 Stellen lang sein."},
        {"maier-2026", "", "Die Mandats-ID ist bereits für\n\rMaier,Max\n\rvergeben."},
    };
    // checkMandateId returns the cleaned reference or nothing; value_or(QString()) turns a refusal
    // into the empty string the table uses for it. Examples from the table: " ab-c/12 " is trimmed
    // and upper-cased to AB-C/12 (7 characters, so at least 6); "ab cd " becomes ABCD, only 4, so
    // it is refused; 35 A pass and 36 do not. With "a_b#cdef" both wrong characters are listed, "_
    // #".
    for (const auto& c : cases) {
        const auto result = checkMandateId(db, ui, c.typed, pnr);
        EXPECT_EQ(result.value_or(QString()), c.cleaned) << c.typed.toStdString();
        const std::vector<Shown> message =
            c.message.isEmpty() ? std::vector<Shown>{} : std::vector<Shown>{{"error", c.message}};
        // Exactly one error is expected for a refusal and none for a pass, so a message shown for
        // a valid reference fails the case as well.
        EXPECT_EQ(shownAndClear(), message) << c.typed.toStdString();
    }
    // The holder's own reference is no conflict; the mandate dialog words the character message apart.
    EXPECT_EQ(checkMandateId(db, ui, "maier-2026", other).value_or(""), "MAIER-2026");
    // With MandateIdField::MandateDialog the same refusal shows a shorter message: the sentence,
    // then the wrong character.
    EXPECT_FALSE(checkMandateId(db, ui, "ab_cdef", pnr, MandateIdField::MandateDialog));
    EXPECT_EQ(shownAndClear(),
              (std::vector<Shown>{{"error", "Die Mandats-ID darf keine Sonderzeichen enthalten.\n\r_"}}));
}

// mandateFor for a year without a mandate returns a new, unsaved record with that year, the
// clock's date as MandatDatum and the person's name filled in.
TEST_F(MemberTest, MandateOfTheBillingYear) {
    const int pnr = person("Huber", "Eva", "w", "a");
    storage::insertRow(db, "MANDAT", {{"PNr", pnr}, {"Jahr", "2025"}, {"MandatID", "HUBER-2025"}});
    MandateData m = mandateFor(db, assoc.clock, pnr, 2026);
    EXPECT_FALSE(m.exists);
    EXPECT_EQ(m.Jahr, "2026");
    EXPECT_EQ(m.MandatDatum, "01.03.2026");
    EXPECT_EQ(m.Name, "Huber");
    m.MandatID = "huber 2026";
    m.IBAN = "DE88370400440532013000";
    // The IBAN's check digits are wrong, so nothing is saved.
    EXPECT_FALSE(saveMandate(app, m));
    m.IBAN = "de89370400440532013000";
    m.BIC = "cobadeff";
    m.MandatDatum = "02.03.2026";
    // 02.03.2026 is after the clock's date, 01.03.2026, and is refused as a date in the future.
    EXPECT_FALSE(saveMandate(app, m));
    m.MandatDatum = "1.3.26";
    // "1.3.26" is the clock's own date and passes; it is stored as 01.03.2026.
    EXPECT_TRUE(saveMandate(app, m));
    // One error for each refused save, none for the successful one.
    EXPECT_EQ(shownAndClear(),
              (std::vector<Shown>{
                  {"error", "Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen."},
                  {"error", "Bitte kein Datum in der Zukunft eingeben."}}));
    const auto stored = storedMandate(db, pnr, 2026);
    ASSERT_TRUE(stored);
    // The stored record is normalised: the blank is removed from the reference, and reference,
    // IBAN and BIC are upper-cased.
    EXPECT_EQ(stored->MandatID, "HUBER2026");
    EXPECT_EQ(stored->IBAN, "DE89370400440532013000");
    EXPECT_EQ(stored->BIC, "COBADEFF");
    EXPECT_EQ(stored->MandatDatum, "01.03.2026");
    EXPECT_EQ(storedMandate(db, pnr, 2025)->MandatID, "HUBER-2025");  // the old year stays

    ui.answerOkCancel(false);
    // With Cancel as the answer nothing is deleted and false is returned.
    EXPECT_FALSE(deleteMandate(app, pnr, 2026));
    ui.answerOkCancel(true);
    EXPECT_TRUE(deleteMandate(app, pnr, 2026));
    // The question names the person and the mandate's year.
    EXPECT_EQ(ui.texts("confirmOkCancel").last(), "Soll das Mandat wirklich gelöscht werden?\nHuber, Eva, Mandat 2026");
    EXPECT_FALSE(storedMandate(db, pnr, 2026));
    EXPECT_EQ(count("MANDAT"), 1);
}

// Which persons are offered as partners, the shared partnership record, the status choices it
// adds, and the refusals and the question when it is dissolved.
TEST_F(MemberTest, PartnerChoiceAndDissolving) {
    const int eva = person("Huber", "Eva", "w", "a");
    const int max = person("Maier", "Max", "m", "a");
    const int otto = person("Otto", "Olaf", "m", "a");
    const int gone = person("Weg", "Willi", "m", "a");
    storage::updateRows(db, "PERSON", {{"Geloescht", true}}, "PNr = ?", {gone});
    const int taken = person("Vergeben", "Veit", "m", "a");
    storage::updateRows(db, "PERSON", {{"Partner", true}}, "PNr = ?", {taken});
    person("Frau", "Frieda", "w", "a");

    // The proposed gender is the other one: w gives m and m gives w.
    EXPECT_EQ(defaultPartnerGender(db, eva), "m");
    EXPECT_EQ(defaultPartnerGender(db, max), "w");
    std::vector<int> offered;
    for (const auto& c : partnerCandidates(db, eva, "m")) offered.push_back(c.PNr);
    // Of the persons with m, only Max and Otto are offered: Willi is deleted and Veit already has
    // the Partner flag.
    EXPECT_EQ(offered, (std::vector<int>{max, otto}));
    EXPECT_EQ(partnerCandidates(db, eva, "m").front().NameVorname, "Maier, Max");
    for (const auto& c : partnerCandidates(db, eva, "w")) EXPECT_NE(c.PNr, eva);

    // Veit is refused; clearRecord drops that error so the record holds only what follows.
    EXPECT_FALSE(linkPartner(app, eva, taken));
    ui.clearRecord();
    // Linking sets the Partner flag on both persons.
    ASSERT_TRUE(linkPartner(app, eva, max));
    EXPECT_EQ(count("PERSON", "Partner = 1 AND PNr IN (?, ?)", {eva, max}), 2);
    EXPECT_EQ(partnerView(db, max)->partner, eva);
    // "010599" is stored as 01.05.1999 and reads the same from Max's side, so both persons share
    // one partnership record.
    EXPECT_TRUE(savePartnership(app, partnerView(db, eva)->ENr, true, "010599"));
    EXPECT_EQ(partnerView(db, max)->Datum, "01.05.1999");
    // With a partner, e joins Eva's choices of contribution status.
    EXPECT_EQ(statusChoices(db, eva), (QStringList{"a", "f", "-", "e"}));

    storage::updateRows(db, "PERSON", {{"Beitragsschluessel", "e"}}, "PNr = ?", {max});
    // While Max pays key e the partnership cannot be dissolved from either side; the message
    // depends on whether the person asked about or the partner pays it.
    EXPECT_FALSE(dissolvePartnership(app, eva));
    EXPECT_FALSE(dissolvePartnership(app, max));
    storage::updateRows(db, "PERSON", {{"Beitragsschluessel", "a"}}, "PNr = ?", {max});
    ui.answerOkCancel(false);
    // With the refusal gone, the question decides: Cancel keeps the partnership.
    EXPECT_FALSE(dissolvePartnership(app, eva));
    ui.answerOkCancel(true);
    EXPECT_TRUE(dissolvePartnership(app, max));
    EXPECT_EQ(shownAndClear(),
              (std::vector<Shown>{
                  {"error", "Die Beziehung kann nicht aufgehoben werden:\n\rDer Partner zahlt den Mitgliedsbeitrag für Partner."},
                  {"error", "Die Beziehung kann nicht aufgehoben werden:\n\rDas Mitglied zahlt den Beitrag für Partner."},
                  {"confirmOkCancel", "Die Informationen zur Beziehung werden gelöscht!"},
                  {"confirmOkCancel", "Die Informationen zur Beziehung werden gelöscht!"}}));
    // Dissolving removes the shared record and clears the Partner flag of both.
    EXPECT_EQ(count("PARTNERSCHAFT"), 0);
    EXPECT_EQ(count("PERSON", "Partner = 1 AND PNr IN (?, ?)", {eva, max}), 0);
}

// Every refused link shows the same single error, whether the fault lies with the person or with
// the chosen partner.
TEST_F(MemberTest, LinkingAPartnerChecksBothPersons) {
    const int eva = person("Huber", "Eva", "w", "a");
    const int gone = person("Weg", "Willi", "m", "a");
    storage::updateRows(db, "PERSON", {{"Geloescht", true}}, "PNr = ?", {gone});
    const int taken = person("Vergeben", "Veit", "m", "a");
    storage::updateRows(db, "PERSON", {{"Partner", true}}, "PNr = ?", {taken});
    const int firm = person("Firma", "Gartenbau", "a", "a");
    const int unknownForm = person("Ohne", "Anrede", "m", "a");
    // This person gets no address form at all.
    storage::updateRows(db, "PERSON", {{"Geschlecht", QVariant()}}, "PNr = ?", {unknownForm});
    const int deletedSelf = person("Fort", "Fritz", "m", "a");
    storage::updateRows(db, "PERSON", {{"Geloescht", true}}, "PNr = ?", {deletedSelf});
    const int frieda = person("Frau", "Frieda", "w", "a");
    const int max = person("Maier", "Max", "m", "a");
    const QString refused = "Diese Partnerschaft kann nicht angelegt werden: eine der beiden Personen hat bereits "
                            "einen Partner oder ist gelöscht.";
    const struct {
        const char* what;
        int pnr;
        int partner;
        bool linked;
    } cases[] = {
        {"deleted partner", eva, gone, false},
        {"partner linked already", eva, taken, false},
        {"partner addressed as 'a'", eva, firm, false},
        {"partner without address form", eva, unknownForm, false},
        {"no such person", eva, 9999, false},
        {"the person itself", eva, eva, false},
        {"deleted person", deletedSelf, max, false},
        {"same address form", eva, frieda, true},
        {"person linked already", eva, max, false},
        {"chosen one linked already", max, eva, false},
    };
    // The cases run in order: Eva is linked to Frieda in the "same address form" case, so the last
    // two fail because Eva already has a partner. A refusal must leave the number of partnership
    // rows unchanged; a success adds exactly one.
    for (const auto& c : cases) {
        const int before = count("PARTNERSCHAFT");
        EXPECT_EQ(linkPartner(app, c.pnr, c.partner), c.linked) << c.what;
        EXPECT_EQ(count("PARTNERSCHAFT"), before + (c.linked ? 1 : 0)) << c.what;
        const std::vector<Shown> message =
            c.linked ? std::vector<Shown>{} : std::vector<Shown>{{"error", refused}};
        EXPECT_EQ(shownAndClear(), message) << c.what;
    }
    EXPECT_EQ(partnerOf(db, frieda), eva);
    // The three flagged persons are Eva, Frieda and Veit, whose flag was set directly.
    EXPECT_EQ(count("PERSON", "Partner = 1"), 3);  // eva, frieda and the one set up as taken
}

// Children are created, linked to a second parent, changed through one of them and removed link by
// link.
TEST_F(MemberTest, ChildrenWithTheirRelations) {
    const int eva = person("Huber", "Eva", "w", "a");
    const int max = person("Huber", "Max", "m", "a");
    const auto kind = createChild(app, eva, {0, "Huber", "Lena", "31.02.2015", "w", ""}, "Tochter");
    ASSERT_TRUE(kind);
    // The first child in an empty table gets number 1.
    EXPECT_EQ(*kind, 1);
    // The invalid date shows its error but does not stop the child from being created; only the
    // date is left empty.
    EXPECT_EQ(field("KIND", "GebDat", "KindNr = ?", {*kind}).toString(), "");  // refused date emptied
    // PERSON.Kinder counts the children linked to the person.
    EXPECT_EQ(field("PERSON", "Kinder", "PNr = ?", {eva}).toInt(), 1);
    // An empty first name refuses the whole child.
    EXPECT_FALSE(createChild(app, eva, {0, "Huber", "", "", "m", ""}, "Sohn"));
    EXPECT_EQ(shownAndClear(), (std::vector<Shown>{{"error", "'31.02.2015'  ist kein gültiges Datum!"},
                                                   {"error", "Bitte Vornamen eingeben!"}}));

    // Lena is offered to Max, who is not yet linked to her, and to Eva no more, since she is
    // already linked.
    EXPECT_EQ(childCandidates(db, max).size(), 1u);
    EXPECT_TRUE(childCandidates(db, eva).empty());
    ASSERT_TRUE(linkChild(app, max, *kind, "Tochter"));
    ChildData lena = childrenOf(db, max).front().child;
    lena.GebDat = "1.2.15";
    // The date is changed through Max's link but read back through Eva's, so both relations point
    // to one child row; the relation's name is kept per parent, here Max's.
    EXPECT_TRUE(updateChild(app, max, lena, "Stieftochter"));
    EXPECT_EQ(childrenOf(db, eva).front().child.GebDat, "01.02.2015");
    EXPECT_EQ(childrenOf(db, max).front().Bezeichnung, "Stieftochter");

    // A child with a second parent keeps its row; removing the last relation removes the child.
    ui.answerOkCancel(true);
    // Removing one parent's link asks once, keeps the child and resets that parent's counter.
    EXPECT_TRUE(unlinkChild(app, eva, *kind));
    EXPECT_EQ(count("KIND"), 1);
    EXPECT_EQ(field("PERSON", "Kinder", "PNr = ?", {eva}).toInt(), 0);
    ui.answerOkCancel(true);
    // The last link asks a different question and deletes both the child and its relation rows.
    EXPECT_TRUE(unlinkChild(app, max, *kind));
    EXPECT_EQ(count("KIND") + count("BEZIEHUNG"), 0);
    EXPECT_EQ(shownAndClear(),
              (std::vector<Shown>{{"confirmOkCancel", "Wollen Sie die Zuordnung wirklich löschen?"},
                                  {"confirmOkCancel", "Achtung: Wollen Sie die Daten des Kindes wirklich löschen?"}}));
}

// Special functions and awards of a member, with the MITGLIED columns Sonderfunktion and
// Auszeichnung that record whether the member holds any.
TEST_F(MemberTest, SpecialFunctionsAndAwards) {
    const int pnr = person("Huber", "Eva", "w", "a");
    for (int nr = 1; nr <= 6; ++nr)
        storage::insertRow(db, "SONDERFUNKTION", {{"Nr", nr}, {"Bezeichnung", QString("Funktion %1").arg(nr)}});
    ASSERT_TRUE(assignFunction(app, pnr, 2));
    ASSERT_TRUE(assignFunction(app, pnr, 5));
    // A function already held is refused.
    EXPECT_FALSE(assignFunction(app, pnr, 5));
    std::vector<int> offered;
    for (const auto& f : availableFunctions(db, pnr)) offered.push_back(f.Nr);
    // Only the functions not held are offered: 1, 3, 4 and 6.
    EXPECT_EQ(offered, (std::vector<int>{1, 3, 4, 6}));
    EXPECT_EQ(field("MITGLIED", "Sonderfunktion", "MNr = ?", {pnr}).toInt(), 1);
    const auto held = functionsOf(db, pnr);
    // Each removal asks once, so both answers are set before the first removal.
    ui.answerOkCancel(true);
    ui.answerOkCancel(true);
    EXPECT_TRUE(removeFunction(app, pnr, held[0].ENr));
    // The column stays 1 while one function is still held and drops to 0 with the last.
    EXPECT_EQ(field("MITGLIED", "Sonderfunktion", "MNr = ?", {pnr}).toInt(), 1);
    EXPECT_TRUE(removeFunction(app, pnr, held[1].ENr));
    EXPECT_EQ(field("MITGLIED", "Sonderfunktion", "MNr = ?", {pnr}).toInt(), 0);

    storage::insertRow(db, "AUSZEICHNUNG", {{"Nr", 1}, {"Bezeichnung", "Ehrennadel"}});
    storage::insertRow(db, "AUSZEICHNUNG", {{"Nr", 2}, {"Bezeichnung", "Goldene Ehrennadel"}});
    ui.clearRecord();
    // With no award there is nothing to remove: an information is shown and false is returned.
    EXPECT_FALSE(removeAward(app, pnr));
    EXPECT_EQ(shownAndClear(), (std::vector<Shown>{{"information", "Dem Mitglied ist keine Auszeichnung zugeordnet."}}));
    EXPECT_TRUE(setAward(app, pnr, 1));
    EXPECT_TRUE(setAward(app, pnr, 2));
    // A second award replaces the first: one row, holding the later award.
    EXPECT_EQ(count("AUSZEICHNUNGSTRAEGER"), 1);
    EXPECT_EQ(awardOf(db, pnr)->Bezeichnung, "Goldene Ehrennadel");
    EXPECT_EQ(field("MITGLIED", "Auszeichnung", "MNr = ?", {pnr}).toInt(), 1);
    EXPECT_TRUE(removeAward(app, pnr));
    EXPECT_EQ(field("MITGLIED", "Auszeichnung", "MNr = ?", {pnr}).toInt(), 0);
    EXPECT_EQ(count("AUSZEICHNUNGSTRAEGER"), 0);
}

// "Abbrechen" of the member dialog undoes everything since the last confirmed step, flags included.
TEST_F(MemberTest, CancelUndoesEverySinceTheLastConfirmation) {
    // Everything done between begin and cancel is undone, the flags set along the way included.
    garden("12");
    const int eva = person("Huber", "Eva", "w", "a");
    {
        storage::DialogTransaction edit(db);
        edit.begin();
        // createPerson returns the new person's PNr.
        const int max = *createPerson(app);
        ASSERT_TRUE(savePerson(app, max, {{"Name", "Maier"}, {"Vorname", "Max"}}));
        ASSERT_TRUE(join(app, max));
        ASSERT_TRUE(assignGarden(app, max, gnr("12")));
        ASSERT_TRUE(linkPartner(app, eva, max));
        ASSERT_TRUE(createChild(app, eva, {0, "Huber", "Lena", "", "w", ""}, "Tochter"));
        // A refused step inside the edit leaves nothing of itself behind.
        EXPECT_FALSE(savePerson(app, eva, {{"Name", "Neu"}, {"GebDat", "01.01.2099"}}));
        EXPECT_EQ(field("PERSON", "Name", "PNr = ?", {eva}).toString(), "Huber");
        edit.cancel();
        EXPECT_FALSE(edit.active());
    }
    // Only Eva and her member row remain; the garden has no tenant, and Eva's Partner and Kinder
    // are back to 0.
    EXPECT_EQ(count("PERSON"), 1);
    EXPECT_EQ(count("MITGLIED"), 1);
    EXPECT_EQ(count("PAECHTER") + count("PARTNERSCHAFT") + count("KIND") + count("BEZIEHUNG"), 0);
    EXPECT_FALSE(tenantFlag("12"));
    EXPECT_EQ(field("PERSON", "Partner", "PNr = ?", {eva}).toInt(), 0);
    EXPECT_EQ(field("PERSON", "Kinder", "PNr = ?", {eva}).toInt(), 0);

    // Confirmed steps stay, and closing the dialog drops only what came after.
    {
        storage::DialogTransaction edit(db);
        edit.begin();
        ASSERT_TRUE(savePerson(app, eva, {{"Ort", "Halle"}}));
        // confirm keeps the steps so far; begin starts a new step on top of them.
        edit.confirm();
        edit.begin();
        ASSERT_TRUE(savePerson(app, eva, {{"Ort", "Leipzig"}}));
    }
    // The association is reopened so that the value is read from the database itself: Halle, the
    // last confirmed value.
    assoc.reopen();
    EXPECT_EQ(assoc.db().scalar("SELECT Ort FROM PERSON WHERE PNr = ?", {eva}).toString(), "Halle");
}

}  // namespace
