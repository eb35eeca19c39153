/*
 * Creates, lists, deletes and edits meter settlements, either for one meter from a dialog
 * (settleMeter) or for every unsettled meter of the billing year in one batch run (settleAll).
 * Both paths gather a RunBasis, build a MeterCase per meter and hand it to writeSettlement, which
 * finds the readings, calls computeSettlement and writes the row through a SettlementInserter,
 * logging protocol lines on the way. The meter's Guthaben is the state settlements share: each new
 * settlement sets it to its advance, the next one deducts it, and deleting a settlement puts back
 * the Guthaben it had deducted. Only the latest settlement of a meter may therefore be deleted or
 * edited.
 */
#include "consumption/settlements.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "consumption/consumption_settings.h"
#include "consumption/main_meters.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/settlement_computation.h"
#include "consumption/settlement_writers.h"
#include "consumption/settlement_reading_lookup.h"
#include "storage/program_status.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

#include <functional>
#include <map>
#include <unordered_map>
#include <variant>

namespace plvx::consumption {

using storage::mv;

namespace {

// Shown by the dialog path whenever no settlement is written; a refusal's last protocol line is
// added beneath it.
const QString kNotCreated = QStringLiteral("Die Rechnung konnte nicht erstellt werden!");

// The fields both settlement tables share; basic fee and unit price have a name per kind and
// are read beside.
SettlementRow settlementFrom(const storage::Row& r, const KindInfo& k) {
    using storage::field;
    // Built once on the first call and shared by both kinds' tables; Grund and Preis are left out
    // because their column names differ by kind.
    static const storage::RecordBinding<SettlementRow> b(
        QStringList{QStringLiteral("WABRECHNUNG"), QStringLiteral("SABRECHNUNG")}, {
            field("RNr", &SettlementRow::RNr),
            field("ZNr", &SettlementRow::ZNr),
            field("ZNrSort", &SettlementRow::ZNrSort),
            field("PNr", &SettlementRow::PNr),
            field("RTyp", &SettlementRow::RTyp),
            field("Jahr", &SettlementRow::Jahr),
            field("RDatum", &SettlementRow::RDatum),
            field("Bezeichnung", &SettlementRow::Bezeichnung),
            field("Anrede", &SettlementRow::Anrede),
            field("Stand_Alt", &SettlementRow::Stand_Alt),
            field("Stand_Neu", &SettlementRow::Stand_Neu),
            field("VerbrTage", &SettlementRow::VerbrTage),
            field("Verbrauch", &SettlementRow::Verbrauch),
            field("Schwund", &SettlementRow::Schwund),
            field("Anteil_Sch", &SettlementRow::Anteil_Sch),
            field("VerbrSumme", &SettlementRow::VerbrSumme),
            field("NVerbrBetrag", &SettlementRow::NVerbrBetrag),
            field("NettoBetrag", &SettlementRow::NettoBetrag),
            field("ProzentS", &SettlementRow::ProzentS),
            field("AnteilSteuer", &SettlementRow::AnteilSteuer),
            field("BruttoBetrag", &SettlementRow::BruttoBetrag),
            field("Voraus", &SettlementRow::Voraus),
            field("Guthaben", &SettlementRow::Guthaben),
            field("Schwundpauschale", &SettlementRow::Schwundpauschale),
            field("TextInd1", &SettlementRow::TextInd1),
            field("BetragInd1", &SettlementRow::BetragInd1),
            field("TextInd2", &SettlementRow::TextInd2),
            field("BetragInd2", &SettlementRow::BetragInd2),
            field("RBetrag", &SettlementRow::RBetrag),
            field("RFNr", &SettlementRow::RFNr),
        });
    SettlementRow s = b.read(r);
    // Taken by the kind's own column names, which the shared binding above cannot know.
    s.Grund = r.money(k.basicFeeField);
    s.Preis = r.money(k.unitPriceField);
    return s;
}

// Any other code, the empty one included, gives an empty salutation.
QString anredeOf(const QString& geschlecht) {
    if (geschlecht == u"w") return QStringLiteral("Frau");
    if (geschlecht == u"m") return QStringLiteral("Herr");
    if (geschlecht == u"a") return QStringLiteral("An");
    return QString();
}

// Looked up per call; the batch takes the same name from its join instead.
QString gardenDesignation(storage::Database& db, const QString& gnr) {
    return db.scalar(QStringLiteral("SELECT GBez FROM GARTEN WHERE GNr = ?"), {gnr}).toString();
}

// Everything one settlement of one meter stands on, read before anything is written.
struct MeterCase {
    MeterData meter;
    MainMeterData main;
    QString GBez;
    Tenant person;
};

// The ZeroConsumptionSum text names no meter; the sum it reports belongs to the main meter.
QString refusalText(ComputeRefusal refusal, const MeterCase& c) {
    switch (refusal) {
    case ComputeRefusal::NoMetersOnMainMeter:
        return QStringLiteral("FEHLER: Zähler %1: Dem Hauptzähler %2 sind keine Zähler zugeordnet, der Grundpreis "
                              "kann nicht aufgeteilt werden!")
            .arg(c.meter.ZBez.trimmed(), c.main.HZBez.trimmed());
    case ComputeRefusal::ZeroDays:
        return QStringLiteral("FEHLER: Zähler %1: Der Abrechnungszeitraum hat 0 Tage, die Vorauszahlung kann nicht "
                              "berechnet werden!")
            .arg(c.meter.ZBez.trimmed());
    case ComputeRefusal::ZeroConsumptionSum:
        return QStringLiteral("FEHLER: Summenverbrauch aller Zähler gleich Null!");
    }
    // Reached only by a value outside the enum, which yields an empty line.
    return QString();
}

// Where a settlement's protocol lines go: at once (single settlement) or to the run (batch).
using LogLine = std::function<void(const QString&)>;

// Changes only the wording of the missing-reading line: the batch adds the meter's ZBez so that a
// protocol of many meters tells them apart.
enum class Caller { Dialog, Batch };

// Computes and writes one settlement whose existing-settlement rules have passed. Protocol lines
// for refusals; returns the new RNr. Storage errors reach the caller.
std::optional<int> writeSettlement(AppContext& app, MeterKind kind, const MeterCase& c, SettlementType t,
                                   const SettlementPeriod& period, const KindSettings& settings,
                                   const QString& invoiceDate, int zwvDays, Caller caller,
                                   const LogLine& protocol, SettlementInserter& inserter, ReadingLookup& lookup) {
    const KindInfo& k = kindInfo(kind);
    const ReadingPair readings = readingsFor(lookup, c.meter.IZNr, t, period);
    // Both readings must be found; one alone counts as no readings.
    const bool withReadings = readings.opening && readings.closing;
    // EoZ and ZwN may go on without readings, since computeSettlement cuts their amounts back to
    // the advance and the free items; every other type is refused here, naming the year
    // readingsFor reported.
    if (!withReadings && t != SettlementType::EoZ && t != SettlementType::ZwN) {
        protocol(caller == Caller::Batch
                            ? QStringLiteral("FEHLER: %1 Zählerstand %2 nicht gefunden!").arg(c.meter.ZBez).arg(readings.missingYear)
                            : QStringLiteral("FEHLER: Zählerstand %1 nicht gefunden!").arg(readings.missingYear));
        return std::nullopt;
    }
    SettlementInput in;
    in.type = t;
    in.method = settings.Abrechnungsverfahren;
    in.withReadings = withReadings;
    if (withReadings) {
        in.opening = readings.opening->Stand;
        in.closing = readings.closing->Stand;
        // Only part-year types count days; a full year is 365 whatever the dates say.
        if (t == SettlementType::EmZ || isInterim(t))
            in.days = int(parseDate(readings.opening->Ablesedatum).value_or(QDate())
                              .daysTo(parseDate(readings.closing->Ablesedatum).value_or(QDate())));
    }
    // No price for the meter's VPreis leaves the price empty, which computeSettlement counts as 0.
    in.price = settings.price(c.meter.VPreis);
    in.taxRate = settings.Mehrwertsteuersatz;
    in.grundpreis = c.main.Grundpreis;
    in.meterCount = c.main.Anzahl_Zaehler;
    in.loss = c.main.Schwund;
    in.consumptionSum = c.main.Summenverbrauch;
    in.advancePercent = c.main.VorausProzent;
    in.advanceFlat = c.main.VorausPauschale;
    in.lossChargeFlat = c.main.SchwundPauschale;
    in.credit = c.meter.Guthaben;
    in.item1 = c.meter.BetragInd1;
    in.item2 = c.meter.BetragInd2;
    // Only the dialog's ZwN passes the predecessor's days; the batch passes 0.
    in.predecessorDays = zwvDays;
    const auto computed = computeSettlement(in);
    // A refusal becomes one protocol line and nothing is written.
    if (const auto* refusal = std::get_if<ComputeRefusal>(&computed)) {
        protocol(refusalText(*refusal, c));
        return std::nullopt;
    }
    const SettlementAmounts& a = std::get<SettlementAmounts>(computed);
    // ZwV and End are the outgoing tenant's final settlements and take the final-settlement
    // prefix.
    const bool finalType = t == SettlementType::ZwV || t == SettlementType::End;
    const QString prefix = finalType ? k.finalSettlementPrefix : k.settlementPrefix;
    // A missing opening or closing reading takes the other one's number.
    const int standAlt = readings.opening ? readings.opening->ENr : (readings.closing ? readings.closing->ENr : 0);
    const int standNeu = readings.closing ? readings.closing->ENr : standAlt;

    SettlementRow row;
    row.ZNr = c.meter.IZNr;
    row.ZNrSort = c.meter.ZNr;
    row.PNr = c.person.PNr;
    row.RTyp = typeCode(t);
    row.Jahr = period.AbrJahr;
    row.RDatum = invoiceDate;
    // Reads as prefix, a space, AbrJahr, then ZBez and GBez, joined by slashes.
    row.Bezeichnung = prefix + u' ' + QString::number(period.AbrJahr) + u'/' + c.meter.ZBez + u'/' + c.GBez;
    row.Anrede = anredeOf(c.person.Geschlecht);
    row.Stand_Alt = standAlt;
    row.Stand_Neu = standNeu;
    row.VerbrTage = a.VerbrTage;
    row.Verbrauch = a.Verbrauch;
    row.Schwund = a.Schwund;
    row.Anteil_Sch = a.Anteil_Sch;
    row.VerbrSumme = a.VerbrSumme;
    row.Grund = a.Grund;
    row.Preis = a.Preis;
    row.NVerbrBetrag = a.NVerbrBetrag;
    row.NettoBetrag = a.NettoBetrag;
    row.ProzentS = a.ProzentS;
    row.AnteilSteuer = a.AnteilSteuer;
    row.BruttoBetrag = a.BruttoBetrag;
    row.Voraus = a.Voraus;
    row.Guthaben = a.Guthaben;
    row.Schwundpauschale = a.Schwundpauschale;
    row.TextInd1 = c.meter.TextInd1;
    row.BetragInd1 = c.meter.BetragInd1;
    row.TextInd2 = c.meter.TextInd2;
    row.BetragInd2 = c.meter.BetragInd2;
    row.RBetrag = a.RBetrag;
    // The row and the meter's new credit belong together. A single settlement writes both under
    // one savepoint (a refusal's protocol lines above stay); the batch writes the row alone, one
    // statement that is whole or not at all, and the credits of all its meters after the last one.
    std::optional<storage::Transaction> step;
    // A single settlement opens a transaction around the insert and the credit update; the batch,
    // whose inserter defers credits, opens none of its own.
    if (!inserter.defersCredits()) step.emplace(app.db);
    const int rnr = inserter.insert(row);
    // The meter's credit becomes this settlement's advance, which the meter's next settlement
    // deducts as its Guthaben.
    inserter.setCredit(c.meter.IZNr, a.Voraus);
    if (step) step->commit();
    protocol(QStringLiteral("Abrechnung wurde erstellt."));
    return rnr;
}

// Shaped as label, colon, ZBez/GBez/year/Name, then a comma and Vorname.
QString protocolHead(SettlementType t, const MeterCase& c, int year) {
    return QStringLiteral("Protokoll ") + typeLabel(t) + QStringLiteral(": ") + c.meter.ZBez + u'/' + c.GBez + u'/' +
           QString::number(year) + u'/' + c.person.Name + QStringLiteral(", ") + c.person.Vorname;
}

// The existing settlements of the meter and year by type: the first RNr of each.
std::map<SettlementType, int> existingByType(storage::Database& db, MeterKind kind, int izn, int year) {
    // settlementsOfMeter sorts by RNr, so the first kept per type is its lowest RNr; rows with an
    // unknown RTyp are skipped.
    std::map<SettlementType, int> found;
    for (const auto& s : settlementsOfMeter(db, kind, izn, year))
        if (const auto t = typeFromCode(s.RTyp); t && !found.count(*t)) found[*t] = s.RNr;
    return found;
}

// The rules of the annual and the interim dialog on the settlements that exist. False (logged,
// shown where the dialog shows it) when the type cannot be created.
bool existingRulesPass(AppContext& app, SettlementType t, const std::map<SettlementType, int>& existing,
                       const LogLine& protocol) {
    // nr is only called after has has confirmed the type, so existing.at never throws here.
    auto has = [&](SettlementType s) { return existing.count(s) > 0; };
    auto nr = [&](SettlementType s) { return QString::number(existing.at(s)); };
    auto refuse = [&](const QString& line) {
        protocol(line);
        return false;
    };
    // An existing Std blocks every type, interim ones included.
    if (has(SettlementType::Std)) return refuse(QStringLiteral("Standardabrechnung Nr. ") + nr(SettlementType::Std) +
                                                QStringLiteral(" bereits vorhanden!"));
    // Interim types only check each other: ZwN needs a ZwV, neither may be created twice, and End,
    // EoZ or EmZ do not block them.
    if (isInterim(t)) {
        if (!has(SettlementType::ZwV) && t == SettlementType::ZwN)
            return refuse(QStringLiteral("Zwischenabrechnung Vorgänger noch nicht vorhanden"));
        if (has(SettlementType::ZwV) && t == SettlementType::ZwV)
            return refuse(QStringLiteral("Zwischenabrg. Vorg. Nr. ") + nr(SettlementType::ZwV) +
                          QStringLiteral(" bereits vorhanden!"));
        if (has(SettlementType::ZwN) && t == SettlementType::ZwN)
            return refuse(QStringLiteral("Zwischenabrg. Nachf. Nr. ") + nr(SettlementType::ZwN) +
                          QStringLiteral(" bereits vorhanden!"));
        return true;
    }
    // Declining the question refuses without a protocol line; agreeing goes on to the checks
    // below.
    if (!has(SettlementType::End) && t == SettlementType::EoZ &&
        !app.ui.confirmYesNo(QStringLiteral("Es existiert keine Endabrechnung, trotzdem Erstabrechnung erstellen?")))
        return false;
    // With an End present, only an EoZ may follow it.
    if (has(SettlementType::End) && t != SettlementType::EoZ)
        return refuse(QStringLiteral("Endabrechnung Nr. ") + nr(SettlementType::End) + QStringLiteral(" bereits vorhanden!"));
    if (has(SettlementType::EoZ))
        return refuse(QStringLiteral("Erstabrechnung o. Z. Nr. ") + nr(SettlementType::EoZ) +
                      QStringLiteral(" bereits vorhanden!"));
    if (has(SettlementType::EmZ))
        return refuse(QStringLiteral("Erstabrechnung m. Z. Nr. ") + nr(SettlementType::EmZ) +
                      QStringLiteral(" bereits vorhanden!"));
    // From here EmZ needs both ZwV and ZwN, while any other type is refused once either exists.
    // Example: Std requested with only a ZwV present passes every check above and is refused at
    // the ZwV line.
    if (!has(SettlementType::ZwV) && t == SettlementType::EmZ) {
        // A missing interim settlement is both shown in a dialog and logged.
        app.ui.error(QStringLiteral("Keine Zwischenabrechnung (Vorgänger) vorhanden!"));
        return refuse(QStringLiteral("Fehler: Zwischenabrechnung (Vorg.) noch nicht vorhanden!"));
    }
    if (has(SettlementType::ZwV) && t != SettlementType::EmZ)
        return refuse(QStringLiteral("Zwischenabrechnung Vorgänger Nr. ") + nr(SettlementType::ZwV) +
                      QStringLiteral(" bereits vorhanden!"));
    if (!has(SettlementType::ZwN) && t == SettlementType::EmZ) {
        app.ui.error(QStringLiteral("Keine Zwischenabrechnung (Nachfolger) vorhanden!"));
        return refuse(QStringLiteral("Fehler: Zwischenabrechnung (Nachf.) noch nicht vorhanden!"));
    }
    if (has(SettlementType::ZwN) && t != SettlementType::EmZ)
        return refuse(QStringLiteral("Zwischenabrechnung Nachf. Nr. ") + nr(SettlementType::ZwN) +
                      QStringLiteral(" bereits vorhanden!"));
    // Reached, for example, by Std or End when nothing exists yet, or by EmZ once ZwV and ZwN
    // exist and no annual type does.
    return true;
}

bool isPaechter(storage::Database& db, int pnr) {
    // Any PAECHTER row with this person as MNr counts; the result is only tested for being valid.
    return db.scalar(QStringLiteral("SELECT 1 FROM PAECHTER WHERE MNr = ? LIMIT 1"), {pnr}).isValid();
}

QString invoiceDateOrToday(const AppContext& app, const QString& date) {
    // A blank or whitespace-only date means today's date from the app clock; any other is passed
    // on trimmed.
    return date.trimmed().isEmpty() ? formatDate(app.clock.today()) : date.trimmed();
}

// What every settlement of a run stands on: the kind's settings, the billing year's period and
// the invoice date. Nothing (with the message) when the kind is not billed by meter, the period
// is missing or the date is refused.
struct RunBasis {
    KindSettings settings;
    int year = 0;
    SettlementPeriod period;
    QString invoiceDate;
};
std::optional<RunBasis> runBasis(AppContext& app, MeterKind kind, const QString& invoiceDate,
                                 const QString& missingPeriodText) {
    // Checked in order settings, method, period, date; the first failure shows its message and
    // stops.
    RunBasis b;
    b.settings = loadSettings(app.db, kind);
    if (b.settings.Abrechnungsverfahren == kMethodNone) {
        app.ui.error(QStringLiteral("Abrechnungsverfahren: keine Zählerabrechnung"));
        return std::nullopt;
    }
    b.year = billingYear(app.db);
    const auto period = loadPeriod(app.db, kind, b.year);
    if (!period) {
        // The caller chooses the wording of the missing-period message.
        app.ui.error(missingPeriodText);
        return std::nullopt;
    }
    b.period = *period;
    b.invoiceDate = invoiceDateOrToday(app, invoiceDate);
    // checkInvoiceDate refuses with its own message; the run then has no basis.
    if (!checkInvoiceDate(app, b.invoiceDate)) return std::nullopt;
    return b;
}

// The latest settlement of the meter over all years.
int latestOfMeter(storage::Database& db, const KindInfo& k, int izn) {
    // Across all years, so a settlement is no longer the latest once its meter has one in a later
    // year.
    return db.scalar(QStringLiteral("SELECT MAX(RNr) FROM ") + k.settlementTable + QStringLiteral(" WHERE ZNr = ?"), {izn})
        .toInt();
}

// Deleting or editing a settlement: refused while an annual invoice contains it, and when a later
// settlement of its meter already deducted its advance.
bool mayChange(AppContext& app, MeterKind kind, const SettlementRow& row) {
    // The invoice check comes first, so a settlement on an invoice reports that even when it is
    // also not the latest.
    if (standsOnInvoice(app.db, kind, row)) {
        app.ui.error(standsOnInvoiceText());
        return false;
    }
    const int latest = latestOfMeter(app.db, kindInfo(kind), row.ZNr);
    // Example: RNr 12 on a meter whose latest is RNr 15 is refused, naming 15.
    if (latest != row.RNr) {
        app.ui.error(QStringLiteral("Nicht möglich: Die Abrechnung Nr. %1 ist nicht die letzte des Zählers "
                                    "(letzte: Nr. %2); zuerst die späteren löschen.")
                         .arg(row.RNr)
                         .arg(latest));
        return false;
    }
    return true;
}

std::optional<SettlementRow> existingSettlement(AppContext& app, MeterKind kind, int rnr) {
    auto row = loadSettlement(app.db, kind, rnr);
    // Failing to load shows a message and gives nothing; every caller stops on it.
    if (!row) app.ui.error(QStringLiteral("Keine Abrechnung vorhanden, Löschen nicht möglich"));
    return row;
}

// One meter of the batch run: its standard settlement. A refusal or a storage failure is logged;
// the meter's own writes are undone then.
bool settleInBatch(AppContext& app, MeterKind kind, const MeterCase& c, bool hasTenant, const RunBasis& basis,
                   const std::map<int, MainMeterData>& mains, const LogLine& protocol, SettlementInserter& inserter,
                   ReadingLookup& lookup) {
    // A meter without tenant is logged by its ZNr and gets no head line.
    if (!hasTenant) {
        protocol(c.meter.ZNr + QStringLiteral(": Kein Pächter zugeordnet."));
        return false;
    }
    protocol(protocolHead(SettlementType::Std, c, basis.year));
    // mains holds the main meters read once for the run, keyed by IHZNr.
    const auto main = mains.find(c.meter.HZNr);
    if (main == mains.end()) {
        protocol(QStringLiteral("FEHLER: Zähler %1: Kein Hauptzähler zugeordnet!").arg(c.meter.ZBez.trimmed()));
        return false;
    }
    // The shared case stays untouched; only this copy carries the main meter.
    MeterCase withMain = c;
    withMain.main = main->second;
    try {
        // Std is the only type the batch writes, with no predecessor days.
        return writeSettlement(app, kind, withMain, SettlementType::Std, basis.period, basis.settings,
                               basis.invoiceDate, 0, Caller::Batch, protocol, inserter, lookup)
            .has_value();
    } catch (const storage::StorageError& e) {
        // Any other storage error costs only this meter: it is logged and counted as failed, and
        // the run goes on.
        if (e.transactionLost()) throw;  // the batch has failed as a whole
        protocol(QStringLiteral("FEHLER: DB-Fehler beim Sichern der Abrechnung."));
        return false;
    }
}

}  // namespace

// --- reading ------------------------------------------------------------------------------

std::optional<SettlementRow> loadSettlement(storage::Database& db, MeterKind kind, int rnr) {
    const KindInfo& k = kindInfo(kind);
    // No row with this RNr gives nothing.
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM ") + k.settlementTable + QStringLiteral(" WHERE RNr = ?"), {rnr});
    if (!r) return std::nullopt;
    return settlementFrom(*r, k);
}

std::vector<SettlementRow> listSettlements(storage::Database& db, MeterKind kind, std::optional<int> year) {
    const KindInfo& k = kindInfo(kind);
    std::vector<SettlementRow> list;
    // With a year the rows come by ZNrSort then RNr; without one, by year first.
    const auto rows = year ? db.select(QStringLiteral("SELECT * FROM ") + k.settlementTable +
                                           QStringLiteral(" WHERE Jahr = ? ORDER BY ZNrSort, RNr"),
                                       {*year})
                           : db.select(QStringLiteral("SELECT * FROM ") + k.settlementTable +
                                       QStringLiteral(" ORDER BY Jahr, ZNrSort, RNr"));
    for (const auto& r : rows) list.push_back(settlementFrom(r, k));
    return list;
}

// Ordered by RNr, which existingByType relies on to keep the lowest RNr per type.
std::vector<SettlementRow> settlementsOfMeter(storage::Database& db, MeterKind kind, int izn, int year) {
    const KindInfo& k = kindInfo(kind);
    std::vector<SettlementRow> list;
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM ") + k.settlementTable +
                                       QStringLiteral(" WHERE ZNr = ? AND Jahr = ? ORDER BY RNr"),
                                   {izn, year}))
        list.push_back(settlementFrom(r, k));
    return list;
}

bool checkInvoiceDate(AppContext& app, QString& date) {
    if (!checkDate(date, app.ui)) return false;
    const auto status = storage::readProgramStatus(app.db);
    // The calendar year comes from the program status when one is stored, otherwise from the
    // clock.
    const int calendar = status ? status->Kalenderjahr : app.clock.year();
    const int year = yearOfDate(date);
    // Only the calendar year and the one before are accepted. Example: with calendar year C, a
    // date in C−1 passes, one in C−2 or C+1 is refused, and an empty date is refused too.
    if (date.trimmed().isEmpty() || (year != calendar && year != calendar - 1)) {
        app.ui.error(QStringLiteral("Rechnungsdatum muß in %1 oder %2 liegen!").arg(calendar - 1).arg(calendar));
        return false;
    }
    return true;
}

bool standsOnInvoice(storage::Database& db, MeterKind kind, const SettlementRow& row) {
    const auto status = storage::readProgramStatus(db);
    // Nothing stands on an invoice until invoices exist, and then only in the invoiced year.
    if (!status || !status->invoicesCreated() || row.Jahr != status->Jahresrechnung) return false;
    const auto t = typeFromCode(row.RTyp);
    // Interim types never go into the annual invoice, and neither does anything of a kind whose
    // settings leave the annual invoice off.
    if (!t || isInterim(*t) || !loadSettings(db, kind).Jahresrechnung) return false;
    // The check is by person and year, not by RNr: any invoice of the tenant for that year covers
    // each of his non-interim settlements of the year; Rechnungsjahr is compared with the year as
    // text.
    return db.scalar(QStringLiteral("SELECT 1 FROM JAHRESRECHNUNG WHERE PNr = ? AND Rechnungsjahr = ? LIMIT 1"),
                     {row.PNr, QString::number(row.Jahr)})
        .isValid();
}

QString standsOnInvoiceText() {
    // Prefixed with the display-mode text the storage layer supplies.
    return storage::displayModeText() +
           QStringLiteral("\nDie Abrechnung ist in einer erstellten Jahresrechnung enthalten und kann nicht geändert "
                          "oder gelöscht werden.");
}

// --- single settlement --------------------------------------------------------------------

std::optional<int> settleMeter(AppContext& app, MeterKind kind, const SettleRequest& request) {
    const KindInfo& k = kindInfo(kind);
    // The run protocol is cleared first, so it holds only this settlement's lines and sink.last()
    // the latest of them.
    storage::RunProtocol(app.db).clear();
    ProtocolSink sink(app.db);
    const LogLine protocol = [&sink](const QString& line) { sink.append(line); };
    const auto meter = loadMeter(app.db, kind, request.IZNr);
    // A meter marked Geloescht counts as not existing.
    if (!meter || meter->Geloescht) {
        app.ui.error(QStringLiteral("Den Zähler %1 gibt es nicht.").arg(request.IZNr));
        return std::nullopt;
    }
    const auto basis = runBasis(app, kind, request.invoiceDate, QStringLiteral("Abrechnungszeitraum bitte festlegen."));
    if (!basis) return std::nullopt;
    const KindSettings& settings = basis->settings;
    const int year = basis->year;
    const auto period = &basis->period;
    const QString& invoiceDate = basis->invoiceDate;

    MeterCase c;
    c.meter = *meter;
    c.GBez = gardenDesignation(app.db, meter->GNr);
    // An explicit PNr wins over the garden's tenant; either way the person must appear in
    // PAECHTER.
    std::optional<Tenant> person = request.PNr ? loadTenantPerson(app.db, request.PNr) : tenantOfGarden(app.db, meter->GNr);
    if (!person || !isPaechter(app.db, person->PNr)) {
        // Logged and shown, both before any settlement rule is checked.
        protocol(QStringLiteral("Fehler: Dem Garten ist kein Pächter zugeordnet!"));
        app.ui.error(QStringLiteral("Fehler: Dem Garten ist kein Pächter zugeordnet!"));
        return std::nullopt;
    }
    c.person = *person;
    // The head line goes out before the rules so that a refusal follows it in the protocol.
    protocol(protocolHead(request.type, c, year));

    const auto existing = existingByType(app.db, kind, meter->IZNr, year);
    if (!existingRulesPass(app, request.type, existing, protocol)) return std::nullopt;
    // existingRulesPass refuses a ZwN without a ZwV, so existing.at on the next line finds one.
    int zwvDays = 0;
    if (request.type == SettlementType::ZwN)
        zwvDays = loadSettlement(app.db, kind, existing.at(SettlementType::ZwV))->VerbrTage;

    try {
        // Meters are recounted before the main meter is read, so its Anzahl_Zaehler is read after
        // the recount.
        recountMeters(app.db, kind);
        const auto main = loadMainMeter(app.db, kind, meter->HZNr);
        if (!main) {
            protocol(QStringLiteral("FEHLER: Zähler %1: Kein Hauptzähler zugeordnet!").arg(meter->ZBez.trimmed()));
            app.ui.error(kNotCreated);
            return std::nullopt;
        }
        c.main = *main;
        // A fresh inserter does not defer credits, so writeSettlement writes the row and the
        // credit in one transaction; the lookup queries per reading.
        SettlementInserter inserter(app.db, kind);
        ReadingLookup lookup(app.db, k);
        const auto rnr = writeSettlement(app, kind, c, request.type, *period, settings, invoiceDate, zwvDays,
                                         Caller::Dialog, protocol, inserter, lookup);
        if (!rnr) {
            // sink.last() is the refusal line writeSettlement logged last, shown under the general
            // message.
            app.ui.error(kNotCreated + u'\n' + sink.last());
            return std::nullopt;
        }
        return rnr;
    } catch (const storage::StorageError& e) {
        // A storage error is reported with its technical detail and ends the dialog's settlement
        // with nothing.
        reportStorageError(app.ui, app.log, k.storageContextSettlement, e.messages(), e.technical());
        app.ui.error(kNotCreated);
        return std::nullopt;
    }
}

// --- batch run ----------------------------------------------------------------------------

std::optional<BatchResult> settleAll(AppContext& app, MeterKind kind, const QString& invoiceDateText) {
    const KindInfo& k = kindInfo(kind);
    // The RunScope carries the run's protocol and progress and decides its outcome through fail,
    // cancel or finish.
    storage::RunScope run(app, {.caption = k.batchTitle,
                                .backupReason = k.backupReason,
                                .commitBlock = 0,
                                .clearProtocol = true,
                                .errorContext = k.storageContextSettlement});
    // A run that does not start ends here with nothing.
    if (!run.started()) return std::nullopt;
    const auto basis = runBasis(app, kind, invoiceDateText, QStringLiteral("Bitte Abrechnungszeitraum festlegen."));
    if (!basis) {
        (void)run.fail();
        return std::nullopt;
    }
    BatchResult result;
    const LogLine protocol = [&run](const QString& line) { run.protocol(line); };
    try {
        // Counts every live meter, settled or not, for the progress total.
        const int meterCount = app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + k.meterTable +
                                             QStringLiteral(" WHERE COALESCE(Geloescht, 0) = 0"))
                                   .toInt();
        SettlementInserter inserter(app.db, kind);
        // Credits wait until after the last meter, so each meter's insert is a single statement
        // that stands or fails alone.
        inserter.deferCredits();
        ReadingLookup lookup(app.db, k);
        // One query for both years of the period replaces a query per reading.
        lookup.preload(basis->period);
        // Recounted before the main meters are read into the map below.
        recountMeters(app.db, kind);
        std::map<int, MainMeterData> mains;
        for (const auto& m : listMainMeters(app.db, kind)) mains[m.IHZNr] = m;
        // The meters without any settlement of the year, with garden and tenant (the first
        // PAECHTER row), in one query: nothing else changes them while the run holds the database.
        const auto rows = app.db.select(
            QStringLiteral("SELECT z.*, g.GBez AS GartenBez, p.PNr AS TenantPNr, p.Name AS TenantName, "
                           "p.Vorname AS TenantVorname, p.Geschlecht AS TenantGeschlecht FROM ") +
                k.meterTable +
                QStringLiteral(" z LEFT JOIN GARTEN g ON g.GNr = z.GNr "
                               "LEFT JOIN PERSON p ON p.PNr = (SELECT MIN(t.MNr) FROM PAECHTER t WHERE t.GNr = z.GNr) "
                               "WHERE COALESCE(z.Geloescht, 0) = 0 AND NOT EXISTS (SELECT 1 FROM ") +
                k.settlementTable + QStringLiteral(" a WHERE a.ZNr = z.IZNr AND a.Jahr = ?) ORDER BY z.IZNr"),
            {basis->year});

        // The bar counts all live meters. Example: with 120 live meters of which 20 already have a
        // settlement of the year, rows holds 100 and the loop below first takes 20 steps.
        run.progress(QStringLiteral("Erstellen"), meterCount);
        // Meters settled before count as done for the bar.
        for (int i = int(rows.size()); i < meterCount; ++i) (void)run.step();
        for (const storage::Row& r : rows) {
            MeterCase c;
            c.meter = meterFromRow(r);
            c.GBez = r.text("GartenBez");
            c.person = Tenant{r.toInt("TenantPNr"), r.text("TenantName"), r.text("TenantVorname"),
                              r.text("TenantGeschlecht")};
            // A garden without any PAECHTER row leaves TenantPNr NULL through the LEFT JOIN, and
            // settleInBatch logs the meter as without tenant.
            if (settleInBatch(app, kind, c, !r.isNull("TenantPNr"), *basis, mains, protocol, inserter, lookup))
                ++result.created;
            else
                ++result.failed;
            // Cancelling stops after the meter just done and returns the counts so far; the
            // deferred credits are not written on this path.
            if (!run.step()) {
                result.cancelled = true;
                (void)run.cancel();
                return result;
            }
        }
        // Every credit the inserter held back is written here, after the last meter and before the
        // run finishes.
        inserter.writeDeferredCredits();
    } catch (const storage::StorageError& e) {
        (void)run.fail(e);
        // A storage error that escaped settleInBatch, such as a lost transaction, fails the whole
        // run.
        return std::nullopt;
    }
    // Only a successful finish returns the counts.
    if (!run.finish()) return std::nullopt;
    return result;
}

std::optional<int> resetStandardSettlements(AppContext& app, MeterKind kind) {
    const KindInfo& k = kindInfo(kind);
    if (!app.ui.confirmYesNo(QStringLiteral("Sollen a l l e Standardabrechnungen gelöscht werden?"))) return std::nullopt;
    // Only the billing year is needed: no period, settings or invoice date.
    const int year = billingYear(app.db);
    storage::RunProtocol(app.db).clear();
    ProtocolSink sink(app.db);
    const LogLine protocol = [&sink](const QString& line) { sink.append(line); };
    // The progress total is the number of settlements of the year.
    const int total = app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + k.settlementTable +
                                        QStringLiteral(" WHERE Jahr = ?"),
                                    {year})
                          .toInt();
    // Each meter's settlement goes in a transaction of its own: the window only.
    storage::RunScope run(app, {.caption = k.batchTitle, .transaction = false});
    run.progress(QStringLiteral("Löschen"), total);
    int deleted = 0;
    for (const MeterData& m : listMeters(app.db, kind)) {
        // Only the meter's first settlement of the year by ZNrSort and RNr is looked at, and it is
        // deleted only when it is a Std.
        const auto first = app.db.selectOne(QStringLiteral("SELECT RNr FROM ") + k.settlementTable +
                                                QStringLiteral(" WHERE ZNr = ? AND Jahr = ? ORDER BY ZNrSort, RNr LIMIT 1"),
                                            {m.IZNr, year});
        if (!first) continue;
        const auto row = loadSettlement(app.db, kind, first->toInt("RNr"));
        // The rules let no other type join a Std of the same meter and year; a meter whose first
        // row is of another type is passed over.
        if (row->RTyp == u"Std") {
            if (standsOnInvoice(app.db, kind, *row)) {
                protocol(m.ZNr + QStringLiteral(": Abrechnung in erstellter Jahresrechnung, nicht gelöscht."));
            } else if (latestOfMeter(app.db, k, m.IZNr) != row->RNr) {
                protocol(m.ZNr + QStringLiteral(": Spätere Abrechnung vorhanden, nicht gelöscht."));
            } else {
                try {
                    storage::Transaction one(app.db);
                    // The meter's credit goes back to the Guthaben the settlement had deducted,
                    // then the row is deleted, both in one transaction.
                    storage::updateRows(app.db, k.meterTable, {{"Guthaben", mv(row->Guthaben)}},
                                        QStringLiteral("IZNr = ?"), {m.IZNr});
                    storage::deleteRows(app.db, k.settlementTable, QStringLiteral("RNr = ?"), {row->RNr});
                    one.commit();
                    protocol(m.ZNr + QStringLiteral(": Abrechnung gelöscht."));
                    ++deleted;
                } catch (const storage::StorageError& e) {
                    // Lost with a caller's transaction: nothing more can be written in it.
                    if (app.db.transactionLost()) throw;
                    // Any other failure is reported and the loop goes on with the next meter.
                    reportStorageError(app.ui, app.log, k.storageContextSettlement, e.messages(), e.technical());
                }
            }
        }
        (void)run.stepItem();  // the reset has no "Abbrechen": what is deleted is committed already
    }
    // Counts only settlements actually deleted; skipped and failed ones appear in the protocol or
    // the error report.
    return deleted;
}

bool deleteSettlement(AppContext& app, MeterKind kind, int rnr) {
    const KindInfo& k = kindInfo(kind);
    const auto row = existingSettlement(app, kind, rnr);
    // Refused when missing, on an invoice or not the latest; each case shows its own message.
    if (!row || !mayChange(app, kind, *row)) return false;
    if (!app.ui.confirmYesNo(k.deleteConfirmation)) return false;
    try {
        storage::Transaction step(app.db);
        // As in the reset: the meter's credit returns to what this settlement deducted, and the
        // row goes, both together or not at all.
        storage::updateRows(app.db, k.meterTable, {{"Guthaben", mv(row->Guthaben)}}, QStringLiteral("IZNr = ?"),
                            {row->ZNr});
        storage::deleteRows(app.db, k.settlementTable, QStringLiteral("RNr = ?"), {rnr});
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, k.storageContextSettlement, e.messages(), e.technical());
        return false;
    }
    return true;
}

namespace {

enum class EditedField { Advance, LossCharge };

bool changeAmount(AppContext& app, MeterKind kind, int rnr, Money value, EditedField field) {
    const KindInfo& k = kindInfo(kind);
    const auto row = existingSettlement(app, kind, rnr);
    if (!row || !mayChange(app, kind, *row)) return false;
    const auto type = typeFromCode(row->RTyp);
    // End and ZwV carry no advance, so only their loss charge may be edited.
    if (field == EditedField::Advance && (type == SettlementType::End || type == SettlementType::ZwV)) {
        app.ui.error(QStringLiteral("Keine Vorauszahlung bei einer Endabrechnung!"));
        return false;
    }
    if (value.isNegative()) {
        app.ui.error(QStringLiteral("Der Betrag muß größer oder gleich Null sein!"));
        return false;
    }
    const Money old = field == EditedField::Advance ? row->Voraus : row->Schwundpauschale;
    // An unchanged value returns success without writing or logging.
    if (old == value) return true;
    const Money voraus = field == EditedField::Advance ? value : row->Voraus;
    const Money charge = field == EditedField::LossCharge ? value : row->Schwundpauschale;
    // RBetrag is recomputed with the edited field and the row's other stored amounts. Example:
    // Brutto 100,00, Voraus from 30,00 to 40,00, Guthaben 25,00, no loss charge or items: RBetrag
    // 100,00 + 40,00 − 25,00 = 115,00.
    const Money amount = invoiceAmount(row->BruttoBetrag, voraus, row->Guthaben, charge, row->BetragInd1, row->BetragInd2);
    try {
        storage::Transaction step(app.db);
        storage::updateRows(app.db, k.settlementTable,
                            {{"Voraus", mv(voraus)}, {"Schwundpauschale", mv(charge)}, {"RBetrag", mv(amount)}},
                            QStringLiteral("RNr = ?"), {rnr});
        // The meter's credit is set to the settlement's advance even when only the loss charge
        // changed; it then keeps the same amount.
        storage::updateRows(app.db, k.meterTable, {{"Guthaben", mv(voraus)}}, QStringLiteral("IZNr = ?"), {row->ZNr});
        // The change goes into the run protocol with the old and new value in German money format,
        // inside the same transaction.
        storage::RunProtocol(app.db).append(
            (field == EditedField::Advance ? QStringLiteral("Vorauszahlung geändert: ")
                                           : QStringLiteral("Schwundpauschale geändert: ")) +
            old.toGerman() + QStringLiteral(" -> ") + value.toGerman());
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, k.storageContextSettlement, e.messages(), e.technical());
        return false;
    }
    return true;
}

}  // namespace

// Edits Voraus, recomputing RBetrag and the meter's credit.
bool changeAdvance(AppContext& app, MeterKind kind, int rnr, Money advance) {
    return changeAmount(app, kind, rnr, advance, EditedField::Advance);
}

// Edits Schwundpauschale, recomputing RBetrag; the meter's credit keeps the stored advance.
bool changeLossCharge(AppContext& app, MeterKind kind, int rnr, Money charge) {
    return changeAmount(app, kind, rnr, charge, EditedField::LossCharge);
}

}  // namespace plvx::consumption
