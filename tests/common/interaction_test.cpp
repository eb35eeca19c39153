/*
 * Tests the year-input check and ScriptedInteraction, which records every text it shows along with
 * its kind, and answers questions from queues filled beforehand. Answers are queued separately for
 * yes/no, ok/cancel and text, and each kind is used first in, first out. Asking a question with no
 * queued answer of the matching kind throws std::logic_error that carries the question text.
 * Progress calls are recorded with their kind, caption and value. The cancel threshold set by
 * cancelProgressAfter counts again from zero at every progressStart.
 */
#include "common/scripted_interaction.h"
#include "common/year_input.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace plvx;

namespace {

// Every refused year must produce exactly this one error text. It is compared verbatim, so any
// change to the wording fails here.
const QString kYearError = QStringLiteral("Bitte geben Sie eine vierstellige Jahreszahl grösser 1900 ein.");

TEST(YearInput, AcceptsYearsFrom1900To2200AfterRemovingBlanks) {
    // Both bounds are inclusive. Blanks anywhere in the text are removed before the year is read,
    // so " 20 22 " gives 2022.
    const std::pair<const char*, int> accepted[] = {{"2022", 2022}, {"1900", 1900}, {"2200", 2200}, {" 20 22 ", 2022}};
    for (const auto& [text, year] : accepted) {
        ScriptedInteraction ui;
        EXPECT_EQ(checkYearInput(text, ui), year) << text;
        // An accepted year shows nothing at all, not even an information.
        EXPECT_TRUE(ui.shown().empty()) << text;
    }
    // These cover both sides of the range, empty and blank-only input, a letter, too few digits
    // and a sign. Each returns 0 and shows exactly one error.
    for (const char* text : {"1899", "2201", "", "    ", "20a2", "22", "-2022"}) {
        ScriptedInteraction ui;
        EXPECT_EQ(checkYearInput(text, ui), 0) << text;
        EXPECT_EQ(ui.texts("error"), QStringList{kYearError}) << text;
    }
}

TEST(ScriptedInteraction, RecordsEveryTextWithItsKindAndAnswersInOrder) {
    ScriptedInteraction ui;
    // The two yes/no answers come back in the order they were queued: first false, then true.
    ui.answerYesNo(false);
    ui.answerYesNo(true);
    ui.answerOkCancel(true);
    ui.answerText(QStringLiteral("KGV Nord"));
    // A queued nullopt is the answer for a text dialog the user cancelled.
    ui.answerText(std::nullopt);

    ui.information("i");
    ui.warning("w");
    EXPECT_FALSE(ui.confirmYesNo("Jahr 2022 korrekt?"));
    EXPECT_TRUE(ui.confirmYesNo("noch einmal?"));
    // This question uses the queued ok/cancel answer. It is recorded as confirmOkCancel with its
    // own fixed text.
    EXPECT_TRUE(ui.longOperationQuestion());
    EXPECT_EQ(ui.askText("Neuer Ordner", "Bitte PLV-Name eingeben", "test"), QStringLiteral("KGV Nord"));
    EXPECT_FALSE(ui.askText("Neuer Ordner", "Bitte PLV-Name eingeben", "test").has_value());
    ui.error("e");
    // All five queued answers have been consumed by now.
    EXPECT_TRUE(ui.allAnswersUsed());

    // askText records only its prompt, not the title or the default text.
    const std::vector<ScriptedInteraction::Shown> expected{
        {"information", "i"},
        {"warning", "w"},
        {"confirmYesNo", "Jahr 2022 korrekt?"},
        {"confirmYesNo", "noch einmal?"},
        {"confirmOkCancel", "Diese Operation kann einige Minuten dauern.\n\rWollen Sie trotzdem fortfahren?"},
        {"askText", "Bitte PLV-Name eingeben"},
        {"askText", "Bitte PLV-Name eingeben"},
        {"error", "e"},
    };
    EXPECT_EQ(ui.shown(), expected);
    // texts(kind) keeps only the texts of that kind, in the order they were shown.
    EXPECT_EQ(ui.texts("confirmYesNo"), QStringList({"Jahr 2022 korrekt?", "noch einmal?"}));
}

TEST(ScriptedInteraction, AQuestionWithoutAQueuedAnswerFailsLoudlyWithItsText) {
    ScriptedInteraction ui;
    ui.answerOkCancel(true);  // an answer of the other kind does not count
    try {
        ui.confirmYesNo("Jahr 2022 korrekt?");
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Jahr 2022 korrekt?"), std::string::npos) << e.what();
    }
    // The text queue is empty as well, so askText throws too.
    EXPECT_THROW(ui.askText("Neuer Ordner", "Bitte PLV-Name eingeben", "test"), std::logic_error);
    // The unused ok/cancel answer is still queued, so this is false.
    EXPECT_FALSE(ui.allAnswersUsed());
}

TEST(ScriptedInteraction, ProgressIsRecordedAndCancelledAfterKUpdatesOfEachRun) {
    ScriptedInteraction ui;
    // Cancel after two updates. The count starts again with each run, so both runs stop at 2.
    ui.cancelProgressAfter(2);
    for (int run = 0; run < 2; ++run) {
        ui.progressStart("Jahresrechnung", "Rechnungen erstellen", 10);
        int updates = 0;
        while (!ui.progressCancelled() && updates < 10) ui.progressUpdate(++updates);
        ui.progressEnd();
        EXPECT_EQ(updates, 2) << run;
    }
    // Each run records a start, two updates and an end: four entries per run, eight in all.
    ASSERT_EQ(ui.progress().size(), 8u);
    EXPECT_EQ(ui.progress()[0].kind, "start");
    EXPECT_EQ(ui.progress()[0].caption, "Jahresrechnung");
    EXPECT_EQ(ui.progress()[0].value, 10);
    EXPECT_EQ(ui.progress()[2].value, 2);
    EXPECT_EQ(ui.progress()[3].kind, "end");

    // A negative threshold turns cancelling off.
    ui.cancelProgressAfter(-1);
    ui.progressStart("x", "y", 1);
    ui.progressUpdate(1);
    EXPECT_FALSE(ui.progressCancelled());
}

}  // namespace
