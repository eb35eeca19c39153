#include "app/gui_app.h"
#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "masterdata/ui/member_dialog.h"
#include "masterdata/ui/partner_dialog.h"
#include "member_fixture.h"
#include "storage/program_status.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using Shown = ScriptedInteraction::Shown;

// Runs `act` on the next modal dialog of type T once it is shown.
template <typename T>
void whenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

class MemberDialogTest : public test::MemberTest {
protected:
    MemberDialogTest() { test::guiApp(); }

    std::unique_ptr<TFStammMitgliedPflegen> open() {
        auto d = std::make_unique<TFStammMitgliedPflegen>(app, nullptr);
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }
    template <typename W = QWidget>
    W* child(QWidget* d, const char* name) {
        auto* w = d->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void type(QWidget* d, const char* field, const QString& text) {
        auto* edit = child<QLineEdit>(d, field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void click(QWidget* d, const char* name) { child<QPushButton>(d, name)->click(); }
};

// Create a person, make them a member, give them a garden: each step confirmed and committed.
TEST_F(MemberDialogTest, CreateJoinAndAssignAGarden) {
    garden("12");
    garden("13");
    auto d = open();
    click(d.get(), "butAnlegen");
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "Mitgliedsnummer"));
    type(d.get(), "Name", "Huber");
    type(d.get(), "Vorname", "Eva");
    click(d.get(), "butOK");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(field("PERSON", "Vorname", "Name = 'Huber'", {}).toString(), "Eva");
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "Name = 'Huber'", {}).toString(), "b");
    const int pnr = d->currentPerson();

    click(d.get(), "BtnEintreten");
    EXPECT_TRUE(child<QPushButton>(d.get(), "butOK")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "Eintrittsdatum"));
    type(d.get(), "Eintrittsdatum", "1.2.2026");
    click(d.get(), "butOK");
    EXPECT_EQ(field("MITGLIED", "Eintrittsdatum", "MNr = ?", {pnr}).toString(), "01.02.2026");
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "PNr = ?", {pnr}).toString(), "-");

    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(1);
    click(d.get(), "BtnGartenAendern");
    auto* gardens = child<QTableView>(d.get(), "DBGridGarten");
    ASSERT_TRUE(gardens->isVisible());
    QTest::keyClick(gardens, Qt::Key_Down);
    QTest::keyClick(gardens, Qt::Key_Return);
    EXPECT_FALSE(gardens->isVisible());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(gardensOf(db, pnr), QStringList{gnr("13")});
    EXPECT_TRUE(tenantFlag("13"));
    EXPECT_EQ(child<QLabel>(d.get(), "LabelGarten")->text(), "Garten : 13   ");
    EXPECT_TRUE(ui.shown().empty());
}

// "Abbrechen" takes back everything since the last confirmation: field changes, the new
// membership, the removed garden.
TEST_F(MemberDialogTest, CancelLeavesNothingBehind) {
    garden("12");
    const int eva = person("Huber", "Eva", "w");
    const int max = person("Maier", "Max", "m", "a");
    storage::insertRow(db, "PAECHTER", {{"MNr", max}, {"GNr", gnr("12")}});
    syncAllTenantFlags(db);
    auto d = open();

    d->selectPerson(eva);
    type(d.get(), "Strasse", "Neuer Weg 1");
    click(d.get(), "BtnEintreten");
    EXPECT_TRUE(isMember(db, eva));
    click(d.get(), "butAbbrechen");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_FALSE(isMember(db, eva));
    EXPECT_EQ(field("PERSON", "Strasse", "PNr = ?", {eva}).toString(), "");
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "PNr = ?", {eva}).toString(), "b");

    d->selectPerson(max);
    ui.answerOkCancel(true);
    click(d.get(), "BtnGartenLoeschen");
    EXPECT_FALSE(tenantFlag("12"));
    click(d.get(), "butAbbrechen");
    EXPECT_EQ(gardensOf(db, max), QStringList{gnr("12")});
    EXPECT_TRUE(tenantFlag("12"));

    // A new person that is cancelled leaves no row.
    click(d.get(), "butAnlegen");
    type(d.get(), "Name", "Neu");
    click(d.get(), "butAbbrechen");
    EXPECT_EQ(count("PERSON"), 2);
    EXPECT_EQ(ui.shown(),
              (std::vector<Shown>{{"confirmOkCancel", "Soll die Gartenzuordnung wirklich gelöscht werden?"}}));
}

TEST_F(MemberDialogTest, DeleteRemovesEveryTenancy) {
    garden("12");
    garden("13");
    const int pnr = person("Huber", "Eva", "w", "a");
    storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr("12")}});
    storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr("13")}});
    auto d = open();  // opening sets the flags from the tenancies
    EXPECT_TRUE(tenantFlag("12") && tenantFlag("13"));
    d->selectPerson(pnr);
    ui.answerYesNo(true);
    click(d.get(), "butLoeschen");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count("PAECHTER"), 0);
    EXPECT_FALSE(tenantFlag("12"));
    EXPECT_FALSE(tenantFlag("13"));
    EXPECT_EQ(field("PERSON", "Geloescht", "PNr = ?", {pnr}).toInt(), 1);
    EXPECT_EQ(child<QLabel>(d.get(), "LabelAnzahl")->text(), "Anzahl: 0");
}

TEST_F(MemberDialogTest, FieldChecksKeepTheFocusAndPagesWaitForConfirmation) {
    const int pnr = person("Huber", "Eva", "w");
    auto d = open();
    d->selectPerson(pnr);
    type(d.get(), "GebDat", "1.1.2099");
    QTest::keyClick(child(d.get(), "GebDat"), Qt::Key_Tab);
    QCoreApplication::processEvents();  // the check runs after the focus has left
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "GebDat"));
    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(2);
    EXPECT_EQ(child<QTabWidget>(d.get(), "PageControl")->currentIndex(), 0);
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"error", "Bitte kein Datum in der Zukunft eingeben."},
                                              {"information", "Bitte zuerst Eingaben bestätigen!"}}));
    EXPECT_FALSE(child<QPushButton>(d.get(), "BitBtnStammblatt")->isEnabled());
}

TEST_F(MemberDialogTest, DisplayModeAfterTheInvoiceRun) {
    person("Huber", "Eva", "w", "a");
    storage::updateRows(db, "PROGRAMMSTATUS", {{"JErstellung", 2026}}, "1", {});
    auto d = open();
    EXPECT_TRUE(d->displayMode());
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", storage::displayModeText()}}));
    EXPECT_FALSE(child<QPushButton>(d.get(), "butAnlegen")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d.get(), "butLoeschen")->isEnabled());
    EXPECT_FALSE(child(d.get(), "Beitragsschluessel")->isEnabled());
    EXPECT_TRUE(child(d.get(), "LabelAnzeigemodus")->isVisible());
}

// The partner choice offers men to a woman; OK links both and confirms.
TEST_F(MemberDialogTest, PartnerChoiceLinksBothAndCancellingItUndoesTheEdit) {
    const int eva = person("Huber", "Eva", "w", "a");
    const int max = person("Maier", "Max", "m", "a");
    person("Frau", "Frida", "w", "a");
    auto d = open();
    d->selectPerson(eva);
    // A pending change is undone when the choice ends without a partner.
    type(d.get(), "Ort", "Halle");
    whenShown<TFStammMitgliedPartner>([](TFStammMitgliedPartner* p) { p->reject(); });
    click(d.get(), "BtnPartnerZuordnen");
    EXPECT_EQ(field("PERSON", "Ort", "PNr = ?", {eva}).toString(), "");

    int offered = 0;
    whenShown<TFStammMitgliedPartner>([&](TFStammMitgliedPartner* p) {
        offered = p->findChild<QTableView*>("DBGridPartner")->model()->rowCount();
        EXPECT_EQ(p->chosen(), max);
        p->findChild<QPushButton*>("BitBtnOK")->click();
    });
    click(d.get(), "BtnPartnerZuordnen");
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count("PERSON", "Partner = 1"), 2);
    EXPECT_EQ(partnerOf(db, max), eva);
    EXPECT_TRUE(child<QLabel>(d.get(), "LabelPartner")->text().startsWith("Maier, Max"));
}

}  // namespace
