// The main window's commands open the dialogs of the other areas, after their checks, and let
// them go again.
#include "app/ui/command_dialogs.h"
#include "app/ui/main_window.h"
#include "billing/ui/invoice_window.h"
#include "bookkeeping/closing_control.h"
#include "bookkeeping/ui/chart_window.h"
#include "bookkeeping/ui/closing_control_dialog.h"
#include "lists/ui/special_list_dialog.h"
#include "storage/row_writer.h"
#include "support/gui_app.h"
#include "support/test_support.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace plvx;
using namespace plvx::app;

namespace {

// Notes every modal dialog that shows, lets `act` work on it, then closes it with "Abbrechen".
class DialogCloser {
public:
    // Runs once for each dialog, after the dialog is noted and before it is rejected. When empty,
    // the dialog is only noted and closed.
    std::function<void(QDialog*)> act;
    QStringList seen;  // class names without namespace, in the order shown

    // Polling starts in the constructor, so the closer must exist before the command runs. The 5
    // ms ticks are handled inside the event loop of whichever modal dialog is open.
    DialogCloser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // activeModalWidget is the topmost modal window, so a dialog opened from inside
            // another is handled first. Modal windows that are not QDialogs fail the cast and are
            // skipped.
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            // The property marks a dialog as seen, so it is noted and acted on only once. Later
            // ticks that still find it visible just reject it again.
            if (!d->property("closerSaw").toBool()) {
                d->setProperty("closerSaw", true);
                // Keeps the last part after "::". For example, "plvx::bookkeeping::TFKontenplan"
                // becomes "TFKontenplan".
                seen << QString::fromLatin1(d->metaObject()->className()).section(QStringLiteral("::"), -1);
                if (act) act(d);
            }
            // Rejects after act, so clicks made by act run first; this is the "Abbrechen" the
            // class comment speaks of.
            d->reject();
        });
        timer_.start();
    }

private:
    // A member, so destroying the closer at the end of run stops the polling before the next run
    // builds its own closer.
    QTimer timer_;
};

class CommandDialogsTest : public ::testing::Test {
protected:
    // The clock is fixed at 2 October 2022. The open year is therefore 2022, and closing it is
    // refused because the calendar year is not over.
    CommandDialogsTest() : a(QDate(2022, 10, 2)) {
        test::guiApp();
        // Without this, rejecting a dialog while no other window shows could make the application
        // quit.
        QApplication::setQuitOnLastWindowClosed(false);
        w = std::make_unique<TFMain>(a.paths().startDir, a.clock, a.ui);
        // Every login yields a user with all rights, so no login dialog shows and no command is
        // blocked for lack of rights.
        w->setLoginHandler([] { return CurrentUser{std::nullopt, Rights::all(), true}; });
        registerCommandDialogs(*w);
        w->startUp();
    }
    // The dialogs the command showed; none of them is left behind.
    QStringList run(const QString& command, std::function<void(QDialog*)> act = {}) {
        // Built before runCommand, so its timer already polls when the command's first modal
        // dialog enters its event loop.
        DialogCloser closer;
        closer.act = std::move(act);
        // True only when the command got through to its dialog. Checks that stop it leave this
        // false.
        opened = w->runCommand(command);
        // Every dialog must be gone once the command returns. One left as a child of the main
        // window would be found here.
        EXPECT_TRUE(w->findChildren<QDialog*>().isEmpty()) << command.toStdString();
        return closer.seen;
    }
    // Looks the button up by its command key. Its text can differ from the key, as the caption
    // test shows: the key "Kassenbericht / EÜR" reads "GuV".
    QString caption(const char* command) { return w->commandButton(QString::fromUtf8(command))->text(); }

    // Declared before w, so w is destroyed first, while the association it was built from still
    // exists.
    test::TestAssociation a;
    std::unique_ptr<TFMain> w;
    bool opened = false;
};

TEST_F(CommandDialogsTest, EachCommandOpensItsDialog) {
    // A garden, a member and a confirmed closing form let every command pass the checks that
    // ChecksStillStopTheirCommands shows stopping an empty database.
    storage::insertRow(a.db(), "GARTEN", {{"GNr", "0000000001"}, {"GBez", "1 "}, {"Kolonie", 1}});
    storage::insertRow(a.db(), "PERSON", {{"PNr", 1}, {"Name", "Adler"}, {"Mitglied", true}, {"Geloescht", false}});
    a.db().exec("UPDATE ABSCHLUSSSTEUERUNG SET Bestaetigt = 1");
    // Each entry pairs a command key with the class names of the dialogs it shows, in the order
    // shown.
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"Mitglieder", {"TFStammMitgliedPflegen"}},
        {"Verein", {"TFStammVereinPflegen"}},
        {"Gärten", {"TFStammGartenPflegen"}},
        {"Kolonien", {"TFStammKolonie"}},
        {"Listen", {"TwinListenStamm"}},
        {"Vorschau", {"TFAbJahresVorschau"}},
        {"Kontenplan", {"TFKontenplan"}},
        {"Steuersätze", {"TFSteuersaetze"}},
        {"Belege", {"TFBuchungsjahr", "TFBuchBuchVorlauf"}},  // the year is asked first
        {"EB-Werte", {"TFEBWerte"}},
        {"Kontoauszug einlesen", {"StatementWindow"}},
        {"Wasser", {"TFAbWasser"}},
        {"Strom", {"TFAbStrom"}},
        {"Kto-Stand", {"TFBuchKontenstand"}},
        {"Kto-Blätter", {"TFBuchKontenblatt"}},
        {"Journal", {"TFBuchJournal"}},
        {"SuSa -Liste", {"TFBuchSummenSalden"}},
        {"Offene JRg", {"TFBuchOffeneJR"}},
        {"Kassenbericht / EÜR", {"TFBuchGuVAufbau"}},
        {"Vermögensübersicht", {"TFBuchBilanzAufbau"}},
        {"Bezahlte JRg", {"TFAbfrageJahr"}},
    };
    for (const auto& [command, dialogs] : expected) {
        // A disabled button would show nothing, so the test stops at the first one instead of
        // reporting every later mismatch.
        ASSERT_TRUE(w->commandButton(command)->isEnabled()) << command.toStdString();
        EXPECT_EQ(run(command), dialogs) << command.toStdString();
        EXPECT_TRUE(opened) << command.toStdString();
    }
    // None of the commands may have reported an error on the way.
    EXPECT_EQ(a.ui.texts("error"), QStringList{});
}

// What belongs to an area above the dialog's own comes from the main window: the billing year's
// closing in the invoice window, the insured persons' list in the list menu.
TEST_F(CommandDialogsTest, TheMainWindowHandsOverWhatLiesAboveADialogsArea) {
    storage::insertRow(a.db(), "GARTEN", {{"GNr", "0000000001"}, {"GBez", "1 "}, {"Kolonie", 1}});
    storage::insertRow(a.db(), "PERSON", {{"PNr", 1}, {"Name", "Adler"}, {"Mitglied", true}, {"Geloescht", false}});
    bool closingLive = false;
    // Only the invoice window is inspected; any other dialog is closed untouched.
    run("JahresRg", [&](QDialog* d) {
        if (auto* invoices = qobject_cast<billing::TFAbJahresErstellung*>(d))
            closingLive = invoices->button("Jahresrechnung", "Rg Abschliessen")->isEnabled();
    });
    EXPECT_TRUE(closingLive);
    QString insured;
    run("Listen", [&](QDialog* d) {
        auto* menu = qobject_cast<lists::ui::TwinListenStamm*>(d);
        if (!menu) return;
        // Replacing showDialog names the list dialog instead of showing it, and keeps the full
        // class name with its namespace.
        menu->showDialog = [&](QDialog& list) { insured = QString::fromLatin1(list.metaObject()->className()); };
        menu->button("Versicherte")->click();
    });
    // The list lives in the billing area even though the list menu opens it.
    EXPECT_EQ(insured, "plvx::billing::TFListSonderVersicherung");
}

TEST_F(CommandDialogsTest, ChecksStillStopTheirCommands) {
    // With an empty database the garden check stops "Mitglieder"; its message is the first entry
    // expected below.
    EXPECT_EQ(run("Mitglieder"), QStringList{});
    EXPECT_FALSE(opened);
    // The unconfirmed form opens the closing control; given up there, "Belege" stays shut.
    EXPECT_EQ(run("Belege"), QStringList{"TFAbschlussSteuerung"});
    EXPECT_FALSE(opened);
    // Both messages, in the order the two stopped commands raised them.
    EXPECT_EQ(a.ui.texts("information"), (QStringList{"Bitte erst die Gärten und Kolonien eingeben",
                                                       "Bitte erst Buchhaltungsform festlegen!"}));

    // Confirmed there, the command goes on to its dialog.
    const QStringList seen = run("EB-Werte", [](QDialog* d) {
        // Confirming the form lets the command go on to TFEBWerte, which the closer rejects on a
        // later tick.
        if (auto* control = qobject_cast<bookkeeping::TFAbschlussSteuerung*>(d)) control->okButton()->click();
    });
    EXPECT_EQ(seen, (QStringList{"TFAbschlussSteuerung", "TFEBWerte"}));
    EXPECT_TRUE(opened);
}

TEST_F(CommandDialogsTest, ClosingDialogsSetTheClosingCaptions) {
    // Before any dialog, the caption shows the stored method.
    ASSERT_EQ(caption("Kassenbericht / EÜR"), QStringLiteral("GuV"));
    // Choosing the income-surplus statement shows at once; given up, the stored method returns.
    QStringList whileOpen;
    run("Belege", [&](QDialog* d) {
        if (auto* control = qobject_cast<bookkeeping::TFAbschlussSteuerung*>(d)) {
            // Choosing the income-surplus method changes the main window's captions while the
            // dialog is still open.
            control->eau()->click();
            whileOpen = {caption("GUV erstellen"), caption("Bilanz erstellen"), caption("Kassenbericht / EÜR"),
                         caption("Vermögensübersicht")};
        }
    });
    // closingCommandCaptions("e") gives the four captions in the order they are read above.
    EXPECT_EQ(whileOpen, bookkeeping::closingCommandCaptions("e"));
    // After the dialog is given up, the stored method's caption "GuV erstellen" returns.
    EXPECT_EQ(caption("GUV erstellen"), QStringLiteral("GuV erstellen"));

    // The chart of accounts passes on what its closing-method dialog announces.
    QString fromChart;
    run("Kontenplan", [&](QDialog* d) {
        auto* chart = qobject_cast<bookkeeping::TFKontenplan*>(d);
        // A failing ASSERT here only leaves the lambda, so fromChart stays empty and the check
        // below fails as well.
        ASSERT_NE(chart, nullptr);
        // The signal is emitted while the chart is open, to see whether the main window takes the
        // captions over.
        Q_EMIT chart->closingCaptionsChanged(bookkeeping::closingCommandCaptions("e"));
        fromChart = caption("Vermögensübersicht");
    });
    EXPECT_EQ(fromChart, QStringLiteral("Vermögensübersicht"));
    // Afterwards the window shows the stored method of the open year again.
    EXPECT_EQ(caption("Kassenbericht / EÜR"), QStringLiteral("GuV"));
}

TEST_F(CommandDialogsTest, ClosingCommandsMoveTheOpenYearAndItsLabel) {
    EXPECT_EQ(w->bookkeepingYearLabel()->text(), QStringLiteral("2022"));
    // On 2 October 2022 the year cannot be closed; only the information text results.
    run("Jahr abschließen");
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Der Jahresabschluss ist erst nach Ablauf des Kalenderjahres möglich!"});
    // One OK is queued for the first "Vorjahr öffnen", which moves the open year from 2022 to
    // 2021.
    a.ui.answerOkCancel(true);
    run("Vorjahr öffnen");
    EXPECT_EQ(w->bookkeepingYearLabel()->text(), QStringLiteral("2021"));
    // From 2021 the step is refused with a message; allAnswersUsed then confirms the one queued
    // answer was taken.
    run("Vorjahr öffnen");
    EXPECT_EQ(a.ui.texts("information").last(), QStringLiteral("Der Jahresabschluss ist bereits zurückgenommen!"));
    EXPECT_TRUE(a.ui.allAnswersUsed());
}

TEST_F(CommandDialogsTest, AssociationNameIsReadAgainAfterVerein) {
    // The name is changed straight in the database, so the title only shows it once "Verein" has
    // run and the name is read again.
    a.db().exec("UPDATE VEREIN SET Name = 'Gartenfreunde Süd e.V.'");
    EXPECT_NE(w->windowTitle(), QStringLiteral("PLVS 8.0 Gartenfreunde Süd e.V."));
    EXPECT_EQ(run("Verein"), QStringList{"TFStammVereinPflegen"});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("PLVS 8.0 Gartenfreunde Süd e.V."));
}

TEST_F(CommandDialogsTest, StartUpPutsTheReportLayoutsInPlace) {
    // The fixture's startUp must already have written both layout files into the reports
    // directory.
    for (const QString& f : {QStringLiteral("RvP_Standard.rav"), QStringLiteral("RvP_Protokoll.rav")})
        EXPECT_TRUE(QFileInfo::exists(QDir(a.paths().reportsDir()).filePath(f))) << f.toStdString();
}

}  // namespace
