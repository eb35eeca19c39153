#pragma once
// A test association with shortcuts to set up gardens, persons, tenancies and meters directly,
// for the garden, colony and association-record tests.

#include "masterdata/gardens.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace plvx::test {

class GardenTest : public ::testing::Test {
protected:
    TestAssociation assoc;
    AppContext app = assoc.app();
    storage::Database& db = assoc.db();
    ScriptedInteraction& ui = assoc.ui;

    // A garden through the garden logic; its key.
    QString garden(const QString& typed, int colony = 1, double area = 300) {
        masterdata::GardenData g;
        g.Kolonie = colony;
        g.Flaeche = area;
        const auto gnr = masterdata::createGarden(app, typed, g);
        EXPECT_TRUE(gnr.has_value()) << typed.toStdString();
        return gnr.value_or(QString());
    }
    void person(int pnr, const QString& name, const QString& vorname, const QString& status = QStringLiteral("a"),
                bool deleted = false) {
        storage::insertRow(db, "PERSON", {{"PNr", pnr}, {"Name", name}, {"Vorname", vorname},
                                          {"Beitragsschluessel", status}, {"Geloescht", deleted}});
    }
    void tenancy(int pnr, const QString& gnr, bool flag = true) {
        storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr}});
        if (flag) storage::updateRows(db, "GARTEN", {{"Paechter", true}}, "GNr = ?", {gnr});
    }
    void meter(const QString& table, int nr, const QString& gnr, bool flag = true, bool deleted = false) {
        storage::insertRow(db, table, {{"IZNr", nr}, {"ZNr", QString::number(nr)}, {"GNr", gnr},
                                       {"Guthaben", storage::mv(Money())}, {"Geloescht", deleted}});
        const QString flagField = table == u"WASSERZAEHLER" ? QStringLiteral("Wasserzaehler") : QStringLiteral("Stromzaehler");
        if (flag) storage::updateRows(db, "GARTEN", {{flagField, true}}, "GNr = ?", {gnr});
    }
    int count(const QString& table) { return db.scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    // The billing year's invoices exist and the year is not closed.
    void enterDisplayMode() {
        db.exec("UPDATE PROGRAMMSTATUS SET JErstellung = Jahresrechnung");
    }
};

}  // namespace plvx::test
