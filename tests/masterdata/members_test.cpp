/*
 * Tests the person and member logic against a scripted association. It covers person numbering,
 * selections and list orders, the status choices offered per situation, the checks of savePerson,
 * joining and leaving, and garden assignment together with the GARTEN tenant flag. It also covers
 * the ordered refusals of deletePerson and the display mode after the invoice run. Preconditions
 * are written through the logic where that matters and straight into tables elsewhere. Results are
 * read back with SQL and compared with the exact messages the ScriptedInteraction recorded.
 */
#include "masterdata/tenancy.h"
#include "member_fixture.h"
#include "storage/program_status.h"

#include <functional>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using test::MemberTest;
using Shown = ScriptedInteraction::Shown;

TEST_F(MemberTest, NumbersAreHighestPlusOneCountingDeletedPersons) {
    EXPECT_EQ(nextPersonNumber(db), 1);
    const int first = person("Adler", "Anna", "w");
    EXPECT_EQ(first, 1);
    // person() with the default status leaves the new person an applicant with 'b'.
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "PNr = ?", {first}).toString(), "b");
    EXPECT_EQ(field("PERSON", "Geschlecht", "PNr = ?", {first}).toString(), "w");
    storage::insertRow(db, "PERSON", {{"PNr", 7}, {"Name", "Alt"}, {"Vorname", "Otto"}, {"Geloescht", true}});
    // The soft-deleted row with PNr 7 still counts towards the highest number, so its number is
    // not handed out again.
    EXPECT_EQ(*createPerson(app), 8);
    // A new person starts as an applicant addressed "Herr".
    EXPECT_EQ(field("PERSON", "Geschlecht", "PNr = 8", {}).toString(), "m");
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "PNr = 8", {}).toString(), "b");
}

// An SQLite authorizer that denies every read of PERSON.PNr, so the highest-number query fails
// while other columns stay readable.
int denyPersonNumbers(void*, int action, const char* table, const char* column, const char*, const char*) {
    return action == SQLITE_READ && table && column && QByteArray(table) == "PERSON" && QByteArray(column) == "PNr"
               ? SQLITE_DENY
               : SQLITE_OK;
}

TEST_F(MemberTest, NoNumberNoRow) {
    // Installed on the raw handle and removed right after the two calls, so the later checks are
    // not denied.
    sqlite3_set_authorizer(db.sqliteHandle(), denyPersonNumbers, nullptr);
    // -1 marks that no number could be determined. createPerson then inserts no row and shows the
    // error.
    EXPECT_EQ(nextPersonNumber(db), -1);
    EXPECT_FALSE(createPerson(app).has_value());
    sqlite3_set_authorizer(db.sqliteHandle(), nullptr, nullptr);
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"error", "Fehler in den Personendaten: Anlegen nicht möglich!"}}));
    EXPECT_EQ(count("PERSON"), 0);
}

TEST_F(MemberTest, SelectionsAndTheirCounts) {
    person("Zander", "Zoe", "w", "a");
    person("Ärger", "Ali", "m", "a");
    person("Fuchs", "Fritz", "m", "f");
    person("Frei", "Franz", "m", "-");
    person("Bewerber", "Ben");
    const int gone = person("Gelöscht", "Gerd", "m", "a");
    storage::updateRows(db, "PERSON", {{"Geloescht", true}}, "PNr = ?", {gone});
    // Status '-' without membership is no contribution-free member.
    storage::insertRow(db, "PERSON", {{"PNr", 50}, {"Name", "Ohne"}, {"Vorname", "Otto"}, {"Beitragsschluessel", "-"}});
    const int partner = person("Ehe", "Eva", "w");
    storage::updateRows(db, "PERSON", {{"Beitragsschluessel", "e"}}, "PNr = ?", {partner});

    // Seven live persons: Gerd is deleted. Members are Zoe, Ali, Fritz and Franz. Active 'a' are
    // Zoe and Ali, and Fritz is the supporting member. Only Franz is contribution-free, because
    // PNr 50 never joined. Eva with 'e' is the partner and Ben the applicant.
    const std::pair<Selection, int> expected[] = {
        {Selection::AllePersonen, 7},      {Selection::Mitglieder, 4},
        {Selection::AktiveMitglieder, 2},  {Selection::Foerdermitglieder, 1},
        {Selection::BeitragsfreieMitglieder, 1}, {Selection::Partner, 1},
        {Selection::Bewerber, 1}};
    for (const auto& [selection, n] : expected) {
        // The count query and the list must agree; the label names the selection that failed.
        EXPECT_EQ(countPersons(db, selection), n) << selectionLabel(selection).toStdString();
        EXPECT_EQ(int(listPersons(db, selection).size()), n) << selectionLabel(selection).toStdString();
    }
    // German order: "Ärger" with the A's, before "Bewerber".
    const auto active = listPersons(db, Selection::AktiveMitglieder);
    EXPECT_EQ(active.front().Name, "Ärger");
    const auto all = listPersons(db, Selection::AllePersonen);
    // The search matches a name prefix regardless of case and returns an index into the list. "fr"
    // finds Frei but not Fuchs, and "zz" gives -1.
    EXPECT_EQ(all[searchByName(all, "b")].Name, "Bewerber");
    EXPECT_EQ(all[searchByName(all, "fr")].Name, "Frei");
    EXPECT_EQ(searchByName(all, "zz"), -1);
    // The name lookup accepts lower case, umlauts and the shortened "beitragsfrei".
    EXPECT_EQ(selectionByName("fördermitglieder"), Selection::Foerdermitglieder);
    EXPECT_EQ(selectionByName("beitragsfrei"), Selection::BeitragsfreieMitglieder);
}

// The orders of `person list`: who has no garden, postcode or membership number comes last.
TEST_F(MemberTest, PersonListOrders) {
    const int adler = person("Adler", "Anna", "w", "a");
    const int bauer = person("Bauer", "Bernd", "m", "a");
    const int christ = person("Christ", "Carla", "w", "a");
    storage::updateRows(db, "PERSON", {{"PLZ", "20000"}, {"Mitgliedsnummer", 5}}, "PNr = ?", {adler});
    storage::updateRows(db, "PERSON", {{"PLZ", "10000"}, {"Mitgliedsnummer", 0}}, "PNr = ?", {bauer});
    storage::updateRows(db, "PERSON", {{"PLZ", ""}, {"Mitgliedsnummer", 2}}, "PNr = ?", {christ});
    // Bauer's garden 0001 lies in colony 3, Adler's 0002 in colony 2.
    storage::insertRow(db, "GARTEN", {{"GNr", "0001"}, {"GBez", "1"}, {"Kolonie", 3}});
    storage::insertRow(db, "GARTEN", {{"GNr", "0002"}, {"GBez", "2"}, {"Kolonie", 2}});
    // PAECHTER links a garden to a person through MNr. Christ gets no garden and so sorts last in
    // both garden orders.
    storage::insertRow(db, "PAECHTER", {{"GNr", "0001"}, {"MNr", bauer}});
    storage::insertRow(db, "PAECHTER", {{"GNr", "0002"}, {"MNr", adler}});

    // Colony order puts Adler (colony 2) before Bauer (colony 3). Postcode puts Bauer 10000 before
    // Adler 20000, with Christ's empty code last. Garden number gives 0001 Bauer, then 0002 Adler.
    // Membership number 0 counts as missing, so the order is Christ 2, Adler 5, Bauer.
    const std::pair<PersonOrder, QStringList> cases[] = {
        {PersonOrder::Name, {"Adler", "Bauer", "Christ"}},
        {PersonOrder::KolonieGarten, {"Adler", "Bauer", "Christ"}},
        {PersonOrder::Postleitzahl, {"Bauer", "Adler", "Christ"}},
        {PersonOrder::Gartennummer, {"Bauer", "Adler", "Christ"}},
        {PersonOrder::Mitgliedsnummer, {"Christ", "Adler", "Bauer"}}};
    for (const auto& [order, names] : cases) {
        QStringList got;
        for (const auto& p : listPersons(db, Selection::AllePersonen, order)) got << p.Name;
        EXPECT_EQ(got, names) << int(order);
    }
}

TEST_F(MemberTest, StatusChoicesPerSituation) {
    const int applicant = person("Bewerber", "Ben");
    const int single = person("Allein", "Axel", "m", "a");
    const int withPayingPartner = person("Mann", "Max", "m", "a");
    const int payingPartner = person("Frau", "Frida", "w", "e");
    const int withOtherPartner = person("Herr", "Hugo", "m", "a");
    const int activePartner = person("Dame", "Dora", "w", "a");
    storage::insertRow(db, "PARTNERSCHAFT", {{"PNr1", withPayingPartner}, {"PNr2", payingPartner}});
    storage::insertRow(db, "PARTNERSCHAFT", {{"PNr1", activePartner}, {"PNr2", withOtherPartner}});
    // Applicants may choose only '-' or 'b', and members choose from a, f and '-'. 'e' is added
    // only when the partner in either column does not already pay 'e': Max's partner Frida pays
    // 'e', so he gets no 'e'.
    const std::pair<int, QStringList> expected[] = {
        {applicant, {"-", "b"}},
        {single, {"a", "f", "-"}},
        {withPayingPartner, {"a", "f", "-"}},
        {withOtherPartner, {"a", "f", "-", "e"}},  // found as PNr2 of the partnership
        {activePartner, {"a", "f", "-", "e"}},
    };
    for (const auto& [pnr, choices] : expected) EXPECT_EQ(statusChoices(db, pnr), choices) << pnr;
}

TEST_F(MemberTest, PersonChecksAndSave) {
    // A new person has an empty Name, which every refused save below must leave unchanged.
    const int pnr = *createPerson(app);
    struct Case {
        QVariantMap fields;
        Shown message;
    };
    // Each case breaks one rule while keeping the fields checked before it valid, so exactly one
    // message is expected. 'a' is refused because this person has not joined.
    const Case refused[] = {
        {{{"Vorname", "Eva"}}, {"error", "Bitte Namen eingeben!"}},
        {{{"Name", "Huber"}, {"Vorname", " "}}, {"error", "Bitte Vornamen eingeben!"}},
        {{{"Name", "Huber"}, {"Vorname", "Eva"}, {"GebDat", "02.03.2026"}},
         {"error", "Bitte kein Datum in der Zukunft eingeben."}},
        {{{"Name", "Huber"}, {"Vorname", "Eva"}, {"BDatum", "31.02.26"}},
         {"error", "'31.02.26'  ist kein gültiges Datum!"}},
        {{{"Name", "Huber"}, {"Vorname", "Eva"}, {"Beitragsschluessel", "a"}},
         {"error", "Der Beitragsstatus 'a' kann für diese Person nicht gewählt werden."}},
        {{{"Name", "Huber"}, {"Vorname", "Eva"}, {"Geschlecht", "x"}},
         {"error", "Die Anrede muss w (Frau), m (Herr) oder a (An) sein."}},
        {{{"Name", "Huber"}, {"Vorname", "Eva"}, {"Mitgliedsnummer", "12a"}}, {"error", "Die Nr. muss eine Zahl sein."}},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(savePerson(app, pnr, c.fields));
        EXPECT_EQ(shownAndClear(), std::vector<Shown>{c.message});
        // A refused save writes nothing to the row.
        EXPECT_EQ(field("PERSON", "Name", "PNr = ?", {pnr}).toString(), "");
    }
    // Eight digits for GebDat are stored in dotted form, and the text "17" is stored as the number
    // 17.
    EXPECT_TRUE(savePerson(app, pnr, {{"Name", "Huber"}, {"Vorname", "Eva"}, {"GebDat", "01031980"},
                                      {"Beitragsschluessel", "-"}, {"Mitgliedsnummer", "17"}}));
    EXPECT_EQ(field("PERSON", "GebDat", "PNr = ?", {pnr}).toString(), "01.03.1980");
    EXPECT_EQ(field("PERSON", "Mitgliedsnummer", "PNr = ?", {pnr}).toInt(), 17);

    QString joined = "";
    // The entry-date check reports an empty date and a future date as information, not as an
    // error.
    EXPECT_FALSE(checkEintrittsdatum(joined, ui, assoc.clock));
    joined = "2.3.2026";
    EXPECT_FALSE(checkEintrittsdatum(joined, ui, assoc.clock));
    EXPECT_EQ(shownAndClear(), (std::vector<Shown>{{"information", "Bitte zuerst Eintrittsdatum erfassen."},
                                                   {"information", "Bitte kein Datum in der Zukunft eingeben."}}));
}

TEST_F(MemberTest, UsedMandateLocksFirstNameAndWarnsOnNameChange) {
    const int pnr = person("Huber", "Eva", "w", "a");
    // Without a used mandate, a name change shows nothing.
    noticeNameChange(db, ui, pnr, "Huber", "Maier");
    EXPECT_FALSE(hasUsedMandate(db, pnr));
    storage::insertRow(db, "MANDAT", {{"PNr", pnr}, {"Jahr", "2025"}, {"Verwendet", true}});
    EXPECT_TRUE(hasUsedMandate(db, pnr));
    // With a used mandate, an unchanged name still shows nothing; only the real change on the next
    // call shows the one notice.
    noticeNameChange(db, ui, pnr, "Huber", "Huber");
    noticeNameChange(db, ui, pnr, "Huber", "Maier");
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{
                              {"information", "Name nur bei Heirat ändern. Lastschriften bereits vorhanden"}}));
}

TEST_F(MemberTest, JoiningAndLeaving) {
    garden("12");
    const int pnr = person("Huber", "Eva", "w");
    // Before joining, only '-' and 'b' are offered.
    EXPECT_EQ(statusChoices(db, pnr), (QStringList{"-", "b"}));
    EXPECT_TRUE(join(app, pnr, "01.01.2020"));
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "PNr = ?", {pnr}).toString(), "-");
    EXPECT_EQ(field("PERSON", "Mitglied", "PNr = ?", {pnr}).toInt(), 1);
    EXPECT_EQ(field("MITGLIED", "Eintrittsdatum", "MNr = ?", {pnr}).toString(), "01.01.2020");

    // A member with a garden cannot leave; after the garden is removed the member can.
    ASSERT_TRUE(assignGarden(app, pnr, gnr("12")));
    // The garden check refuses before any question is asked, which is why the error comes first in
    // the record.
    EXPECT_FALSE(leave(app, pnr));
    // The scripted answer must be set before the call that asks. removeGarden asks once and gets
    // OK here.
    ui.answerOkCancel(true);
    ASSERT_TRUE(removeGarden(app, pnr));

    // Special functions: Cancel keeps everything, OK removes them with the membership.
    storage::insertRow(db, "SONDERFUNKTION", {{"Nr", 1}, {"Bezeichnung", "Wasserwart"}});
    storage::insertRow(db, "FUNKTIONSTRAEGER", {{"PNr", pnr}, {"Funktion", 1}});
    ui.answerOkCancel(false);
    // Cancel leaves the MITGLIED row and the function assignment in place.
    EXPECT_FALSE(leave(app, pnr));
    EXPECT_EQ(count("MITGLIED"), 1);
    ui.answerOkCancel(true);
    EXPECT_TRUE(leave(app, pnr));
    EXPECT_EQ(count("MITGLIED"), 0);
    EXPECT_EQ(count("FUNKTIONSTRAEGER"), 0);
    EXPECT_EQ(field("PERSON", "Mitglied", "PNr = ?", {pnr}).toInt(), 0);
    // The special-function question is asked on each of the two leave attempts, so it appears
    // twice after the error and the garden question.
    const QString functions = "Dem Mitglied sind noch Sonderfunktionen zugeordnet.\r\nSoll es trotzdem gelöscht werden?";
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{
                              {"error", "Dem Mitglied ist noch ein Garten zugeordnet.\r\nKein Vereinsaustritt möglich!"},
                              {"confirmOkCancel", "Soll die Gartenzuordnung wirklich gelöscht werden?\nGarten 12 – Huber, Eva"},
                              {"confirmOkCancel", functions},
                              {"confirmOkCancel", functions}}));
}

TEST_F(MemberTest, LeavingRefusedWhileThePartnerPaysThePartnerContribution) {
    const int member = person("Mann", "Max", "m", "a");
    const int partner = person("Frau", "Frida", "w", "e");
    // The partner paying 'e' sits in PNr1 and the member in PNr2, and the member is still found.
    storage::insertRow(db, "PARTNERSCHAFT", {{"PNr1", partner}, {"PNr2", member}});
    EXPECT_FALSE(leave(app, member));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"error", "Die Mitgliedschaft kann nicht beendet werden:\n\rDer Partner "
                                                        "zahlt den Partnerbeitrag."}}));
    // The refusal leaves the membership row untouched.
    EXPECT_EQ(count("MITGLIED", "MNr = ?", {member}), 1);
}

TEST_F(MemberTest, GardenAssignmentKeepsTheTenantFlagInStep) {
    const int pnr = person("Huber", "Eva", "w", "a");
    // No garden exists yet, so the first message says that none are set up.
    EXPECT_FALSE(assignGarden(app, pnr, gnr("12")));
    garden("12");
    garden("12A");
    garden("13");
    const int applicant = person("Bewerber", "Ben");
    EXPECT_FALSE(assignGarden(app, applicant, gnr("12")));
    EXPECT_TRUE(assignGarden(app, pnr, gnr("12")));
    EXPECT_TRUE(tenantFlag("12"));
    // The title shows the stored designation "12 " followed by further padding.
    EXPECT_EQ(tenancyOf(db, pnr)->title, "Garten : 12   ");
    // Of 12, 12A and 13 only 12 is leased, which leaves two free.
    EXPECT_EQ(freeGardens(db).size(), 2u);

    // "Ändern" moves the tenancy: the old garden is free again.
    EXPECT_TRUE(assignGarden(app, pnr, gnr("12A")));
    EXPECT_FALSE(tenantFlag("12"));
    EXPECT_TRUE(tenantFlag("12A"));
    EXPECT_EQ(gardensOf(db, pnr), QStringList{gnr("12A")});

    const int other = person("Other", "Olga", "w", "a");
    // 12A is leased to Huber, so Olga is refused with its designation in the message.
    EXPECT_FALSE(assignGarden(app, other, gnr("12A")));
    EXPECT_TRUE(assignGarden(app, other, gnr("13")));
    // The applicant is refused again with the member-only error, even though free gardens exist.
    EXPECT_TRUE(assignGarden(app, applicant, gnr("12")) == false);
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", "Es sind noch keine Gärten eingerichtet!"},
                                              {"error", "Nur ein Mitglied kann einen Garten pachten."},
                                              {"error", "Der Garten 12A ist bereits verpachtet."},
                                              {"error", "Nur ein Mitglied kann einen Garten pachten."}}));
    ui.clearRecord();
    const int third = person("Dritte", "Dora", "w", "a");
    ASSERT_TRUE(assignGarden(app, third, gnr("12")));
    // With all three gardens leased, the "none free" notice is all that is shown.
    EXPECT_FALSE(assignGarden(app, third, gnr("12")));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", "Es sind keine Gärten mehr frei!"}}));

    // The lookup takes the designation as typed, is case-sensitive ("12a" fails) and returns the
    // padded GNr.
    EXPECT_EQ(findGarden(db, "12"), gnr("12"));
    EXPECT_EQ(findGarden(db, "12a"), std::nullopt);
    EXPECT_EQ(findGarden(db, "12A"), gnr("12A"));
    EXPECT_EQ(findGarden(db, "99"), std::nullopt);

    // Opening the dialog repairs flags that went out of step.
    storage::updateRows(db, "GARTEN", {{"Paechter", false}}, "1 = 1", {});
    storage::updateRows(db, "PERSON", {{"RNr", 5}}, "1 = 1", {});
    prepareMemberDialog(db);
    EXPECT_TRUE(tenantFlag("12") && tenantFlag("12A") && tenantFlag("13"));
    EXPECT_EQ(count("PERSON", "RNr <> 0"), 0);
}

// Each test starts with one active member holding gardens 12 and 13 through direct PAECHTER rows,
// with the tenant flags synchronised afterwards.
class DeletionTest : public MemberTest {
protected:
    int pnr = 0;
    void SetUp() override {
        garden("12");
        garden("13");
        pnr = person("Huber", "Eva", "w", "a");
        // Two tenancies: the garden dialog's data may hold them.
        storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr("12")}});
        storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr("13")}});
        syncAllTenantFlags(db);
    }
    // The invoice number year*1000+pnr keeps years apart: year 2026 and pnr 1 give 2026001. Each
    // invoice is 10000 cents, with restCents still open.
    void invoice(int year, int restCents) {
        storage::insertRow(db, "JAHRESRECHNUNG",
                           {{"Rechnungsnr", year * 1000 + pnr}, {"PNr", pnr}, {"Rechnungsdatum", "01.02.2026"},
                            {"Rechnungsjahr", QString::number(year)}, {"Rechnungsbetrag", storage::mv(Money::fromCents(10000))},
                            {"Sollstellung", true}, {"Restbetrag", storage::mv(Money::fromCents(restCents))},
                            {"Gedruckt", false}});
    }
};

TEST_F(DeletionTest, RefusalsInTheirOrder) {
    // The billing year runs ahead of the calendar year: invoices "for next year".
    storage::updateRows(db, "PROGRAMMSTATUS", {{"Jahresrechnung", 2027}, {"JErstellung", 2025}}, "1 = 1", {});
    invoice(2026, 500);
    invoice(2027, 500);
    storage::insertRow(db, "KOLONIE", {{"KolonieNr", 3}, {"Text", "Am Bach"}, {"MNr", pnr}});
    storage::insertRow(db, "VORSTAND", {{"RangNr", 1}, {"Aufgabe", "Kassierer"}, {"MNr", pnr}});
    storage::updateRows(db, "PERSON", {{"Partner", true}}, "PNr = ?", {pnr});
    storage::insertRow(db, "FUNKTIONSTRAEGER", {{"PNr", pnr}, {"Funktion", 1}});

    // Each refusal in turn, then its cause removed.
    const std::pair<Shown, std::function<void()>> steps[] = {
        {{"error", "Es sind noch unbezahlte Rechnungen vorhanden!"},
         [&] { storage::updateRows(db, "JAHRESRECHNUNG", {{"Restbetrag", storage::mv(Money())}}, "Rechnungsjahr = '2026'", {}); }},
        {{"error", "Es ist bereits eine Jahresrechnung für nächstes Jahr vorhanden!"},
         [&] { storage::deleteRows(db, "JAHRESRECHNUNG", "1 = 1", {}); }},
        {{"error", "Löschen nicht möglich: Obmann der Kolonie 3 !"},
         [&] { storage::updateRows(db, "KOLONIE", {{"MNr", 0}}, "1 = 1", {}); }},
        {{"error", "Löschen nicht möglich: Vorstandsmitglied"}, [&] { storage::deleteRows(db, "VORSTAND", "1 = 1", {}); }},
        {{"error", "Löschen nicht möglich: Der Person ist ein Partner zugeordnet."},
         [&] { storage::updateRows(db, "PERSON", {{"Partner", false}}, "1 = 1", {}); }},
        {{"error", "Löschen nicht möglich: Der Person ist eine Sonderfunktion zugeordnet."},
         [&] { storage::deleteRows(db, "FUNKTIONSTRAEGER", "1 = 1", {}); }},
    };
    // The steps follow the order of the checks. Each refusal shows only its message, deletes
    // nothing and leaves both tenancies, and then its cause is removed so the next check is
    // reached.
    for (const auto& [message, removeCause] : steps) {
        EXPECT_FALSE(deletePerson(app, pnr));
        EXPECT_EQ(shownAndClear(), std::vector<Shown>{message});
        EXPECT_EQ(field("PERSON", "Geloescht", "PNr = ?", {pnr}).toInt(), 0);
        EXPECT_EQ(count("PAECHTER"), 2);
        removeCause();
    }
    // With every obstacle gone, answering No to the confirmation still deletes nothing.
    ui.answerYesNo(false);
    EXPECT_FALSE(deletePerson(app, pnr));
    EXPECT_EQ(shownAndClear(), (std::vector<Shown>{{"confirmYesNo", "Soll die Person wirklich gelöscht werden?\nHuber, Eva"}}));
    EXPECT_EQ(count("PAECHTER"), 2);
}

TEST_F(DeletionTest, RemovesEveryTenancyAndFreesEachGarden) {
    invoice(2026, 0);  // paid in full: no obstacle
    storage::insertRow(db, "MITGLIED_UMLAGE", {{"MNr", pnr}, {"UNr", 1}, {"Jahr", 2026}});
    storage::insertRow(db, "MITGLIED_VERSICHERUNG", {{"MNr", pnr}, {"VNr", 1}, {"Jahr", 2026}});
    ui.answerYesNo(true);
    EXPECT_TRUE(deletePerson(app, pnr));
    EXPECT_EQ(count("PAECHTER"), 0);
    EXPECT_FALSE(tenantFlag("12"));
    EXPECT_FALSE(tenantFlag("13"));
    // The levy and insurance rows of the member are deleted with the person.
    EXPECT_EQ(count("MITGLIED_UMLAGE") + count("MITGLIED_VERSICHERUNG"), 0);
    EXPECT_EQ(field("PERSON", "Geloescht", "PNr = ?", {pnr}).toInt(), 1);
    EXPECT_EQ(count("MITGLIED", "MNr = ?", {pnr}), 1);  // member and person rows stay
    // A deleted person drops out of every selection count.
    EXPECT_EQ(countPersons(db, Selection::AllePersonen), 0);
    // The deleted number still counts as the highest, so the next number is one above it.
    EXPECT_EQ(nextPersonNumber(db), pnr + 1);
}

TEST_F(MemberTest, DisplayModeAfterTheInvoiceRun) {
    const int pnr = person("Huber", "Eva", "w", "a");
    // Marking the invoice run as created puts the member dialog into display mode.
    storage::updateRows(db, "PROGRAMMSTATUS", {{"JErstellung", 2026}}, "1 = 1", {});
    EXPECT_TRUE(memberDialogDisplayMode(db));
    EXPECT_FALSE(createPerson(app).has_value());
    EXPECT_FALSE(deletePerson(app, pnr));
    EXPECT_FALSE(savePerson(app, pnr, {{"Beitragsschluessel", "f"}}));
    EXPECT_TRUE(savePerson(app, pnr, {{"Strasse", "Weg 1"}}));  // addresses stay editable
    const Shown notice{"information", storage::displayModeText()};
    // One notice each for creating, deleting and changing the status. Saving the street shows
    // nothing.
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{notice, notice, notice}));
    // Only the fixture's person exists, since createPerson inserted nothing in display mode.
    EXPECT_EQ(count("PERSON"), 1);
}

}  // namespace
