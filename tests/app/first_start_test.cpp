// The first start in an empty start directory offers the demo association.
#include "app/ui/first_start.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plvx;

TEST(FirstStart, OffersTheDemoOnlyInAnEmptyStartDirectory) {
    const QString cli = qEnvironmentVariable("PLVX_CLI");
    ASSERT_FALSE(cli.isEmpty());
    QTemporaryDir start;

    // "Nein": nothing is made, the program goes on to its own empty association.
    ScriptedInteraction no;
    no.answerYesNo(false);
    EXPECT_FALSE(app::offerDemoOnFirstStart(start.path(), cli, no));
    EXPECT_FALSE(QFileInfo::exists(QDir(start.path()).filePath(QStringLiteral("Demo"))));

    ScriptedInteraction yes;
    yes.answerYesNo(true);
    ASSERT_TRUE(app::offerDemoOnFirstStart(start.path(), cli, yes)) << yes.texts("error").join(u'\n').toStdString();
    EXPECT_EQ(CurrentAssociationFile(start.path()).read().name, QStringLiteral("Demo"));
    EXPECT_TRUE(QFileInfo::exists(QDir(start.path()).filePath(QStringLiteral("Demo/Daten/plvx.db"))));

    // Once an association is there, nobody is asked again.
    ScriptedInteraction later;
    EXPECT_FALSE(app::offerDemoOnFirstStart(start.path(), cli, later));
    EXPECT_TRUE(later.shown().empty());
}
