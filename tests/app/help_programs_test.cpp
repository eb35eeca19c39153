// The manual and the calculator handed to the system's programs, and what the user hears when
// the system has none.
#include "app/help_programs.h"
#include "common/scripted_interaction.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <set>

using namespace plvx;
using namespace plvx::app;

namespace {

// A system where only the paths in `openable` open and only the programs in `installed` exist.
struct FakeSystem : SystemLauncher {
    // Paths that openLocal reports as opened; every other path fails.
    std::set<QString> openable;
    std::set<QString> installed;
    // Failed attempts are recorded as well, so the cases can show the folder being tried after the
    // manual.
    QStringList opened;   // every attempt, in order
    QStringList started;
    bool openLocal(const QString& path) override {
        opened << path;
        return openable.count(path) > 0;
    }
    QString findProgram(const QString& name) override {
        // An installed program gets the "/usr/bin/" prefix; an empty QString means it was not
        // found.
        return installed.count(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    bool startProgram(const QString& path) override {
        started << path;
        // Starting never fails here, so only the choice of program is tested.
        return true;
    }
};

const QString kManual = QStringLiteral("/home/kasse/PLVX/Infos/Handbuch8.pdf");
const QString kFolder = QStringLiteral("/home/kasse/PLVX/Infos");

TEST(HelpPrograms, ManualWithoutAViewerSaysWhereItIsAndOffersItsFolder) {
    const QString question = "Das Handbuch wurde geschrieben nach:\n" + kManual +
                             "\n\nEs ist kein Programm zum Anzeigen von PDF-Dateien eingerichtet.\n"
                             "Soll der Ordner des Handbuchs geöffnet werden?";
    struct Case {
        const char* name;
        std::set<QString> openable;
        // nullopt queues no answer and expects the question not to be asked at all.
        std::optional<bool> answer;  // to the question, when it is asked
        QStringList opened;
        QStringList information;
    };
    // For example, in "folder fails too" both paths fail, so both appear in opened and the
    // information gives the manual's path.
    const Case cases[] = {
        {"viewer there", {kManual}, std::nullopt, {kManual}, {}},
        {"folder opens", {kFolder}, true, {kManual, kFolder}, {}},
        {"folder not wanted", {}, false, {kManual}, {}},
        {"folder fails too", {}, true, {kManual, kFolder},
         {"Der Ordner lässt sich nicht öffnen. Das Handbuch liegt hier:\n" + kManual}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.openable = c.openable;
        ScriptedInteraction ui;
        if (c.answer) ui.answerYesNo(*c.answer);
        openManual(kManual, system, ui);
        EXPECT_EQ(system.opened, c.opened);
        // An optional holding false still counts as set, so the question is expected whenever an
        // answer was queued.
        EXPECT_EQ(ui.texts("confirmYesNo"), c.answer ? QStringList{question} : QStringList{});
        EXPECT_EQ(ui.texts("information"), c.information);
        // Each queued answer must have been used, so a question that was never asked also fails
        // the case.
        EXPECT_TRUE(ui.allAnswersUsed());
    }
}

TEST(HelpPrograms, CalculatorStartsTheFirstInstalledOrSaysNoneWasFound) {
    FakeSystem none;
    ScriptedInteraction ui;
    startCalculator(none, ui);
    EXPECT_TRUE(none.started.isEmpty());
    EXPECT_EQ(ui.texts("information"),
              QStringList{"Es wurde kein Taschenrechner gefunden.\n"
                          "Installieren Sie zum Beispiel gnome-calculator, kcalc oder galculator."});

    FakeSystem some;
    // Of the two installed programs only kcalc is started; exactly one start happens and nothing
    // is shown.
    some.installed = {"xcalc", "kcalc"};
    ScriptedInteraction quiet;
    startCalculator(some, quiet);
    EXPECT_EQ(some.started, QStringList{"/usr/bin/kcalc"});
    EXPECT_TRUE(quiet.shown().empty());
}

}  // namespace
