// The boundary between the program's errors and Qt's event loop: a slot's storage, file or money
// error is reported and stops there, its transaction rolled back; the wait cursor ends with it.
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"
#include "common/money.h"
#include "common/protocol_log.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"
#include "support/gui_app.h"
#include "support/test_support.h"

#include <QGuiApplication>
#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace plvx;

namespace {

TEST(Guarded, ASlotsErrorIsReportedRolledBackAndGoesNoFurther) {
    test::guiApp();
    test::TestAssociation a;
    AppContext app = a.app();
    QPushButton button;
    int runs = 0;
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] {
             storage::Transaction tx(app.db);
             storage::insertRow(app.db, QStringLiteral("KIND"), {{"KindNr", 1}});
             storage::insertRow(app.db, QStringLiteral("KIND"), {{"KindNr", 1}});  // the same key again
             tx.commit();
         },
         QString()},
        {[] { throw FileError(QStringLiteral("Die Datei kann nicht geschrieben werden."), QStringLiteral("/x")); },
         QStringLiteral("Die Datei kann nicht geschrieben werden.")},
        {[] { (void)Money::fromDouble(1e19); },
         QString::fromUtf8(MoneyOverflow().what())},
    };
    for (const auto& [work, shown] : cases) {
        a.ui.clearRecord();
        QObject::disconnect(&button, nullptr, nullptr, nullptr);
        ui::connectGuarded(&button, &QPushButton::clicked, &button, app, QStringLiteral("KIND"), [&, work = work] {
            ++runs;
            const ui::BusyCursor busy;
            work();
        });
        EXPECT_NO_THROW(button.click());
        ASSERT_FALSE(a.ui.texts("error").isEmpty());
        if (!shown.isEmpty()) EXPECT_EQ(a.ui.texts("error").first(), shown);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the wait cursor ended with the slot
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(app.db.scalar(QStringLiteral("SELECT count(*) FROM KIND")).toInt(), 0);  // rolled back
}

// A programming fault is no user's error: it is not caught and dressed up as one.
TEST(Guarded, AProgrammingFaultIsNotHidden) {
    test::TestAssociation a;
    EXPECT_THROW((void)ui::runGuarded(a.ui, &a.log(), QString(), [] { throw std::logic_error("fault"); }),
                 std::logic_error);
}

}  // namespace
