// Printing a long list: an address list of 2,000 persons (each with a garden) to PDF, through
// the same steps as the standard-list dialog (print order, report, drawing, file).
#include "common/clock.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "lists/standard_list.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "storage/association_setup.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QDir>
#include <QFileInfo>
#include "bench_app.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace plvx;

namespace {

constexpr int kPersons = 2000;

// Only the list and the PDF are timed. The association, its report files and all 2,000 persons are
// built once before the loop, and each iteration writes over the same adressen.pdf.
void BM_AddressListPdf(benchmark::State& state) {
    bench::ensureApplication();
    QTemporaryDir dir;
    const AssociationPaths paths{dir.path(), QStringLiteral("Verein")};
    FixedClock clock(QDate(2026, 3, 1));
    ScriptedInteraction ui;
    // Answers yes to any yes/no question the association's creation asks, so the setup never waits
    // for input.
    ui.answerYesNo(true);
    if (!storage::createAssociation(paths, clock, ui)) {
        state.SkipWithError("association not created");
        return;
    }
    // Puts the report files into the start directory, where the engine built below looks for its
    // reports directory.
    reports::ensureReportFiles(paths.startDir);
    auto db = storage::Database::open(paths.databaseFile());
    {
        // Umlauts and ß put non-ASCII text through sorting and drawing. Person 10 gets names[10 %
        // 8] plus 10 % 97, which gives "Özdemir10". The same name comes back every 776 persons, so
        // some names appear twice.
        static const QStringList names = {"Müller", "Schmidt", "Özdemir", "Weiß", "Becker", "Krüger", "Groß", "Ähnlich"};
        // All 6,000 rows go into one transaction, which is committed once after the loop.
        storage::Transaction tx(*db);
        for (int p = 1; p <= kPersons; ++p) {
            storage::insertRow(*db, QStringLiteral("PERSON"),
                               {{"PNr", p}, {"Name", QString(names.at(p % names.size()) + QString::number(p % 97))},
                                {"Vorname", QStringLiteral("Vorname %1").arg(p)}, {"Strasse", QStringLiteral("Gartenweg %1").arg(p)},
                                {"PLZ", QStringLiteral("1%1").arg(p % 10000, 4, 10, QChar(u'0'))}, {"Ort", "Berlin"},
                                {"Beitragsschluessel", "a"}, {"Mitglied", true}, {"Geloescht", false}, {"Mitgliedsnummer", p}});
            // The garden number is four digits with leading zeros: person 7 gets "0007". The same
            // key joins GARTEN and PAECHTER, and the colony cycles through 1 to 5.
            const QString gnr = QStringLiteral("%1").arg(p, 4, 10, QChar(u'0'));
            storage::insertRow(*db, QStringLiteral("GARTEN"), {{"GNr", gnr}, {"GBez", QString::number(p)}, {"Kolonie", 1 + p % 5}});
            storage::insertRow(*db, QStringLiteral("PAECHTER"), {{"MNr", p}, {"GNr", gnr}});
        }
        tx.commit();
    }
    ProtocolLog log(paths.associationDir(), clock);
    AppContext app{*db, ui, log, clock, paths};
    reports::ReportEngine engine(paths.reportsDir(), ui, clock);
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("adressen.pdf"));
    // Holds the page count that the last writePdf reported.
    int pages = 0;
    for (auto _ : state) {
        const auto request = lists::runStandardList(
            app, {lists::ListOutput::Adressen, lists::ListSelection::Gesamt, lists::ListOrder::NameVorname}, {});
        if (!request || !engine.writePdf(*request, pdf, &pages)) {
            state.SkipWithError("list not printed");
            return;
        }
    }
    // The peak resident size covers the whole process, setup included. ru_maxrss is taken as
    // kilobytes, so dividing by 1024 gives megabytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pages"] = pages;
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["pdf_KB"] = double(QFileInfo(pdf).size()) / 1024.0;
}

}  // namespace

// Keeps iterating for at least three seconds and reports in milliseconds.
BENCHMARK(BM_AddressListPdf)->Unit(benchmark::kMillisecond)->MinTime(3);
