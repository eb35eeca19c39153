/*
 * Fills a new, empty association with generated demo data in one run that is kept whole or not at
 * all. `fillDemoAssociation` checks that the association is empty and that members were asked for,
 * opens a `RunScope`, lets a `Generator` build the data and then recalculates the colonies. The
 * `Generator` draws every value from one random source seeded from the options, and stores it
 * through the same rules the dialogs use. Its messages go to a recorder, and any refusal throws
 * `Refused`, which fails the run. `Generator::run` follows a fixed order: association, catalogues,
 * planning, gardens, members, applicants, board, colonies, billing data. Later steps read what
 * earlier ones stored or collected, such as `city_`, `functionNr_`, `awardNr_` and `tenants_`.
 */
#include "yearly/demo.h"

#include "yearly/demo_random.h"

#include "common/account_checks.h"
#include "billing/assignments.h"
#include "billing/community_work.h"
#include "billing/contributions.h"
#include "billing/individual_amounts.h"
#include "billing/insurance_rates.h"
#include "billing/mass_assignment.h"
#include "billing/prices.h"
#include "billing/yearly_items.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/scripted_interaction.h"
#include "masterdata/association_record.h"
#include "masterdata/colonies.h"
#include "masterdata/gardens.h"
#include "masterdata/mandate.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "storage/number_allocation.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace plvx::yearly {

// A yearly process drives the areas below it.
using namespace plvx::masterdata;
using namespace plvx::billing;

namespace {

using Random = DemoRandom;

// First names by sex: `vorname` takes the female list for "w" and the male list for anything else.
const char* const kMaleNames[] = {"Peter", "Klaus", "Wolfgang", "Jürgen", "Uwe", "Michael", "Thomas", "Frank",
                                  "Andreas", "Stefan", "Ralf", "Bernd", "Dieter", "Hans-Jürgen", "Günter", "Jörg",
                                  "Matthias", "Torsten", "Lutz", "Sven", "Jan", "Tobias", "Lukas", "Felix",
                                  "Maximilian", "Ömer", "Mehmet", "Dariusz", "Sergej", "Heinz"};
const char* const kFemaleNames[] = {"Ursula", "Monika", "Petra", "Sabine", "Renate", "Karin", "Brigitte", "Gabriele",
                                    "Birgit", "Heike", "Andrea", "Kerstin", "Claudia", "Susanne", "Anja", "Katrin",
                                    "Jana", "Sandra", "Nicole", "Julia", "Anna", "Lena", "Marie", "Sophie",
                                    "Jördis", "Hannelore", "Bärbel", "Ayşe", "Agnieszka", "Swetlana"};
const char* const kSurnames[] = {
    "Müller",  "Schmidt",   "Schneider", "Fischer", "Weber",   "Meyer",     "Wagner",  "Becker",  "Schulz",
    "Hoffmann", "Schäfer",  "Koch",      "Bauer",   "Richter", "Klein",     "Wolf",    "Schröder", "Neumann",
    "Schwarz",  "Zimmermann", "Braun",   "Krüger",  "Hofmann", "Hartmann",  "Lange",   "Schmitt", "Werner",
    "Schmitz",  "Krause",   "Meier",     "Lehmann", "Schmid",  "Schulze",   "Maier",   "Köhler",  "Herrmann",
    "König",    "Walter",   "Mayer",     "Huber",   "Kaiser",  "Fuchs",     "Peters",  "Lang",    "Scholz",
    "Möller",   "Weiß",     "Jung",      "Hahn",    "Schubert", "Vogel",    "Friedrich", "Keller", "Günther",
    "Frank",    "Berger",   "Winkler",   "Roth",    "Beck",    "Lorenz",    "Baumann", "Franke",  "Albrecht",
    "Schuster", "Simon",    "Ludwig",    "Böhm",    "Winter",  "Kraus",     "Martin",  "Schumacher", "Krämer",
    "Vogt",     "Stein",    "Jäger",     "Otto",    "Sommer",  "Groß",      "Seidel",  "Heinrich", "Brandt",
    "Haas",     "Schreiber", "Graf",     "Dietrich", "Ziegler", "Kuhn",     "Kühn",    "Pohl",    "Engel",
    "Horn",     "Busch",    "Bergmann",  "Thomas",  "Voigt",   "Sauer",     "Arnold",  "Wolff",   "Pfeiffer",
    "Yılmaz",   "Kowalski", "Nowak",     "Öztürk",  "Popescu", "Ivanov"};
const char* const kStreets[] = {"Hauptstraße", "Schulstraße", "Gartenstraße", "Bahnhofstraße", "Dorfstraße",
                                "Bergstraße", "Birkenweg", "Lindenstraße", "Kirchstraße", "Waldstraße",
                                "Ringstraße", "Schillerstraße", "Goethestraße", "Am Anger", "Mühlweg",
                                "Friedhofsweg", "Rosenweg", "Feldstraße", "Ahornweg", "Lessingstraße",
                                "Karl-Liebknecht-Straße", "Thälmannstraße", "Uferstraße", "Wiesenweg"};

// The city of the whole association: every person and the association itself get its `ort`, and
// private phone numbers get its area code.
struct City {
    // `plz()` adds `below(60)` to this value and pads to five digits, e.g. 4103 + 17 gives
    // "04120".
    int plz;          // the lowest postcode used for addresses
    const char* ort;
    const char* area;  // telephone area code
};
const City kCities[] = {{4103, "Leipzig", "0341"},    {1067, "Dresden", "0351"},   {39104, "Magdeburg", "0391"},
                        {99084, "Erfurt", "0361"},    {14467, "Potsdam", "0331"},   {6108, "Halle (Saale)", "0345"},
                        {18055, "Rostock", "0381"},   {9111, "Chemnitz", "0371"},   {30159, "Hannover", "0511"},
                        {90402, "Nürnberg", "0911"}, {28195, "Bremen", "0421"},    {44135, "Dortmund", "0231"}};

// `code` followed by ten random digits forms the account part passed to `demoIban`; `name` is cut
// to 27 characters in the association record.
struct Bank {
    const char* name;
    const char* code;
    const char* bic;
};
const Bank kBanks[] = {{"Sparkasse Leipzig", "86055592", "WELADE8LXXX"},
                       {"Commerzbank", "37040044", "COBADEFFXXX"},
                       {"Deutsche Bank", "10070000", "DEUTDEBBXXX"},
                       {"Postbank", "10010010", "PBNKDEFFXXX"},
                       {"Berliner Sparkasse", "10050000", "BELADEBEXXX"},
                       {"Ostsächsische Sparkasse Dresden", "85050300", "OSDDDE81XXX"},
                       {"Volksbank Mittweida", "87096214", "GENODEF1MIW"},
                       {"GLS Gemeinschaftsbank", "43060967", "GENODEM1GLS"}};

const char* const kAssociationNames[] = {"Sonnenschein", "Am Stadtpark", "Gartenfreunde Nord", "Erholung",
                                         "Morgenrot",    "Waldfrieden",  "Am Wasserturm",      "Frohe Zukunft",
                                         "Einigkeit",    "Heideland"};
const char* const kColonyNames[] = {"Am Anger",    "Sonnenhang",   "Birkenweg",   "Am Wasserturm", "Feldblick",
                                    "Rosengrund",  "Lindenhof",    "Talaue",      "Am Mühlgraben", "Kirschallee",
                                    "Wiesengrund", "Eichenhain",   "Am Bahndamm", "Fliederweg",    "Gänseblümchen",
                                    "Sonnenblume", "Apfelgarten",  "Am Teich",    "Heckenrose",    "Waldesruh"};
// Order matters: `board` gives the first entries to tenants in order, and the first four also go
// to `VORSTAND` with `RangNr` 1 to 4. The last entry is kept for the colony steward that
// `colonies` assigns.
const char* const kFunctions[] = {"Vorsitzender",  "Stellv. Vorsitzender", "Kassierer", "Schriftführer",
                                  "Fachberater",   "Wasserwart",           "Stromwart", "Revisor",
                                  "Kolonieobmann"};
// Mobile numbers are built as "01", then the prefix, a space and eight digits.
const char* const kMobilePrefixes[] = {"51", "52", "60", "70", "76"};
// Awards go at random only to members who joined before 2000.
const char* const kAwards[] = {"Ehrennadel in Bronze", "Ehrennadel in Silber", "Ehrennadel in Gold", "Ehrenmitglied"};

// Fees of the year in cents: Verband, Verein, Beitrag 1 (the reserve fund).
struct DemoFee {
    // `key` is a contribution key looked up with `contributionOf`, and it must already exist
    // there. Members drawn in `run` use "a" and "f", and partners get "e".
    const char* key;
    int land, verein, beitrag1;
};
const DemoFee kFees[] = {{"a", 1200, 4800, 1000}, {"f", 600, 2400, 500}, {"e", 600, 1200, 500}, {"b", 0, 1500, 0}};
// What a member is charged now and then besides the invoice items, in cents.
struct DemoExtra {
    // `billingData` gives some tenants one or two of these lines as individual amounts.
    const char* text;
    int cents;
};
const DemoExtra kExtras[] = {{"Heckenschnitt durch den Verein", 3500}, {"Ersatzschlüssel Tor", 800},
                             {"Mahngebühr Vorjahr", 500},              {"Containernutzung Grünschnitt", 1500},
                             {"Wasseruhr Eichung", 2750}};

// All the name tables hold UTF-8 literals, so every table value goes through this.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds the mail address part by lowercasing first, so upper-case umlauts are handled too. It
// then spells out ä, ö, ü and ß, turns spaces into hyphens, and drops any other character outside
// a–z, 0–9 and '-'. For example, "Hans-Jürgen" gives "hans-juergen", "Öztürk" gives "oeztuerk" and
// "Yılmaz" gives "ylmaz".
QString mailName(const QString& s) {
    QString t = s.toLower();
    t.replace(u'ä', QStringLiteral("ae")).replace(u'ö', QStringLiteral("oe")).replace(u'ü', QStringLiteral("ue"));
    t.replace(u'ß', QStringLiteral("ss")).replace(u' ', u'-');
    QString ascii;
    for (const QChar c : t)
        if ((c >= u'a' && c <= u'z') || c == u'-' || (c >= u'0' && c <= u'9')) ascii += c;
    return ascii;
}

// A generated value that a rule refused: the generation stops and nothing is kept.
struct Refused {
    // The whitespace-simplified texts of the messages the recorder collected during the refused
    // call.
    QStringList messages;
};

// Holds the state of one generation. `app_` is a copy of the caller's context whose interaction is
// `recorder_`, so questions and messages of the rules are recorded instead of shown. `recorder_`
// must stay declared before `app_`, because members are constructed in declaration order.
class Generator {
public:
    Generator(AppContext& app, const DemoOptions& options)
        : app_{app.db, recorder_, app.log, app.clock, app.paths}, rnd_(options.seed),
          options_(options), today_(app.clock.today()) {}

    DemoSummary run();

private:
    // Every call of a rule goes through here: a refusal ends the generation.
    void require(bool ok) {
        // Clearing after each success means a later refusal reports only the messages of the call
        // that refused.
        if (ok) {
            recorder_.clearRecord();
            return;
        }
        QStringList messages;
        for (const auto& s : recorder_.shown()) messages << s.text.simplified();
        throw Refused{messages};
    }
    template <typename T>
    T require(std::optional<T> value) {
        require(value.has_value());
        return *value;
    }

    void association();
    void catalogues();
    void gardens(int withTenant, int free);
    // The birth date bounds the join date, the marriage date and the children's birth dates.
    struct Born {
        int pnr = 0;
        QDate birth;
    };
    // A person at the given street; a partner passes the postcode of the household as well.
    Born person(const QString& geschlecht, const QString& name, const QString& street, bool applicant,
                const QString& postcode = QString());
    void member(int index, const QString& status, std::optional<QString> garden, bool partnered);
    void partnerOf(const Born& member, const QString& geschlecht, const QString& name, const QString& street,
                   const QString& method);
    void children(const Born& parent, const QString& name);
    void mandate(int pnr, const QString& name, const QString& vorname, const QDate& since);
    void board();
    void colonies();
    void billingData();

    QString vorname(const QString& geschlecht) {
        return text(geschlecht == u"w" ? rnd_.pick(kFemaleNames) : rnd_.pick(kMaleNames));
    }
    // One draw per statement: the order of an expression's operands is the compiler's.
    QString street() {
        const QString name = text(rnd_.pick(kStreets));
        return name + u' ' + QString::number(rnd_.between(1, 120));
    }
    // Postcodes vary within the city's range, and a partner receives the member's stored postcode
    // instead of a new draw.
    QString plz() { return QStringLiteral("%1").arg(city_->plz + rnd_.below(60), 5, 10, QChar(u'0')); }
    QString date(const QDate& d) { return formatDate(d); }

    ScriptedInteraction recorder_;
    AppContext app_;
    Random rnd_;
    DemoOptions options_;
    QDate today_;
    // The billing year from the program status, or the calendar year when there is none; mandates
    // are looked up for this year.
    int year_ = 0;
    // Set by `association()`, which `run` calls before any person is made; `plz()` and `person`
    // dereference it.
    const City* city_ = nullptr;
    AssociationRecord record_;
    std::vector<int> functionNr_;
    std::vector<int> awardNr_;
    std::vector<QString> gardenNumbers_;  // GNr, the gardens to lease in the order they go out
    // The colony of each garden, kept parallel to `gardenNumbers_` and shuffled together with it.
    std::vector<int> colonyOfGarden_;
    std::vector<int> tenants_;            // PNr of the members holding a garden
    std::vector<int> colonyTenant_;       // one tenant per colony, the colony's steward
    // The number of colonies that `gardens()` computed.
    int colonies_ = 0;
    DemoSummary summary_;
};

// Loads the stored association record, overwrites its address, bank and creditor fields with
// generated values, and saves it through the rule. `city_` is drawn here, before anything else
// uses it.
void Generator::association() {
    city_ = &rnd_.pick(kCities);
    const QString name = text(rnd_.pick(kAssociationNames));
    const Bank& bank = rnd_.pick(kBanks);
    record_ = loadAssociationRecord(app_.db);
    record_.Name = QStringLiteral("Kleingärtnerverein \"") + name + QStringLiteral("\" e.V.");
    // `Kurzname` is cut to 27 characters and also serves as the sender name and the creditor name
    // of mandates.
    record_.Kurzname = QString(QStringLiteral("KGV ") + name).left(27);
    record_.Strasse = street();
    record_.PLZ = plz();
    record_.Ort = text(city_->ort);
    record_.Bankname = text(bank.name).left(27);
    record_.IBAN = demoIban(text(bank.code), rnd_.digits(10));
    record_.BIC = text(bank.bic);
    // DE, check digits, business code ZZZ, eleven digits; the check digits skip the business code.
    const QString national = QStringLiteral("0") + rnd_.digits(10);
    // The check digits are found by trying 2 to 98 until `mod97Is1` holds, as in `demoIban`; the
    // business code is left out of the tested string.
    for (int check = 2; check <= 98; ++check) {
        const QString cd = QStringLiteral("%1").arg(check, 2, 10, QChar(u'0'));
        if (mod97Is1(national + QStringLiteral("DE") + cd)) {
            record_.GlaeubigerID = QStringLiteral("DE") + cd + QStringLiteral("ZZZ") + national;
            break;
        }
    }
    record_.Absender = record_.Kurzname + QStringLiteral(" · ") + record_.Strasse + QStringLiteral(" · ") +
                       record_.PLZ + u' ' + record_.Ort;
    record_.Jahresrechnungskopf = true;
    require(saveAssociationRecord(app_, record_));
}

// Each entry gets the next number from its own counter, and the numbers are kept in table order
// for `board`, `colonies` and the awards.
void Generator::catalogues() {
    // The catalogues of functions and awards are kept in the functions frame; the demo fills them.
    for (const char* f : kFunctions) {
        const int nr = storage::number_get_next(app_.db, QStringLiteral("Sonderfunktion"));
        storage::insertRow(app_.db, QStringLiteral("SONDERFUNKTION"), {{"Nr", nr}, {"Bezeichnung", text(f)}});
        functionNr_.push_back(nr);
    }
    for (const char* a : kAwards) {
        const int nr = storage::number_get_next(app_.db, QStringLiteral("Auszeichnung"));
        storage::insertRow(app_.db, QStringLiteral("AUSZEICHNUNG"), {{"Nr", nr}, {"Bezeichnung", text(a)}});
        awardNr_.push_back(nr);
    }
}

// Colonies: one per started 60 gardens, limited to the number of colony names. For example, 130
// gardens gives 130 / 60 + 1 = 3.
void Generator::gardens(int withTenant, int free) {
    const int count = withTenant + free;
    colonies_ = std::clamp(count / 60 + 1, 1, int(std::size(kColonyNames)));
    for (int i = 0; i < count; ++i) {
        GardenData g;
        // Gardens go to colonies in consecutive blocks. With 130 gardens and 3 colonies, i = 43
        // gives 1 + 129 / 130 = 1 and i = 44 gives 1 + 132 / 130 = 2. `count` is at least 1
        // because `run` passes at least one free garden, and `qint64` keeps the product from
        // overflowing.
        g.Kolonie = 1 + int(qint64(i) * colonies_ / count);
        // The area is a multiple of 10.
        g.Flaeche = rnd_.between(18, 45) * 10;
        g.Pachtpreis = rnd_.chance(80) ? 1 : rnd_.between(2, 4);
        // The living area is billed as a lump sum of whole tens of euros, by area, or left at the
        // `GardenData` default.
        if (rnd_.chance(6)) {
            g.WGBerechnung = kLumpSum;
            g.Wohnpauschal = Money::fromCents(rnd_.between(3, 12) * 1000);
        } else if (rnd_.chance(3)) {
            g.WGBerechnung = kPerArea;
            g.Wohnflaeche = rnd_.between(12, 24);
        }
        // A draw of 0–6 bills the ground charges by the garden's whole area, 7–8 as a lump sum,
        // and 9 leaves the default.
        const int charges = rnd_.below(10);
        if (charges < 7) {
            g.GBerechnung = kPerArea;
            g.Grundflaeche = g.Flaeche;
        } else if (charges < 9) {
            g.GBerechnung = kLumpSum;
            g.GrundPauschal = Money::fromCents(rnd_.between(8, 25) * 100);
        }
        // Now and then a plot was split, and its halves carry a letter.
        const QString number = QString::number(i + 1) + (rnd_.chance(4) ? QStringLiteral("a") : QString());
        // The number that `createGarden` returns is kept, not the one proposed.
        gardenNumbers_.push_back(require(createGarden(app_, number, g)));
        colonyOfGarden_.push_back(g.Kolonie);
    }
    summary_.gardens = count;
    // The free gardens lie scattered, not all at the end.
    std::vector<size_t> order(static_cast<size_t>(count));
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // An index order is shuffled so that both parallel vectors are permuted the same way. `run`
    // hands gardens out from the front and leaves the rest free.
    rnd_.shuffle(order);
    std::vector<QString> numbers;
    std::vector<int> colonies;
    for (size_t i : order) {
        numbers.push_back(gardenNumbers_[i]);
        colonies.push_back(colonyOfGarden_[i]);
    }
    gardenNumbers_ = std::move(numbers);
    colonyOfGarden_ = std::move(colonies);
    colonyTenant_.assign(size_t(colonies_) + 1, 0);
}

// The person is created first, and the drawn fields are saved onto it in one `savePerson`. Birth
// dates lie between 1938 and twenty years before today, and private numbers have the area code
// plus six or seven digits.
Generator::Born Generator::person(const QString& geschlecht, const QString& name, const QString& address,
                                  bool applicant, const QString& postcode) {
    const int pnr = require(createPerson(app_));
    const QString first = vorname(geschlecht);
    const QDate birth = rnd_.date(QDate(1938, 1, 1), today_.addYears(-20));
    QVariantMap fields{{"Name", name},
                       {"Vorname", first},
                       {"Geschlecht", geschlecht},
                       {"Strasse", address},
                       {"PLZ", postcode.isEmpty() ? plz() : postcode},
                       {"Ort", text(city_->ort)},
                       {"GebDat", date(birth)},
                       {"TelNrP", QString(text(city_->area) + u' ' + rnd_.digits(rnd_.between(6, 7)))}};
    if (rnd_.chance(60))
        fields.insert("EMail1", QString(mailName(first) + u'.' + mailName(name) + QStringLiteral("@example.org")));
    if (rnd_.chance(40))
        fields.insert("TelHandy1", [&] {
            const QString prefix = text(rnd_.pick(kMobilePrefixes));
            return QString(QStringLiteral("01") + prefix + u' ' + rnd_.digits(8));
        }());
    // An applicant pays the applicant's fee by transfer: without a payment type no route reaches
    // the invoice.
    if (applicant) {
        // An applicant's date in `BDatum` lies within the last two years.
        fields.insert("BDatum", date(rnd_.date(today_.addYears(-2), today_)));
        fields.insert("Zahlungsartschluessel", QStringLiteral("u"));
    }
    require(savePerson(app_, pnr, fields));
    // Counts members, partners and applicants; children are made by `createChild` and are not
    // counted here.
    ++summary_.persons;
    return {pnr, birth};
}

// Fills the mandate that `mandateFor` prepares for the billing year. The ID is "KGV-" plus the
// zero-padded PNr, e.g. 42 gives "KGV-000042". The mandate date falls between the later of the
// join date and 2014-02-01, and today. The bank is drawn anew, apart from the association's bank.
void Generator::mandate(int pnr, const QString& name, const QString& first, const QDate& since) {
    const Bank& bank = rnd_.pick(kBanks);
    MandateData m = mandateFor(app_.db, app_.clock, pnr, year_);
    m.Name = name;
    m.Vorname = first;
    m.MandatID = QStringLiteral("KGV-%1").arg(pnr, 6, 10, QChar(u'0'));
    m.MandatDatum = date(rnd_.date(std::max(since, QDate(2014, 2, 1)), today_));
    m.IBAN = demoIban(text(bank.code), rnd_.digits(10));
    m.BIC = text(bank.bic);
    m.Bankname = text(bank.name);
    m.CreditorID = record_.GlaeubigerID;
    m.CreditorName = record_.Kurzname;
    require(saveMandate(app_, m));
    ++summary_.mandates;
}

void Generator::partnerOf(const Born& member, const QString& geschlecht, const QString& name, const QString& address,
                          const QString& method) {
    const int pnr = member.pnr;
    // The partner gets the other sex and either the member's surname or a new one from the list.
    const QString other = geschlecht == u"w" ? QStringLiteral("m") : QStringLiteral("w");
    const QString partnerName = rnd_.chance(65) ? name : text(rnd_.pick(kSurnames));
    // The postcode is read back from the stored member, so both live at the same address.
    const QString household = loadPerson(app_.db, pnr, {"PLZ"})->text(QStringLiteral("PLZ"));
    const Born partnerBorn = person(other, partnerName, address, false, household);
    const int partner = partnerBorn.pnr;
    require(linkPartner(app_, pnr, partner));
    // The partner joins and pays the partner contribution; nobody joins before the age of 18.
    require(join(app_, partner,
                 date(rnd_.date(std::max(QDate(1990, 1, 1), partnerBorn.birth.addYears(18)), today_.addDays(-30)))));
    // A partner with something of their own gets an invoice of their own: the household pays it
    // the way it pays the member's, from the same account (a mandate of the partner's own).
    require(savePerson(app_, partner, {{"Beitragsschluessel", QStringLiteral("e")}, {"Zahlungsartschluessel", method}}));
    // The member's stored mandate is copied, so account, bank and creditor stay the same. Person,
    // ID and the `Verwendet`/`exists` flags are reset for the partner. This needs the member's
    // mandate to be saved already, which `member` does before calling here.
    if (method == u"l") {
        MandateData m = require(storedMandate(app_.db, pnr, year_));
        const auto partnerName = loadPerson(app_.db, partner, {"Name", "Vorname"});
        m.PNr = partner;
        m.Name = partnerName->text("Name");
        m.Vorname = partnerName->text("Vorname");
        m.MandatID = QStringLiteral("KGV-%1").arg(partner, 6, 10, QChar(u'0'));
        m.Verwendet = false;
        m.exists = false;
        require(saveMandate(app_, m));
        ++summary_.mandates;
    }
    ++summary_.members;
    if (rnd_.chance(70)) {
        const auto view = partnerView(app_.db, pnr);
        require(view.has_value());
        // Married once both were of age.
        const QDate adult = std::max({QDate(1965, 1, 1), member.birth.addYears(18), partnerBorn.birth.addYears(18)});
        // The marriage date lies between the later of both 18th birthdays and 1965, and one year
        // before today.
        require(savePartnership(app_, view->ENr, true, date(rnd_.date(adult, today_.addYears(-1)))));
    }
}

// Makes one to three children of the parent's surname, linked as "Tochter" or "Sohn".
void Generator::children(const Born& parent, const QString& name) {
    // Children under 18, born while the parent was between 20 and 45.
    const QDate from = std::max(today_.addYears(-17), parent.birth.addYears(20));
    const QDate to = std::min(today_.addYears(-1), parent.birth.addYears(45));
    // For a parent born 60 years ago: the 20th birthday was 40 years ago and the 45th 15 years
    // ago, so children fall between 17 and 15 years ago. For a parent of 70, the 45th birthday
    // lies before the 17-year limit, `from > to`, and no children are made.
    if (from > to) return;
    const int count = rnd_.between(1, 3);
    for (int i = 0; i < count; ++i) {
        ChildData child;
        child.Geschlecht = rnd_.chance(50) ? QStringLiteral("w") : QStringLiteral("m");
        child.Name = name;
        child.Vorname = vorname(child.Geschlecht);
        child.GebDat = date(rnd_.date(from, to));
        require(createChild(app_, parent.pnr, child,
                            child.Geschlecht == u"w" ? QStringLiteral("Tochter") : QStringLiteral("Sohn")));
    }
}

// Builds one member: the person, the joining, the membership number and payment method, the
// garden, the mandate, the partner, the children and an award. A payment draw of 0–77 chooses
// direct debit "l", 78–94 transfer "u" and 95–99 "b". Status "-" leaves the contribution key
// unset.
void Generator::member(int index, const QString& status, std::optional<QString> garden, bool partnered) {
    const QString geschlecht = rnd_.chance(55) ? QStringLiteral("m") : QStringLiteral("w");
    const QString name = text(rnd_.pick(kSurnames));
    const QString address = street();
    const Born born = person(geschlecht, name, address, false);
    const int pnr = born.pnr;
    // Nobody joins before the age of 18.
    const QDate joined = rnd_.date(std::max(QDate(1975, 1, 1), born.birth.addYears(18)), today_.addDays(-30));
    require(join(app_, pnr, date(joined)));
    ++summary_.members;
    const int payment = rnd_.below(100);
    const QString method = payment < 78 ? QStringLiteral("l") : payment < 95 ? QStringLiteral("u") : QStringLiteral("b");
    QVariantMap fields{{"Mitgliedsnummer", index}, {"Zahlungsartschluessel", method}};
    if (status != u"-") fields.insert("Beitragsschluessel", status);
    require(savePerson(app_, pnr, fields));
    if (garden) {
        require(assignGarden(app_, pnr, *garden));
        tenants_.push_back(pnr);
    }
    // `person` drew the first name internally, so it is read back from the stored record for the
    // mandate.
    if (method == u"l") mandate(pnr, name, loadPerson(app_.db, pnr, {"Vorname"})->text("Vorname"), joined);
    // This must come after `mandate`, because `partnerOf` copies the member's stored mandate when
    // the method is "l".
    if (partnered) partnerOf(born, geschlecht, name, address, method);
    if (rnd_.chance(18)) children(born, name);
    if (joined.year() < 2000 && rnd_.chance(8)) require(setAward(app_, pnr, awardNr_[size_t(rnd_.below(int(awardNr_.size())))]));
}

// Tenants are taken in the order they joined `tenants_`, so the first members with a garden become
// the officers.
void Generator::board() {
    // The board and the special officers come from the members holding a garden; one steward per
    // colony from its tenants.
    const int officers = std::min<int>(int(functionNr_.size()) - 1, int(tenants_.size()));
    for (int i = 0; i < officers; ++i) {
        const int pnr = tenants_[size_t(i)];
        require(assignFunction(app_, pnr, functionNr_[size_t(i)]));
        if (i < 4)
            storage::insertRow(app_.db, QStringLiteral("VORSTAND"),
                               {{"RangNr", i + 1}, {"Aufgabe", text(kFunctions[i])}, {"MNr", pnr}});
    }
}

void Generator::colonies() {
    // The rule must create at least one colony, except when there are no gardens at all.
    require(!createMissingColonies(app_).empty() || summary_.gardens == 0);
    for (const ColonyData& c : allColonies(app_.db)) {
        double area = 0;
        for (const GardenData& g : gardensOfColony(app_.db, c.KolonieNr)) area += g.Flaeche;
        // Targets from the lease contracts: the sum rounded up to hundreds, now and then a plot more.
        const double target = std::ceil(area / 100) * 100 + (rnd_.chance(30) ? rnd_.between(1, 4) * 100 : 0);
        // Colony names are taken by number, wrapping around after the last name.
        require(saveColony(app_, c.KolonieNr, text(kColonyNames[(c.KolonieNr - 1) % int(std::size(kColonyNames))]),
                           target));
        // The steward is the tenant with the lowest member number among the colony's gardens;
        // colonies without tenants are skipped.
        const auto tenant = app_.db.scalar(
            QStringLiteral("SELECT MIN(t.MNr) FROM PAECHTER t JOIN GARTEN g ON g.GNr = t.GNr WHERE g.Kolonie = ?"),
            {c.KolonieNr});
        if (tenant.isNull()) continue;
        storage::updateRows(app_.db, QStringLiteral("KOLONIE"), {{"MNr", tenant.toInt()}}, QStringLiteral("KolonieNr = ?"),
                            {c.KolonieNr});
        const int steward = functionNr_.back();
        bool holds = false;
        // The steward function is given only when the tenant does not hold it yet, so it is never
        // assigned twice.
        for (const auto& f : functionsOf(app_.db, tenant.toInt())) holds = holds || f.Nr == steward;
        if (!holds) require(assignFunction(app_, tenant.toInt(), steward));
    }
    // Counts all stored colonies, including those without a steward.
    summary_.colonies = int(allColonies(app_.db).size());
}

// The billing year as the treasurer prepares it in the invoice window: prices and fees, levies and
// insurances with their items and accounts, who pays which, community work and individual
// amounts, each through the rule its dialog uses.
void Generator::billingData() {
    using namespace plvx::billing;
    // Sets the four lease prices and the living-area and ground-tax prices.
    LeasePrices prices;
    prices.Pachtpreis = {0.35, 0.30, 0.40, 0.25};
    prices.Wohnpreis = 0.125;
    prices.Grundsteuerpreis = 0.05;
    require(savePrices(app_, prices));

    ContributionNames names = ensureContributionNames(app_);
    names.TextBeitrag1 = QStringLiteral("Rücklage");
    names.KurztextBeitrag1 = QStringLiteral("Rückl.");
    require(saveContributionNames(app_, names));
    // Each fee key must already have a contribution; otherwise `require` ends the generation.
    for (const DemoFee& f : kFees) {
        Contribution c = require(contributionOf(app_.db, text(f.key)));
        c.BeitragLand = Money::fromCents(f.land);
        c.BeitragVerein = Money::fromCents(f.verein);
        c.Beitrag1 = Money::fromCents(f.beitrag1);
        require(saveContribution(app_, c));
    }

    // The levies fall on the active members, who hold the gardens.
    for (const auto& [name, kurz, cents] : {std::tuple{"Wegebau", "Wegebau", 2500}, std::tuple{"Wasserleitung", "Wasserl.", 4000}}) {
        const int nr = require(createItem(app_, ItemKind::Levy, {text(name), text(kurz), Money::fromCents(cents)}));
        require(assignToMembers(app_, ItemKind::Levy, nr, {QStringLiteral("a")}, {}, true));
        ++summary_.levies;
    }

    // One insurance of each kind of fee: the accident insurance of every member at one fee, the
    // summer house by its size, household goods at the amount each member insured.
    const int unfall = require(createItem(app_, ItemKind::Insurance,
                                          {QStringLiteral("Unfallversicherung"), QStringLiteral("Unfall"), Money(), kFeeUniform}));
    // A uniform fee needs its rate before it is assigned to the members; the empty filters pass no
    // key.
    require(setUniformRate(app_, unfall, Money::fromCents(1250)));
    require(assignToMembers(app_, ItemKind::Insurance, unfall, {}, {}, true));
    const int laube = require(createItem(app_, ItemKind::Insurance,
                                         {QStringLiteral("Laubenversicherung"), QStringLiteral("Laube"), Money(), kFeeGraduated}));
    const int klein = require(addStep(app_, laube, QStringLiteral("klein"), Money::fromCents(1800)));
    const int gross = require(addStep(app_, laube, QStringLiteral("groß"), Money::fromCents(3200)));
    const int hausrat = require(createItem(
        app_, ItemKind::Insurance, {QStringLiteral("Hausratversicherung"), QStringLiteral("Hausrat"), Money(), kFeeIndividual}));
    summary_.insurances = 3;
    for (int pnr : tenants_) {
        if (rnd_.chance(35)) {
            const double area = app_.db.scalar(QStringLiteral("SELECT MAX(g.Flaeche) FROM PAECHTER t JOIN GARTEN g ON g.GNr = "
                                                              "t.GNr WHERE t.MNr = ?"),
                                               {pnr})
                                    .toDouble();
            // The step follows the tenant's largest garden: up to 300 gives "klein", anything
            // above gives "groß".
            require(assignItem(app_, ItemKind::Insurance, laube, pnr, {area <= 300 ? klein : gross, std::nullopt}));
        }
        if (rnd_.chance(12))
            require(assignItem(app_, ItemKind::Insurance, hausrat, pnr, {0, Money::fromCents(rnd_.between(6, 24) * 250)}));
    }

    // Community work: every active member owes a share; some have worked off part of it.
    const Money share = Money::fromCents(3000);
    // The share is assigned only when `countWorkAssignment` finds members with key "a".
    if (countWorkAssignment(app_.db, QStringLiteral("a")) > 0) require(assignWorkShare(app_, share, QStringLiteral("a")));
    for (int pnr : tenants_)
        if (rnd_.chance(25)) require(saveWork(app_, pnr, {share, Money::fromCents(rnd_.between(1, 3) * 1000)}));

    for (int pnr : tenants_) {
        if (!rnd_.chance(6)) continue;
        IndividualAmounts extra;
        // One or two lines; both may draw the same table entry.
        const int lines = rnd_.chance(30) ? 2 : 1;
        for (int i = 0; i < lines; ++i) {
            const DemoExtra& e = rnd_.pick(kExtras);
            extra.TextInd[size_t(i)] = text(e.text);
            extra.BetragInd[size_t(i)] = Money::fromCents(e.cents);
        }
        require(saveIndividualAmounts(app_, pnr, extra));
    }
}

// The order of the calls matters. `year_` must be set before any mandate is made, `association()`
// sets `city_` and the creditor ID, and `catalogues()` fills the numbers used for awards, officers
// and stewards.
DemoSummary Generator::run() {
    const auto status = storage::readProgramStatus(app_.db);
    year_ = status ? status->Jahresrechnung : today_.year();
    association();
    catalogues();

    // Who is what is drawn first, so that the gardens can be laid out for the tenants. A partner
    // who joins counts among the members asked for.
    std::vector<QString> statuses;
    std::vector<bool> partnered;
    // `planned` counts people, and a partner counts too, but only while there is room. With 3
    // members: the first draw makes `planned` 1, and a partner makes it 2. The second draw makes
    // it 3, leaves no room for a partner, and ends the loop. That gives two entries for three
    // members.
    for (int planned = 0; planned < options_.members;) {
        const int r = rnd_.below(100);
        statuses.push_back(r < 84 ? QStringLiteral("a") : r < 93 ? QStringLiteral("f") : QStringLiteral("-"));
        ++planned;
        const bool partner = planned < options_.members && rnd_.chance(30);
        partnered.push_back(partner);
        if (partner) ++planned;
    }
    const int withTenant = int(std::count(statuses.begin(), statuses.end(), QStringLiteral("a")));
    // Gardens for every planned "a" member plus about one free garden per 30 members, at least
    // one. For example, 100 members gives 3 free gardens.
    gardens(withTenant, std::max(1, options_.members / 30));

    size_t nextGarden = 0;
    for (size_t i = 0; i < statuses.size(); ++i) {
        std::optional<QString> garden;
        // Only "a" entries take a garden, and there are exactly `withTenant` of them, so
        // `nextGarden` never runs past the vector.
        if (statuses[i] == u"a") garden = gardenNumbers_[nextGarden++];
        member(int(i) + 1, statuses[i], garden, partnered[i]);
    }
    // Applicants waiting for a garden.
    for (int i = 0; i < std::max(1, options_.members / 20); ++i) {
        const QString geschlecht = rnd_.chance(50) ? QStringLiteral("m") : QStringLiteral("w");
        person(geschlecht, text(rnd_.pick(kSurnames)), street(), true);
    }
    board();
    colonies();
    billingData();
    return summary_;
}

}  // namespace

// Puts the check digits between "DE" and the bank code plus account, choosing the first value from
// 2 to 98 for which `mod97Is1` holds on the account part followed by "DE" and the digits.
QString demoIban(const QString& bankCode, const QString& account) {
    const QString bban = bankCode + account;
    for (int check = 2; check <= 98; ++check) {
        const QString cd = QStringLiteral("%1").arg(check, 2, 10, QChar(u'0'));
        if (mod97Is1(bban + QStringLiteral("DE") + cd)) return QStringLiteral("DE") + cd + bban;
    }
    return QString();  // unreachable: one of 2..98 always fits
}

// Returns the summary, or `std::nullopt` on refusal. Refused messages are copied to `problems`
// when it is given, and the run is failed, so nothing generated is kept.
std::optional<DemoSummary> fillDemoAssociation(AppContext& app, const DemoOptions& options, QStringList* problems) {
    // Demo data only goes into an association without persons and without gardens.
    if (app.db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM PERSON) + (SELECT COUNT(*) FROM GARTEN)")).toInt() > 0) {
        app.ui.error(QStringLiteral("Der Verein enthält bereits Personen oder Gärten; Demodaten gibt es nur für einen "
                                    "neuen Verein."));
        return std::nullopt;
    }
    if (options.members < 1) {
        app.ui.error(QStringLiteral("Ein Demoverein braucht mindestens ein Mitglied."));
        return std::nullopt;
    }
    DemoSummary summary;
    // All of it or nothing: the colonies' sums and counts are part of the run.
    storage::RunScope run(app, {.caption = QStringLiteral("Demoverein anlegen"), .errorContext = QStringLiteral("Demo")});
    if (!run.started()) return std::nullopt;
    try {
        Generator generator(app, options);
        summary = generator.run();
        // The colony recalculation runs inside the same run, so a failure there discards the
        // generated data as well.
        if (!recalculateColonies(app)) {
            (void)run.fail();
            return std::nullopt;
        }
    } catch (const Refused& r) {
        if (problems) *problems = r.messages;
        (void)run.fail(QStringLiteral("Die Demodaten konnten nicht angelegt werden: ") + r.messages.join(u' '));
        return std::nullopt;
    } catch (const storage::StorageError& e) {
        (void)run.fail(e, QStringLiteral("Die Demodaten konnten nicht angelegt werden."));
        return std::nullopt;
    }
    // Only a finished run counts: when `finish` fails, no summary is returned.
    if (!run.finish()) return std::nullopt;
    return summary;
}

}  // namespace plvx::yearly
