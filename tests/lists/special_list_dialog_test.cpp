// The list menu opens each list's dialog; the special list dialogs hand their list to preview
// and printer and check their fields first.
#include "billing/ui/participant_list_dialogs.h"
#include "lists/ui/special_list_dialog.h"
#include "storage/row_writer.h"
#include "support/gui_app.h"
#include "support/test_support.h"

#include <QButtonGroup>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace plvx;
using namespace plvx::lists;
using storage::insertRow;

namespace {

// The one person is a woman, not a member, born in 1976.
class SpecialListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        insertRow(a.db(), "PERSON", {{"PNr", 1}, {"Name", "Berg"}, {"Vorname", "Bea"}, {"Geschlecht", "w"},
                                     {"Beitragsschluessel", "b"}, {"Mitglied", false}, {"Geloescht", false},
                                     {"GebDat", "14.05.1976"}});
    }
    test::TestAssociation a;
};

TEST_F(SpecialListDialogTest, TheListMenuOpensEachList) {
    AppContext app = a.app();
    lists::ui::TwinListenStamm menu(app);
    EXPECT_EQ(menu.windowTitle(), "Listen Stammdaten");
    QStringList opened;
    // Each dialog the menu opens is recorded by object name and title instead of being shown; the
    // standard list has an empty object name.
    menu.showDialog = [&](QDialog& d) { opened << d.objectName() + u'|' + d.windowTitle(); };
    // The insured list is built from the billing dialog given here.
    menu.makeInsuredList = [](AppContext& app, QWidget* parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<billing::TFListSonderVersicherung>(app, parent);
    };
    for (const char* caption : {"Standard", "Mitglieder", "Pächter", "Versicherte", "Geburtstage", "Kinder"}) {
        // A missing caption stops the test before it can be clicked.
        ASSERT_TRUE(menu.button(QString::fromUtf8(caption))) << caption;
        menu.button(QString::fromUtf8(caption))->click();
    }
    EXPECT_EQ(opened, (QStringList{"|Standardlisten", "TFListSonderMitglied|Liste der Mitglieder",
                                   "TFListSonderPaechter|Liste der Pächter",
                                   "TFListSonderVersicherung|Liste der Versicherungsteilnehmner",
                                   "TFListSonderFeier|Liste der Geburtstage und Jubiläen",
                                   "TFListSonderKinder|Mitglieder mit Kindern"}));
}

TEST_F(SpecialListDialogTest, MembersAndAnniversariesGoToPreviewWithTheirHeadings) {
    AppContext app = a.app();
    QStringList headings;
    auto capture = [&](const reports::ReportRequest& r) { headings << r.report + ": " + r.parameter("P_Ueberschrift"); };

    lists::ui::SpecialListDialog members(app, SpecialList::Mitglieder);
    members.showPreview = capture;
    members.status()->button(5)->click();      // "Bewerber"
    members.geschlecht()->button(1)->click();  // "weiblich"
    members.vorschau()->click();

    lists::ui::SpecialListDialog feier(app, SpecialList::Jubilaeen);
    feier.showPreview = capture;
    // The anniversary list has no control file.
    EXPECT_FALSE(feier.steuerdatei());
    // An empty year gives one error and no preview.
    feier.jahr()->setText("");
    feier.vorschau()->click();
    // "26" is taken as 2026, as the heading shows.
    feier.jahr()->setText("26");
    feier.vorschau()->click();
    // Only two headings arrive, since the click with the empty year produced none.
    EXPECT_EQ(headings, (QStringList{"RepMitglieder: Bewerber / weiblich", "RepFeier: Geburtstage und Jubiläen für 2026"}));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Bitte eine Jahreszahl angeben!"});
}

}  // namespace
