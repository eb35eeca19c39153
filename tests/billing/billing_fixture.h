/*
 * A gtest fixture that gives each billing test its own TestAssociation and exposes its app
 * context, database and scripted interaction as members. Setup helpers either write rows directly
 * through storage::insertRow (persons) or go through billing::createItem (levies, insurances), so
 * items get their numbers the way the program assigns them. The reading helpers query the same
 * database with db.scalar, and shownAndClear snapshots what the interaction recorded. The members
 * depend on their declaration order, because app, db and ui are all taken from assoc.
 */
#pragma once
// A fresh association (billing year 2026, invoices of 2025 created) with short ways to add
// persons, levies and insurances and to read back what was stored.

#include "billing/assignments.h"
#include "billing/yearly_items.h"
#include "bookkeeping/accounts.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace plvx::test {

class BillingTest : public ::testing::Test {
protected:
    // Must stay declared before app, db and ui, which are initialised from it in declaration
    // order.
    TestAssociation assoc;
    AppContext app = assoc.app();
    storage::Database& db = assoc.db();
    ScriptedInteraction& ui = assoc.ui;
    // The billing year the tests pass to readers such as workOf.
    const int year = 2026;

    // Starts every test with an empty record, so the checks see only messages caused by the test
    // itself.
    BillingTest() { ui.clearRecord(); }

    // A person; a member (with member row) unless the key is 'b'.
    int person(int pnr, const QString& name, const QString& vorname, const QString& key = QStringLiteral("a"),
               bool deleted = false) {
        // Only key "b" makes a non-member; any other key, including an empty one, gives a member.
        const bool member = key != u"b";
        storage::insertRow(db, "PERSON", {{"PNr", pnr}, {"Name", name}, {"Vorname", vorname},
                                          {"Beitragsschluessel", key}, {"Mitglied", member}, {"Geloescht", deleted}});
        // Non-members get no MITGLIED row; members get one with a fixed entry date.
        if (member) storage::insertRow(db, "MITGLIED", {{"MNr", pnr}, {"Eintrittsdatum", QStringLiteral("01.01.2020")}});
        // Returns the number unchanged so a call can stand inline wherever a person number is
        // needed.
        return pnr;
    }

    int levy(const QString& name, const char* amount = "10,00", const QString& kurz = QString()) {
        const auto nr = billing::createItem(app, billing::ItemKind::Levy, {name, kurz, eur(amount)});
        // A failed creation marks the test failed but lets it run on, and 0 is returned as the
        // number.
        EXPECT_TRUE(nr.has_value()) << name.toStdString();
        return nr.value_or(0);
    }
    // No amount is set, and the kind defaults to an individual fee.
    int insurance(const QString& name, const QString& kind = billing::kFeeIndividual) {
        billing::ItemInput in;
        in.Bezeichnung = name;
        in.Beitragsart = kind;
        const auto nr = billing::createItem(app, billing::ItemKind::Insurance, in);
        EXPECT_TRUE(nr.has_value()) << name.toStdString();
        return nr.value_or(0);
    }

    // The year's invoices exist: the billing dialogs only show.
    void enterDisplayMode() { db.exec("UPDATE PROGRAMMSTATUS SET JErstellung = Jahresrechnung"); }

    // Table and condition are spliced into the SQL text and only params are bound; the default "1"
    // counts every row.
    int count(const QString& table, const QString& where = "1", const QVariantList& params = {}) {
        return db.scalar("SELECT count(*) FROM " + table + " WHERE " + where, params).toInt();
    }
    QVariant field(const QString& table, const QString& column, const QString& where, const QVariantList& params) {
        return db.scalar("SELECT " + column + " FROM " + table + " WHERE " + where, params);
    }
    Money money(const QString& table, const QString& column, const QString& where, const QVariantList& params) {
        // Amounts are stored as integer units, so converting back with Money::fromUnits lets
        // results compare against eur(...) values.
        return Money::fromUnits(field(table, column, where, params).toLongLong());
    }
    using Shown = ScriptedInteraction::Shown;
    // Takes the recorded output and empties the record, so a later check sees only newer messages.
    std::vector<Shown> shownAndClear() {
        auto s = ui.shown();
        ui.clearRecord();
        return s;
    }
};

}  // namespace plvx::test
