#include "yearly/demo_year.h"
#include "storage/association_database.h"
#include "yearly/demo_interaction.h"

#include "bank/sepa_file.h"
#include "bankimport/statement_booking.h"
#include "billing/assignments.h"
#include "yearly/billing_closing.h"
#include "billing/community_work.h"
#include "billing/invoice_queries.h"
#include "billing/invoice_run.h"
#include "billing/yearly_items.h"
#include "bookkeeping/account_sheets.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/chart_of_accounts.h"
#include "bookkeeping/closing_control.h"
#include "bookkeeping/collective_payment.h"
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/payment_accounts.h"
#include "bookkeeping/payments.h"
#include "bookkeeping/statements.h"
#include "bookkeeping/voucher_entry.h"
#include "yearly/year_end_closing.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/safe_output.h"
#include "common/system_error_text.h"
#include "consumption/consumption_settings.h"
#include "consumption/main_meters.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/settlements.h"
#include "yearly/demo_random.h"
#include "yearly/demo_statement.h"
#include "masterdata/gardens.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "masterdata/tenancy.h"
#include "yearly/year_change.h"
#include "storage/association_setup.h"
#include "storage/database.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <map>

namespace plvx::yearly {

// A yearly process drives the areas below it.
using namespace plvx::masterdata;

namespace {

using consumption::MeterKind;

// A step of the year that a rule refused: the demo stops and nothing is put in place.
struct Refused {
    QStringList messages;
};


struct DemoMeter {
    MeterKind kind;
    int izn = 0;
    int main = 0;  // IHZNr
    QString gnr;
    double stand = 0;
    double perYear = 0;  // what the garden uses in a year
};

// Vouchers of a year: account, counter account, side of the account, and what it was.
struct DemoVoucher {
    int month, day;
    int konto, gegenkonto;
    const char* side;
    const char* text;
};
struct VoucherLine {
    DemoVoucher v;
    Money amount;
};

class LivedYear {
public:
    LivedYear(const AssociationPaths& scratch, const QDate& today, const DemoOptions& options)
        : paths_(scratch), today_(today), last_(today.year() - 1), options_(options), rnd_(options.seed ^ 0x5eedULL),
          clock_(QDate(today.year() - 1, 1, 10)) {}

    LivedDemoSummary run() {
        create();
        books();
        meters();
        tenantChange();
        annualReadings(last_, QDate(last_, 9, 30));
        settlements();
        invoices();
        directDebit();
        payments();
        vouchers();
        yearEnd();
        thisYear();
        summary_.lastYear = last_;
        return summary_;
    }

private:
    // The day the next steps run on; nothing runs after today.
    void on(const QDate& day) { clock_.set(QDateTime(std::min(day, today_), QTime(10, 0))); }
    QString day() const { return formatDate(clock_.today()); }

    // About so many euros, as a bill comes.
    // (One draw per statement: the order of an expression's operands is the compiler's.)
    Money around(int euros) {
        const qint64 cents = qint64(euros) * rnd_.between(80, 120);
        return Money::fromCents(cents + rnd_.below(100));
    }

    void require(bool ok, const QString& step) {
        QStringList said = treasurer_.take();
        if (ok) return;
        said.prepend(step + QLatin1Char(':'));
        throw Refused{said};
    }
    template <typename T>
    T require(std::optional<T> value, const QString& step) {
        require(value.has_value(), step);
        return *value;
    }
    AppContext& app() { return *app_; }
    storage::Database& db() { return *db_; }

    void create();
    void books();
    void meters();
    void addMeter(MeterKind kind, const QString& gnr, int main, int reading, int priceClass, Money credit, int perYear);
    void tenantChange();
    void annualReadings(int year, const QDate& date);
    void settlements();
    void invoices();
    void directDebit();
    void payments();
    void vouchers();
    // Types the lines as vouchers of `year` (dated today at the latest) and posts them when asked;
    // returns how many.
    int typeVouchers(int year, const std::vector<VoucherLine>& lines, bool post);
    void accountSheets(int year);
    void yearEnd();
    void thisYear();
    std::vector<billing::InvoiceSummary> lateTransfers();
    void bookedStatement(std::vector<billing::InvoiceSummary>& late);
    void statementToBook(std::vector<billing::InvoiceSummary>& late);
    void confirmYear(int year);
    void openingBalances(int year, const std::vector<std::pair<int, Money>>& balances);

    AssociationPaths paths_;
    QDate today_;
    int last_;
    DemoOptions options_;
    DemoRandom rnd_;
    FixedClock clock_;
    DemoTreasurer treasurer_;
    std::unique_ptr<storage::Database> db_;
    std::optional<ProtocolLog> log_;
    std::optional<AppContext> app_;
    std::vector<DemoMeter> meters_;
    int voucherNumber_ = 0;
    LivedDemoSummary summary_;
};

void LivedYear::create() {
    // The association came to the program at the start of last year.
    on(QDate(last_, 1, 10));
    require(storage::createAssociation(paths_, clock_, treasurer_), QStringLiteral("Verein anlegen"));
    db_ = storage::Database::open(paths_.databaseFile());
    // Nobody's data until the whole demo is in place, and synced then: no waiting for the disk at
    // every one of the year's thousands of small commits.
    db_->relaxDurability();
    log_.emplace(paths_.associationDir(), clock_);
    app_.emplace(AppContext{*db_, treasurer_, *log_, clock_, paths_});
    QStringList problems;
    const auto made = fillDemoAssociation(app(), options_, &problems);
    if (!made) throw Refused{problems.isEmpty() ? treasurer_.take() : problems};
    treasurer_.take();
    summary_.masterData = *made;
}

// The year's closing method (balance sheet) confirmed and its payment accounts chosen: what
// vouchers and payments wait for.
void LivedYear::confirmYear(int year) {
    bookkeeping::ClosingControl control(app());
    require(control.selectYear(year), QStringLiteral("Abschlußsteuerung"));
    if (control.method() != QLatin1String("b")) require(control.setMethod(QStringLiteral("b")), QStringLiteral("Abschlußsteuerung"));
    require(control.confirm(), QStringLiteral("Abschlußsteuerung"));
    bookkeeping::PaymentAccounts payment(app());
    payment.open();
    require(payment.applyDefaults() && payment.save(), QStringLiteral("Zahlungskonten"));
}

void LivedYear::openingBalances(int year, const std::vector<std::pair<int, Money>>& balances) {
    bookkeeping::OpeningBalances ob(app());
    require(ob.open() && ob.selectYear(year), QStringLiteral("EB-Werte"));
    const QString date = formatDate(QDate(year, 1, 1));
    for (const auto& [knr, balance] : balances) {
        if (balance.isZero()) continue;
        int iknr = 0;
        for (const bookkeeping::Account& a : ob.accounts())
            if (a.KNr == knr) iknr = a.IKNr;
        const bool debit = !balance.isNegative();
        require(iknr != 0 && ob.set(iknr, date, (debit ? balance : -balance).toGerman(),
                                    debit ? bookkeeping::kSoll : bookkeeping::kHaben),
                QStringLiteral("EB-Wert Konto %1").arg(knr));
    }
}

// The books of the first year: balance sheet method, the payment accounts, the accounts the year's
// vouchers need, and what the association owned on the first of January.
void LivedYear::books() {
    on(QDate(last_, 1, 12));
    confirmYear(last_);

    bookkeeping::ChartOfAccounts chart(app());
    require(chart.addNew(last_, 1100, QStringLiteral("1100"), QStringLiteral("Sparkonto")), QStringLiteral("Kontenplan"));
    for (int group : {1800, 2600, 2700, 4500, 4600, 5700, 5800, 6700, 6710, 6720, 6800, 7000, 7010, 7030, 7040, 7060})
        require(chart.addFromGroup(last_, group), QStringLiteral("Kontenplan %1").arg(group));

    const int members = std::max(1, options_.members);
    const Money cash = around(300);
    const Money bank = around(members * 45);
    const Money savings = Money::fromCents(qint64(members) * 100 * rnd_.between(60, 120));
    openingBalances(last_, {{bookkeeping::kCashAccount, cash},
                            {1100, savings},
                            {bookkeeping::kBankAccount, bank},
                            {1800, -(cash + bank + savings)}});
}

// Water is billed per cubic metre with each main meter's loss shared by consumption; electricity
// per kilowatt hour with a flat loss charge and an advance of half the year's amount, which the
// next settlement deducts.
void LivedYear::meters() {
    using namespace consumption;
    on(QDate(last_, 1, 15));
    for (const MeterKind kind : {MeterKind::Water, MeterKind::Electricity}) {
        const bool water = kind == MeterKind::Water;
        KindSettings s = loadSettings(db(), kind);
        s.VPreis[0] = Money::fromUnits(water ? 21500 : 3200);
        s.VPreis[1] = Money::fromUnits(water ? 18500 : 2900);
        s.Jahresrechnung = true;
        require(saveSettings(app(), kind, s), QStringLiteral("Preise"));
        require(setMethodAndPeriod(app(), kind, water ? kMethodSharedLoss : kMethodFlatLoss, PeriodChoice::CurrentYear),
                QStringLiteral("Abrechnungsverfahren"));
    }

    // One water main meter per colony, one electricity main meter for the whole site.
    const auto gardens = listGardens(db());
    std::map<int, int> waterMain;
    for (const GardenListEntry& g : gardens) waterMain.emplace(g.garden.Kolonie, 0);
    const auto firstWater = listMainMeters(db(), MeterKind::Water);
    const auto firstPower = listMainMeters(db(), MeterKind::Electricity);
    require(!firstWater.empty() && !firstPower.empty(), QStringLiteral("Hauptzähler"));
    for (auto& [colony, ihznr] : waterMain) {
        ihznr = colony == waterMain.begin()->first
                    ? firstWater.front().IHZNr
                    : require(createMainMeter(app(), MeterKind::Water, QStringLiteral("Kolonie %1").arg(colony), Money()),
                              QStringLiteral("Hauptzähler"));
        MainMeterTerms t;
        t.Grundpreis = Money::fromCents(rnd_.between(40, 90) * 100);
        require(setMainMeterTerms(app(), MeterKind::Water, ihznr, t), QStringLiteral("Hauptzähler"));
    }
    const int powerMain = firstPower.front().IHZNr;
    MainMeterTerms power;
    power.Grundpreis = Money::fromCents(14400);
    power.advance = AdvanceRule::Percent;
    power.VorausProzent = 50;
    power.SchwundPauschale = Money::fromCents(250);
    require(setMainMeterTerms(app(), MeterKind::Electricity, powerMain, power), QStringLiteral("Hauptzähler"));

    // Most leased gardens have water, many electricity; the meters were read when the program came.
    for (const GardenListEntry& g : gardens) {
        if (g.tenantPNr == 0) continue;
        // Drawn one after the other: the order of a call's arguments is the compiler's.
        if (rnd_.chance(88)) {
            const int reading = rnd_.between(40, 2400);
            const int priceClass = rnd_.chance(8) ? 2 : 1;
            addMeter(MeterKind::Water, g.garden.GNr, waterMain.at(g.garden.Kolonie), reading, priceClass, Money(),
                     rnd_.between(12, 110));
        }
        // Last year's advance, paid before the program came, is an electricity meter's credit.
        if (rnd_.chance(62)) {
            const int reading = rnd_.between(900, 48000);
            const Money credit = Money::fromCents(rnd_.between(3, 12) * 1000);
            addMeter(MeterKind::Electricity, g.garden.GNr, powerMain, reading, 1, credit, rnd_.between(150, 1600));
        }
    }
}

void LivedYear::addMeter(MeterKind kind, const QString& gnr, int main, int reading, int priceClass, Money credit,
                         int perYear) {
    const bool water = kind == MeterKind::Water;
    consumption::NewMeter m;
    m.designation = QStringLiteral("%1%2").arg(water ? u'W' : u'S').arg(meters_.size() + 1);
    m.GNr = gnr;
    m.readingDate = formatDate(QDate(last_ - 1, 9, 30));
    m.reading = reading;
    m.VPreis = priceClass;
    m.HZNr = main;
    m.Guthaben = credit;
    const int izn = require(consumption::createMeter(app(), kind, m),
                            water ? QStringLiteral("Wasserzähler") : QStringLiteral("Stromzähler"));
    meters_.push_back({kind, izn, main, gnr, double(reading), double(perYear)});
    ++(water ? summary_.waterMeters : summary_.powerMeters);
}

// In June a tenant gives up the garden and leaves; an applicant joins and takes it over with
// the levies and the insurance every member has. The water meter is read in between and
// settled for both.
void LivedYear::tenantChange() {
    using namespace consumption;
    using billing::ItemKind;
    const auto applicant = db().scalar(
        QStringLiteral("SELECT MIN(PNr) FROM PERSON WHERE Mitglied = 0 AND Geloescht = 0 AND BDatum <> ''"));
    DemoMeter* meter = nullptr;
    int previous = 0;
    // From the last gardens: the board and the colony stewards hold the first ones.
    for (auto it = meters_.rbegin(); it != meters_.rend() && !applicant.isNull(); ++it) {
        if (it->kind != MeterKind::Water) continue;
        // Someone who can go alone: no partner paying the partner contribution, no office.
        const auto tenant = db().scalar(
            QStringLiteral("SELECT MIN(MNr) FROM PAECHTER WHERE GNr = ? AND MNr NOT IN (SELECT MNr FROM VORSTAND) "
                           "AND MNr NOT IN (SELECT MNr FROM KOLONIE WHERE MNr IS NOT NULL)"),
            {it->gnr});
        if (tenant.isNull() || partnerOf(db(), tenant.toInt())) continue;
        meter = &*it;
        previous = tenant.toInt();
        break;
    }
    if (!meter) return;
    const int next = applicant.toInt();

    on(QDate(last_, 6, 15));
    const QString date = day();
    meter->stand += std::round(meter->perYear * 0.55);
    require(addReading(app(), MeterKind::Water, meter->izn, {date, meter->stand, kInterimReading}),
            QStringLiteral("Zwischenablesung"));
    require(settleMeter(app(), MeterKind::Water, {meter->izn, SettlementType::ZwV, date, 0}),
            QStringLiteral("Zwischenabrechnung"));

    const QString step = QStringLiteral("Pächterwechsel");
    std::vector<std::pair<ItemKind, int>> carried;
    for (const ItemKind kind : {ItemKind::Levy, ItemKind::Insurance})
        for (const billing::Assignment& a : billing::assignmentsOf(db(), kind, last_, previous)) {
            const auto item = billing::itemByNr(db(), kind, a.nr);
            if (kind == ItemKind::Levy || (item && item->Beitragsart == billing::kFeeUniform)) carried.push_back({kind, a.nr});
            require(billing::removeAssignment(app(), kind, a.nr, previous), step);
        }
    require(removeGarden(app(), previous) && leave(app(), previous), step);
    require(savePerson(app(), previous, {{"Beitragsschluessel", QStringLiteral("-")}}), step);
    require(join(app(), next, date), step);
    require(savePerson(app(), next, {{"Beitragsschluessel", QStringLiteral("a")}}), step);
    require(assignGarden(app(), next, meter->gnr), step);
    for (const auto& [kind, nr] : carried) require(billing::assignItem(app(), kind, nr, next), step);

    require(settleMeter(app(), MeterKind::Water, {meter->izn, SettlementType::ZwN, date, 0}),
            QStringLiteral("Vorauszahlung des neuen Pächters"));
    // The meter's year ends with the new tenant's first settlement, not the batch's.
    meter->main = -meter->main;
}

void LivedYear::annualReadings(int year, const QDate& date) {
    on(date);
    const QString text = day();
    // What a meter used from its last annual reading up to now.
    const double share = std::min(1.0, double(QDate(year - 1, 9, 30).daysTo(clock_.today())) / 365.0);
    for (DemoMeter& m : meters_) {
        const auto last = consumption::lastAnnualReading(db(), m.kind, m.izn);
        const double since = last ? last->Stand : m.stand;
        m.stand = std::max(m.stand, since + std::round(m.perYear * share * (0.85 + rnd_.below(31) / 100.0)));
        require(consumption::addReading(app(), m.kind, m.izn, {text, m.stand, consumption::kAnnualReading}),
                QStringLiteral("Ablesung"));
    }
}

void LivedYear::settlements() {
    using namespace consumption;
    on(QDate(last_, 10, 1));
    // Each water main meter read a little more than its gardens together: the loss to share.
    for (const MainMeterData& main : listMainMeters(db(), MeterKind::Water)) {
        double used = 0;
        for (const DemoMeter& m : meters_)
            if (m.kind == MeterKind::Water && std::abs(m.main) == main.IHZNr)
                used += consumptionOfYear(db(), MeterKind::Water, m.izn, last_).value_or(0);
        if (used <= 0) continue;
        require(computeLoss(app(), MeterKind::Water, main.IHZNr, std::round(used * (1.04 + rnd_.below(8) / 100.0))),
                QStringLiteral("Schwundberechnung"));
    }
    for (const DemoMeter& m : meters_)
        if (m.main < 0)
            require(settleMeter(app(), m.kind, {m.izn, SettlementType::EmZ, day(), 0}),
                    QStringLiteral("Erstabrechnung des neuen Pächters"));
    for (const MeterKind kind : {MeterKind::Water, MeterKind::Electricity}) {
        const auto batch = require(settleAll(app(), kind, day()), QStringLiteral("Verbrauchsabrechnung"));
        require(batch.failed == 0 && !batch.cancelled, QStringLiteral("Verbrauchsabrechnung"));
    }
}

void LivedYear::invoices() {
    on(QDate(last_, 11, 2));
    const auto run = require(billing::runInvoiceCreation(app(), day()), QStringLiteral("Jahresrechnungen"));
    require(run.created && run.posted, QStringLiteral("Jahresrechnungen"));
    summary_.invoices = run.invoices;
    summary_.invoiced = run.total;
}

// The direct-debit file, due in the middle of the month, and the bank's collection booked as one
// payment; a week later one debit comes back.
void LivedYear::directDebit() {
    on(QDate(last_, 11, 3));
    require(bank::sepaPrecheck(app(), bank::SepaKind::DirectDebit) == bank::SepaPrecheck::Ok, QStringLiteral("Bankdatenprüfung"));
    const bank::SepaOutcome file = bank::createSepaFile(app(), bank::SepaKind::DirectDebit, QDate(last_, 11, 15));
    require(file.ok, QStringLiteral("Lastschriftdatei"));

    on(QDate(last_, 11, 15));
    const auto collective =
        require(bookkeeping::collectivePaymentOf(db(), last_, QStringLiteral("L")), QStringLiteral("Sammelzahlung"));
    const int bnr = require(bookkeeping::bookCollective(app(), {collective.SZNr, bookkeeping::PaymentKind::Bank1, day(),
                                                                 QStringLiteral("KA 11/%1").arg(last_)}),
                            QStringLiteral("Sammelzahlung"));

    on(QDate(last_, 11, 22));
    const auto shares = bookkeeping::collectiveShares(db(), bnr);
    if (shares.empty()) return;
    const auto& returned = shares[size_t(rnd_.below(int(shares.size())))];
    require(bookkeeping::reversePayment(app(), returned.ZNr), QStringLiteral("Rücklastschrift"));
}

// Those who pay by transfer or in cash mostly paid before Christmas, one of them in part.
void LivedYear::payments() {
    int n = 0;
    for (const billing::InvoiceSummary& i : billing::invoiceList(db(), last_)) {
        const bool cash = i.Zahlungsartschluessel == u"b";
        if ((i.Zahlungsartschluessel != u"u" && !cash) || i.Restbetrag <= Money() || !rnd_.chance(80)) continue;
        on(QDate(last_, 11, 4).addDays(rnd_.below(45)));
        const bool part = ++n == 3;
        bookkeeping::PaymentInput in;
        in.Rechnungsnr = i.Rechnungsnr;
        in.Betrag = part ? Money::fromCents(std::max<qint64>(100, i.Restbetrag.units() / 200)) : i.Restbetrag;
        in.Datum = day();
        in.kind = cash ? bookkeeping::PaymentKind::Cash1 : bookkeeping::PaymentKind::Bank1;
        in.Belegnr = cash ? QStringLiteral("Q-%1").arg(n) : QStringLiteral("KA 12/%1").arg(last_);
        require(bookkeeping::bookPayment(app(), in), QStringLiteral("Zahlung"));
    }
}

// A year's expenses and income, typed as vouchers and posted in one run. What the association
// passes on (lease, association fees, water, electricity, insurances) follows what it invoiced.
void LivedYear::vouchers() {
    // What the year's accounts from..to took in (a levy or an insurance has an account of its own).
    const auto accounts = bookkeeping::accountsOfYear(db(), last_);
    auto income = [&](int from, int to) {
        Money sum;
        for (const bookkeeping::Account& a : accounts)
            if (a.KNr >= from && a.KNr <= to) sum += a.Haben - a.Soll;
        return sum;
    };
    const int bank = bookkeeping::kBankAccount;
    const int members = std::max(1, options_.members);
    const auto share = [&](int from, int to, int percent) { return income(from, to).mulDiv(percent, 100).roundedToCents(); };
    const std::vector<VoucherLine> lines{
        {{1, 20, 7030, bank, "s", "Kontoführung 4. Quartal Vorjahr"}, around(30)},
        {{2, 14, 7040, bank, "s", "Vereinshaftpflicht"}, around(180)},
        {{3, 3, 7000, bank, "s", "Büromaterial"}, around(45)},
        {{3, 28, 2700, bank, "h", "Spende Frühjahrsputz"}, around(150)},
        {{4, 10, 6720, bank, "s", "Dachreparatur Vereinsheim"}, around(members * 4)},
        {{4, 30, 7060, bank, "s", "Aufwandsentschädigung Vorstand"}, around(members * 2)},
        {{5, 17, 4600, bank, "h", "Miete Vereinsheim Mai"}, around(120)},
        {{6, 21, 5800, 1000, "s", "Sommerfest Einkauf"}, around(members * 3)},
        {{6, 21, 2700, 1000, "h", "Sommerfest Spenden"}, around(members * 2)},
        {{7, 8, 6800, bank, "s", "Grünschnittcontainer"}, around(members * 2)},
        {{8, 12, 6710, bank, "s", "Wegebau Schotter"}, share(2300, 2309, 60)},
        {{9, 5, 6700, bank, "s", "Wasserleitung Reparatur"}, around(members * 3)},
        {{10, 2, 5700, 1000, "s", "Ehrungen Jahreshauptversammlung"}, around(60)},
        {{10, 20, 7010, 1000, "s", "Porto Einladungen"}, around(members)},
        {{12, 1, 6100, bank, "s", "Pacht an die Stadt"}, share(3100, 3100, 98)},
        {{12, 2, 6300, bank, "s", "Grundsteuer"}, share(3300, 3300, 100)},
        {{12, 3, 5200, bank, "s", "Beiträge an den Landesverband"}, share(2200, 2200, 100)},
        {{12, 4, 6600, bank, "s", "Versicherungsbeiträge Gruppenversicherung"}, share(3600, 3609, 100)},
        {{12, 5, 6400, bank, "s", "Wasserversorger Jahresrechnung"}, share(3400, 3400, 96)},
        {{12, 6, 6500, bank, "s", "Stromversorger Jahresrechnung"}, share(3500, 3500, 97)},
        {{12, 15, 4500, 1100, "h", "Zinsen Sparkonto"}, around(25)},
        {{12, 18, 7030, bank, "s", "Kontoführung"}, around(90)},
    };
    on(QDate(last_, 12, 20));
    summary_.vouchers = typeVouchers(last_, lines, true);
}

int LivedYear::typeVouchers(int year, const std::vector<VoucherLine>& lines, bool post) {
    bookkeeping::VoucherEntry entry(app());
    require(entry.open(year), QStringLiteral("Belegbuchung"));
    int typed = 0;
    for (const VoucherLine& l : lines) {
        if (l.amount <= Money()) continue;
        require(entry.startLine(), QStringLiteral("Belegbuchung"));
        QString date = formatDate(std::min(QDate(year, l.v.month, l.v.day), clock_.today()));
        require(entry.leaveDate(date), QStringLiteral("Belegbuchung"));
        bookkeeping::VoucherDraft& d = entry.draft();
        d.Datum = date;
        d.Konto = QString::number(l.v.konto);
        d.Gegenkonto = QString::number(l.v.gegenkonto);
        d.Betrag = l.amount.toGerman();
        d.Buchungstyp = QString::fromLatin1(l.v.side);
        d.Belegnr = QStringLiteral("B-%1").arg(++voucherNumber_);
        d.Text = QString::fromUtf8(l.v.text);
        require(entry.storeLine() == bookkeeping::VoucherField::None, QStringLiteral("Beleg %1").arg(d.Belegnr));
        ++typed;
    }
    if (post) {
        const bookkeeping::PostingSummary posted = entry.post(false);
        // The group's sum line is posted with them.
        require(posted.failed == 0 && posted.posted >= typed, QStringLiteral("Belege buchen"));
    }
    entry.close();
    return typed;
}

void LivedYear::accountSheets(int year) {
    bookkeeping::AccountSheets sheets(app());
    const auto created = sheets.createCurrent(year);
    require(created.has_value() && *created > 0, QStringLiteral("Kontenblätter"));
}

// January: the calendar year turns, last year's statements are made, its books and its billing
// closed.
void LivedYear::yearEnd() {
    const int year = last_ + 1;
    on(QDate(year, 1, 2));
    require(JahreswechselKalender(app(), year), QStringLiteral("Jahreswechsel"));
    setCalendarYear(db(), year);
    on(QDate(year, 1, 9));
    for (const auto kind : {bookkeeping::StatementKind::GuV, bookkeeping::StatementKind::Bilanz}) {
        bookkeeping::Statements statements(app(), kind);
        require(statements.create(last_).has_value(), QStringLiteral("Jahresabschluss"));
    }
    accountSheets(last_);
    require(closeBookkeepingYear(app()), QStringLiteral("Jahresabschluss"));
    require(prepareBillingClose(app()) && closeBillingYear(app()),
            QStringLiteral("Abschluss der Jahresrechnung"));
}

// This year: its bookkeeping confirmed, what last year left as opening balances (the result goes
// into the association's assets), the community work due, and the autumn's readings.
void LivedYear::thisYear() {
    const int year = last_ + 1;
    on(QDate(year, 1, 12));
    confirmYear(year);

    std::vector<std::pair<int, Money>> balances;
    Money assets;
    for (const bookkeeping::Account& a : bookkeeping::accountsOfYear(db(), last_, bookkeeping::kBalanceSheetAccountsBelow)) {
        if (a.KNr == 1800) continue;
        const Money balance = a.Soll - a.Haben;
        balances.push_back({a.KNr, balance});
        assets += balance;
    }
    balances.push_back({1800, -assets});
    openingBalances(year, balances);

    std::vector<billing::InvoiceSummary> late = lateTransfers();
    bookedStatement(late);

    // The first vouchers of the year are posted; two more are typed and wait for the next
    // posting run.
    const int bank = bookkeeping::kBankAccount;
    on(QDate(year, 2, 15));
    (void)typeVouchers(year,
                       {{{1, 20, 7030, bank, "s", "Kontoführung 4. Quartal"}, around(30)},
                        {{2, 3, 7040, bank, "s", "Vereinshaftpflicht"}, around(180)},
                        {{2, 10, 2700, bank, "h", "Spende Winterfeier"}, around(80)}},
                       true);
    on(QDate(year, 3, 1));
    (void)typeVouchers(year,
                       {{{2, 24, 7000, 1000, "s", "Druckerpapier und Umschläge"}, around(25)},
                        {{2, 27, 7010, 1000, "s", "Briefmarken"}, around(40)}},
                       false);
    statementToBook(late);

    if (billing::countWorkAssignment(db(), QStringLiteral("a")) > 0)
        require(billing::assignWorkShare(app(), Money::fromCents(3000), QStringLiteral("a")), QStringLiteral("Gemeinschaftsarbeit"));

    // The readings of the autumn, or of today when autumn has not come yet.
    for (DemoMeter& m : meters_) m.main = std::abs(m.main);
    annualReadings(year, QDate(year, 9, 30));
}

// Last year's invoices still open, in an order of chance: what comes in late by transfer.
std::vector<billing::InvoiceSummary> LivedYear::lateTransfers() {
    std::vector<billing::InvoiceSummary> open;
    for (const billing::InvoiceSummary& i : billing::invoiceList(db(), last_))
        if (i.Restbetrag > Money()) open.push_back(i);
    rnd_.shuffle(open);
    return open;
}

// January's statement: late transfers that name their invoice, read in and booked at once;
// only while three stay open for the next statement.
void LivedYear::bookedStatement(std::vector<billing::InvoiceSummary>& late) {
    const int year = last_ + 1;
    const int paid = std::min(2, int(late.size()) - 3);
    if (paid < 1) return;
    std::vector<bankimport::StatementEntry> entries;
    for (const PaidBy how : {PaidBy::Number, PaidBy::Reference}) {
        if (int(entries.size()) == paid) break;
        on(QDate(year, 1, 19).addDays(rnd_.below(10)));
        entries.push_back(demoTransfer(late.back(), last_, how, clock_.today()));
        late.pop_back();
    }
    on(QDate(year, 2, 2));
    const int kaNr = readDemoStatement(app(), paths_.startDir, std::move(entries));
    require(kaNr > 0, QStringLiteral("Kontoauszug einlesen"));
    const bankimport::BookingOutcome booked = bankimport::bookStatement(app(), kaNr);
    require(booked.ok && booked.payments == paid, QStringLiteral("Kontoauszug buchen"));
}

// The statement of the last weeks, read in and waiting for the treasurer: transfers matched to
// their invoices by number and by reference, one the payer's name suggests, and a debit that
// needs its account.
void LivedYear::statementToBook(std::vector<billing::InvoiceSummary>& late) {
    const int year = last_ + 1;
    std::vector<bankimport::StatementEntry> entries;
    for (const PaidBy how : {PaidBy::Number, PaidBy::Reference, PaidBy::PayerOnly}) {
        if (late.empty()) break;
        on(QDate(year, 2, 16).addDays(rnd_.below(12)));
        entries.push_back(demoTransfer(late.back(), last_, how, clock_.today()));
        late.pop_back();
    }
    on(QDate(year, 2, 27));
    entries.push_back(demoDebit(QStringLiteral("Stadtwerke Wasserversorgung"), demoIban(QStringLiteral("86055592"), QStringLiteral("0012345678")),
                                QStringLiteral("Abschlag Wasser Hauptzaehler Februar"), around(40), clock_.today()));
    on(QDate(year, 3, 2));
    require(readDemoStatement(app(), paths_.startDir, std::move(entries)) > 0, QStringLiteral("Kontoauszug einlesen"));
}

QString scratchProblem(const QString& what) {
    return QStringLiteral("Die Demodaten konnten nicht angelegt werden: %1").arg(what);
}

// An association that exists must be empty to become the demo.
bool emptyOrMissing(const AssociationPaths& paths, Interaction& ui) {
    if (!storage::associationExists(paths)) return true;
    auto db = storage::openAssociationDatabase(paths);
    if (db->scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM PERSON) + (SELECT COUNT(*) FROM GARTEN)")).toInt() == 0)
        return true;
    ui.error(QStringLiteral("Der Verein enthält bereits Personen oder Gärten; Demodaten gibt es nur für einen "
                            "neuen Verein."));
    return false;
}

// The finished demo takes the association's place. What was there (an empty association, a
// folder without a database) is kept beside it as "<name> - vor Demo", never removed.
bool putInPlace(const AssociationPaths& built, const AssociationPaths& target, Interaction& ui) {
    const QString place = target.associationDir();
    QString kept;
    if (QFileInfo::exists(place)) {
        for (int n = 1; n < 100 && kept.isEmpty(); ++n) {
            const QString aside = place + QStringLiteral(" - vor Demo") + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString());
            if (!QFileInfo::exists(aside)) kept = aside;
        }
        if (kept.isEmpty() || !QDir().rename(place, kept)) {
            ui.error(scratchProblem(QStringLiteral("der Ordner %1 kann nicht beiseitegelegt werden.").arg(QDir::toNativeSeparators(place))));
            return false;
        }
    }
    if (!QDir().rename(built.associationDir(), place)) {
        if (!kept.isEmpty()) (void)QDir().rename(kept, place);
        ui.error(scratchProblem(QStringLiteral("der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(place))));
        return false;
    }
    (void)syncFolder(target.startDir);
    if (!kept.isEmpty())
        ui.information(QStringLiteral("Der bisherige Ordner des Vereins liegt jetzt unter %1.").arg(QDir::toNativeSeparators(kept)));
    try {
        CurrentAssociationFile(target.startDir).write(target.name);
        AssociationListFile(target.startDir).add(target.name);
    } catch (const FileError& e) {
        ui.warning(e.message());
    }
    return true;
}

}  // namespace

std::optional<LivedDemoSummary> createLivedDemo(const AssociationPaths& paths, const Clock& clock, Interaction& ui,
                                                const DemoOptions& options, QStringList* problems) {
    if (const auto problem = associationNameProblem(paths.name)) {
        ui.error(*problem);
        return std::nullopt;
    }
    if (options.members < 1) {
        ui.error(QStringLiteral("Ein Demoverein braucht mindestens ein Mitglied."));
        return std::nullopt;
    }
    try {
        if (!emptyOrMissing(paths, ui)) return std::nullopt;
    } catch (const storage::StorageError& e) {
        ui.error(scratchProblem(e.messages().join(u' ')));
        return std::nullopt;
    }
    // Beside the associations, so that putting it in place is a rename; gone with this object
    // whatever happens.
    if (!QDir().mkpath(paths.startDir)) {
        ui.error(scratchProblem(QStringLiteral("der Ordner %1 kann nicht angelegt werden.").arg(paths.startDir)));
        return std::nullopt;
    }
    QTemporaryDir scratch(QDir(paths.startDir).filePath(QStringLiteral(".plvx-demo-XXXXXX")));
    if (!scratch.isValid()) {
        ui.error(scratchProblem(scratch.errorString()));
        return std::nullopt;
    }
    const AssociationPaths built{QDir(scratch.path()).filePath(QStringLiteral("start")), paths.name};
    std::optional<LivedDemoSummary> summary;
    {
        LivedYear year(built, clock.today(), options);
        try {
            summary = year.run();
        } catch (const Refused& r) {
            if (problems) *problems = r.messages;
            ui.error(scratchProblem(r.messages.join(u' ')));
            return std::nullopt;
        } catch (const storage::StorageError& e) {
            if (problems) *problems = e.messages();
            ui.error(scratchProblem(e.messages().join(u' ')));
            return std::nullopt;
        }
    }  // the database is closed before it moves
    if (!syncFile(built.databaseFile()) || !syncFolder(built.dataDir())) {
        ui.error(scratchProblem(germanSystemError(errno)));
        return std::nullopt;
    }
    if (!putInPlace(built, paths, ui)) return std::nullopt;
    {
        auto db = storage::Database::open(paths.databaseFile());
        summary->openInvoices = db->scalar(QStringLiteral("SELECT COUNT(*) FROM JAHRESRECHNUNG WHERE Restbetrag <> 0")).toInt();
    }
    return summary;
}

}  // namespace plvx::yearly
