/*
 * Each test gets a fresh TestAssociation, and the app context, database and scripted interaction
 * are taken from it. The helpers either go through the member logic (person) or write rows
 * straight to storage (garden). They read results back with plain SQL scalars, and shownAndClear
 * hands over the recorded messages.
 */
#pragma once
// A test association with helpers to set up persons, members and gardens directly.

#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace plvx::test {

class MemberTest : public ::testing::Test {
protected:
    TestAssociation assoc;
    // These references are taken from assoc in their initialisers, which works only because
    // members are initialised in declaration order and assoc is declared first.
    AppContext app = assoc.app();
    storage::Database& db = assoc.db();
    ScriptedInteraction& ui = assoc.ui;

    // A person through the member logic; a member when `status` is not 'b'.
    int person(const QString& name, const QString& vorname, const QString& geschlecht = QStringLiteral("m"),
               const QString& status = QStringLiteral("b")) {
        const auto pnr = masterdata::createPerson(app);
        EXPECT_TRUE(pnr.has_value());
        // When no number comes back, the EXPECT records the failure and -1 is returned, so the
        // test goes on without dereferencing an empty optional.
        if (!pnr) return -1;
        EXPECT_TRUE(masterdata::savePerson(app, *pnr, {{"Name", name}, {"Vorname", vorname}, {"Geschlecht", geschlecht}}));
        // 'b' stays an applicant. '-' joins and keeps the status that join sets. Any other key
        // joins and then overwrites the status directly.
        if (status != u"b") {
            EXPECT_TRUE(masterdata::join(app, *pnr, QStringLiteral("01.01.2020")));
            if (status != u"-") storage::updateRows(db, "PERSON", {{"Beitragsschluessel", status}}, "PNr = ?", {*pnr});
        }
        return *pnr;
    }

    // A garden as the garden dialog stores it: designation "12 ", key "000000012 ".
    void garden(const QString& designation, int colony = 1) {
        // A designation ending in a digit gets a trailing space, so "12" is stored as "12 " while
        // "12A" stays as given.
        const QString bez = designation.back().isDigit() ? designation + u' ' : designation;
        storage::insertRow(db, "GARTEN", {{"GNr", gnr(designation)}, {"GBez", bez},
                                          {"Kolonie", colony}, {"Flaeche", 300.0}, {"Paechter", false}});
    }
    static QString gnr(const QString& designation) {
        const QString bez = designation.back().isDigit() ? designation + u' ' : designation;
        // Left-pads with zeros to ten characters: "12" becomes "12 " and then "0000000" + "12 ".
        return QString(10 - bez.size(), u'0') + bez;
    }

    bool tenantFlag(const QString& designation) {
        // The boolean column is read as an integer, where true is 1.
        return db.scalar("SELECT Paechter FROM GARTEN WHERE GNr = ?", {gnr(designation)}).toInt() == 1;
    }
    QVariant field(const QString& table, const QString& column, const QString& where, const QVariantList& params) {
        // Table, column and where are spliced into the SQL text; only params are bound.
        return db.scalar("SELECT " + column + " FROM " + table + " WHERE " + where, params);
    }
    int count(const QString& table, const QString& where = "1 = 1", const QVariantList& params = {}) {
        return db.scalar("SELECT count(*) FROM " + table + " WHERE " + where, params).toInt();
    }
    using Shown = ScriptedInteraction::Shown;
    // Emptying the record lets the next check see only its own messages.
    std::vector<Shown> shownAndClear() {
        auto s = ui.shown();
        ui.clearRecord();
        return s;
    }
};

}  // namespace plvx::test
