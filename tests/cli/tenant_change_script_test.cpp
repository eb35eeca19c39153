// A year of garden 12 as a treasurer scripts it with plvx-cli alone: the garden changes its tenant
// on 26.05. with an interim reading of the water meter, the old tenant gets his interim final
// settlement, the new one her advance and, at the year's end, her first settlement; her partner
// pays the partner contribution on her annual invoice. Every figure is worked out by hand below
// from the settlement and invoice rules, not taken from the program.
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

class TenantChangeScript : public ::testing::Test {
protected:
    test::TempStartDir dir{QString()};
    QString today = QStringLiteral("02.01.2026");

    test::CliResult cli(const QStringList& args) {
        const test::CliResult r = test::runCli(dir.startDir(), QStringList{"--verein", "Kolonie", "--today", today} + args);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        return r;
    }
    QJsonObject json(const QStringList& args) {
        return QJsonDocument::fromJson(cli(QStringList{"--json"} + args).out.toUtf8()).object();
    }
    int pnrOf(const QString& vorname) {
        for (const QJsonValue& p : json({"person", "list"}).value("rows").toArray())
            if (p.toObject().value("Vorname").toString() == vorname) return p.toObject().value("PNr").toInt();
        ADD_FAILURE() << "no person " << vorname.toStdString();
        return 0;
    }
    // The water settlement of a type, from the list of the year.
    QJsonObject settlement(const QString& type) {
        for (const QJsonValue& s : json({"settlement", "list", "w", "--year", "2026"}).value("rows").toArray())
            if (s.toObject().value("RTyp").toString() == type) return s.toObject();
        ADD_FAILURE() << "no settlement " << type.toStdString();
        return {};
    }
};

TEST_F(TenantChangeScript, InterimReadingSplitsTheYearAndThePartnerPaysOnTheInvoice) {
    // --- The association on 02.01.2026 ----------------------------------------------------------
    cli({"--yes", "init"});
    cli({"prices", "set", "--pacht1", "0,30"});
    cli({"fees", "set", "a", "--land", "20,00", "--vereinsbeitrag", "40,00", "--beitrag1", "0", "--beitrag2", "0"});
    cli({"fees", "set", "e", "--land", "10,00", "--vereinsbeitrag", "15,00", "--beitrag1", "0", "--beitrag2", "0"});
    cli({"garden", "add", "--bez", "12", "--kolonie", "1", "--flaeche", "400", "--pachtpreis", "1"});
    test::writeTextFile(dir.path("personen.csv"), "Name;Vorname;Geschlecht;Strasse;PLZ;Ort\n"
                                                  "Paechter;Paul;m;Am Weg 1;04109;Leipzig\n"
                                                  "Neumann;Nora;w;Am Weg 2;04109;Leipzig\n"
                                                  "Neumann;Nils;m;Am Weg 2;04109;Leipzig\n");
    cli({"import", "persons", dir.path("personen.csv")});
    const QString paul = QString::number(pnrOf("Paul")), nora = QString::number(pnrOf("Nora")),
                  nils = QString::number(pnrOf("Nils"));
    for (const QString& member : {paul, nora})
        cli({"person", "set", member, "Mitglied=ja", "Eintrittsdatum=01.01.2020", "Beitragsschluessel=a",
             "Zahlungsartschluessel=u"});
    cli({"person", "set", nils, "Mitglied=ja", "Eintrittsdatum=01.01.2020"});
    cli({"person", "partner", nora, nils});
    cli({"person", "set", nils, "Beitragsschluessel=e"});
    cli({"tenancy", "start", "12", paul});

    // Water: price class 1 at 2,00 per cbm, 7 % tax, the year of the billing year settled; the main
    // meter's basic fee of 73,00 over its one meter, an advance of 50 % of a year's gross.
    cli({"consumption", "settings", "w", "--method", "o", "--period", "current", "--preis1", "2,00", "--mwst", "7",
         "--jahresrechnung", "1"});
    cli({"mainmeter", "set", "w", "1", "--grundpreis", "73,00", "--prozent", "50"});
    cli({"meter", "add", "w", "--garten", "12", "--nummer", "W12", "--hauptzaehler", "1", "--preisklasse", "1", "--stand",
         "100", "--date", "31.12.2025"});

    // --- 26.05.2026: Paul leaves, the meter reads 130,5 ---------------------------------------
    today = QStringLiteral("26.05.2026");
    test::CliResult r = cli({"--yes", "tenancy", "end", "12", "--date", "26.05.2026", "--wasser", "130,5",
                             "--rechnungsdatum", "26.05.2026"});
    EXPECT_TRUE(r.out.contains("Zwischenablesung Wasserzähler W12 am 26.05.2026: 130,5")) << r.out.toStdString();
    // ZwV for Paul, from the annual reading of 2025 (100 on 31.12.2025) to the interim reading
    // (130,5 on 26.05.2026):
    //   days        31 (Jan) + 28 + 31 + 30 + 26 (May) = 146
    //   consumption 130,5 − 100 = 30,5 cbm            → 30,5 × 2,00 = 61,00
    //   basic fee   73,00 / 1 meter × 146 / 365       = 29,20
    //   net 90,20; tax 7 % = 6,314                    → 6,31; gross 96,51
    //   no advance for the leaving tenant, no credit on the new meter: amount 96,51
    QJsonObject zwv = settlement("ZwV");
    EXPECT_EQ(zwv.value("PNr").toInt(), paul.toInt());
    EXPECT_EQ(zwv.value("VerbrTage").toInt(), 146);
    EXPECT_EQ(zwv.value("Verbrauch").toDouble(), 30.5);
    EXPECT_EQ(zwv.value("NVerbrBetrag").toString(), "61.00");
    EXPECT_EQ(zwv.value("Grund_HWW").toString(), "29.20");
    EXPECT_EQ(zwv.value("AnteilSteuer").toString(), "6.31");
    EXPECT_EQ(zwv.value("BruttoBetrag").toString(), "96.51");
    EXPECT_EQ(zwv.value("Voraus").toString(), "0.00");
    EXPECT_EQ(zwv.value("RBetrag").toString(), "96.51");

    // --- 01.06.2026: Nora takes the garden ------------------------------------------------------
    today = QStringLiteral("01.06.2026");
    cli({"tenancy", "start", "12", nora});
    cli({"settle", "w", "--meter", "W12", "--type", "ZwN", "--date", "01.06.2026"});
    // ZwN for Nora: the same readings give the same gross 96,51 over d1 = 146 days; her days are
    // 365 − 146 = 219, the advance 96,51 / 146 × 219 = 144,765, of it 50 % = 72,3825 → 72,38.
    // Only the advance is billed: amount 72,38, and it becomes the meter's credit.
    QJsonObject zwn = settlement("ZwN");
    EXPECT_EQ(zwn.value("PNr").toInt(), nora.toInt());
    EXPECT_EQ(zwn.value("VerbrTage").toInt(), 219);
    EXPECT_EQ(zwn.value("BruttoBetrag").toString(), "0.00");
    EXPECT_EQ(zwn.value("Voraus").toString(), "72.38");
    EXPECT_EQ(zwn.value("RBetrag").toString(), "72.38");

    // --- 31.12.2026: the annual reading, Nora's first settlement --------------------------------
    today = QStringLiteral("31.12.2026");
    cli({"reading", "add", "w", "W12", "--date", "31.12.2026", "--stand", "160,5"});
    cli({"settle", "w", "--meter", "W12", "--type", "EmZ", "--date", "31.12.2026"});
    // EmZ from the interim reading (130,5 on 26.05.) to the annual one (160,5 on 31.12.):
    //   days        5 (May) + 30 + 31 + 31 + 30 + 31 + 30 + 31 (Dec) = 219
    //   consumption 30 cbm                              → 60,00
    //   basic fee   73,00 × 219 / 365                   = 43,80
    //   net 103,80; tax 7,266 → 7,27; gross 111,07
    //   advance     a full year's gross 111,07 × 365 / 219 = 185,1167, of it 50 % = 92,558 → 92,56
    //   credit      the ZwN advance 72,38
    //   amount      111,07 + 92,56 − 72,38 = 131,25
    QJsonObject emz = settlement("EmZ");
    EXPECT_EQ(emz.value("PNr").toInt(), nora.toInt());
    EXPECT_EQ(emz.value("VerbrTage").toInt(), 219);
    EXPECT_EQ(emz.value("Verbrauch").toDouble(), 30.0);
    EXPECT_EQ(emz.value("Grund_HWW").toString(), "43.80");
    EXPECT_EQ(emz.value("BruttoBetrag").toString(), "111.07");
    EXPECT_EQ(emz.value("Voraus").toString(), "92.56");
    EXPECT_EQ(emz.value("Guthaben").toString(), "72.38");
    EXPECT_EQ(emz.value("RBetrag").toString(), "131.25");
    // The year's consumption row: 160,5 − 100 = 60,5 between the two annual readings.
    const QJsonArray consumption = json({"reading", "consumption", "w", "--year", "2026"}).value("rows").toArray();
    ASSERT_EQ(consumption.size(), 1);
    EXPECT_EQ(consumption.at(0).toObject().value("Verbrauch").toDouble(), 60.5);
    EXPECT_EQ(json({"meter", "list", "w"}).value("rows").toArray().at(0).toObject().value("Guthaben").toString(), "92.56");

    // --- The annual invoices of 2026 --------------------------------------------------------------
    cli({"--yes", "invoices", "create", "--date", "31.12.2026"});
    // Nils pays the partner contribution (key e) and has nothing of his own: no invoice; his fees
    // go on Nora's. Nora, tenant of garden 12 at the run:
    //   lease 400 m² × 0,30                 = 120,00  (p)
    //   her fees (a): Land 20,00 (l), Verein 40,00 (b)
    //   partner's fees (e): Verein 15,00 (e), Land 10,00 (f)
    //   water: her final settlement EmZ 131,25 (w); ZwN and Paul's ZwV are interim, not invoiced
    //   total 120,00 + 20,00 + 40,00 + 15,00 + 10,00 + 131,25 = 336,25
    // Paul, without a garden by then: his fees 20,00 + 40,00 = 60,00.
    QMap<int, QString> totals;
    for (const QJsonValue& i : json({"invoices", "list", "--year", "2026"}).value("rows").toArray())
        totals.insert(i.toObject().value("PNr").toInt(), i.toObject().value("Rechnungsbetrag").toString());
    EXPECT_EQ(totals, (QMap<int, QString>{{nora.toInt(), "336.25"}, {paul.toInt(), "60.00"}}));

    const QJsonObject invoice = json({"invoices", "show", "2026" + nora});
    EXPECT_EQ(invoice.value("JAHRESRECHNUNG").toObject().value("NamePartner").toString(), "Nils Neumann");
    QStringList lines;
    for (const QJsonValue& l : invoice.value("RECHNUNGSDETAIL").toArray())
        lines << l.toObject().value("Kennzeichen").toString() + u' ' + l.toObject().value("Betrag").toString();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"b 40.00", "e 15.00", "f 10.00", "l 20.00", "p 120.00", "w 131.25"}));
}

}  // namespace
