/*
 * Maintains the main meters of a kind in HAUPTZAEHLER, each row tied to its kind by the Typ letter
 * so that water and electricity never see each other's rows. One record binding both reads rows
 * into MainMeterData and turns a new record into insert values, and every write goes through
 * reportedWrite under one context name. Creation, term changes and deletion validate input and
 * refuse with a message before writing. The loss calculation compares the entered main consumption
 * with the summed consumption of the main meter's meters in the closing year of the billing
 * period, then stores both with their difference.
 */
#include "consumption/main_meters.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "consumption/consumption_settings.h"
#include "consumption/designation.h"
#include "storage/reported_write.h"
#include "storage/transaction.h"
#include "storage/number_allocation.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"

#include <functional>

namespace plvx::consumption {

using storage::mv;

namespace {

const QString kMainMeterContext = QStringLiteral("Hauptzaehler");

// Built once on first use and shared by reading and inserting, so a column added here is both read
// and written.
const storage::RecordBinding<MainMeterData>& mainMeterBinding() {
    using storage::field;
    static const storage::RecordBinding<MainMeterData> b(QStringLiteral("HAUPTZAEHLER"), {
        field("IHZNr", &MainMeterData::IHZNr),
        field("HZNr", &MainMeterData::HZNr),
        field("HZBez", &MainMeterData::HZBez),
        field("Typ", &MainMeterData::Typ),
        field("Grundpreis", &MainMeterData::Grundpreis),
        field("Umlage", &MainMeterData::Umlage),
        field("Hauptverbrauch", &MainMeterData::Hauptverbrauch),
        field("Summenverbrauch", &MainMeterData::Summenverbrauch),
        field("Schwund", &MainMeterData::Schwund),
        field("Anzahl_Zaehler", &MainMeterData::Anzahl_Zaehler),
        field("VorausProzent", &MainMeterData::VorausProzent),
        field("VorausPauschale", &MainMeterData::VorausPauschale),
        field("SchwundPauschale", &MainMeterData::SchwundPauschale),
    });
    return b;
}

MainMeterData mainMeterFrom(const storage::Row& r) { return mainMeterBinding().read(r); }

bool mainMeterWrite(AppContext& app, const std::function<void()>& write) {
    return storage::reportedWrite(app, kMainMeterContext, write);
}

}  // namespace

std::optional<MainMeterData> loadMainMeter(storage::Database& db, MeterKind kind, int ihznr) {
    // The Typ condition makes an internal number that belongs to the other kind look missing.
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM HAUPTZAEHLER WHERE IHZNr = ? AND Typ = ?"),
                                {ihznr, kindInfo(kind).letter});
    if (!r) return std::nullopt;
    return mainMeterFrom(*r);
}

std::vector<MainMeterData> listMainMeters(storage::Database& db, MeterKind kind) {
    std::vector<MainMeterData> list;
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM HAUPTZAEHLER WHERE Typ = ? ORDER BY HZNr, IHZNr"),
                                   {kindInfo(kind).letter}))
        list.push_back(mainMeterFrom(r));
    return list;
}

std::optional<MainMeterData> findMainMeter(storage::Database& db, MeterKind kind, const QString& typed) {
    // The typed text is first read as a designation; only when no main meter has that key is it
    // taken as an internal number. So typing "7" finds designation "7" before IHZNr 7.
    if (const auto d = normalizeDesignation(typed)) {
        const auto r = db.selectOne(QStringLiteral("SELECT * FROM HAUPTZAEHLER WHERE HZNr = ? AND Typ = ? "
                                                   "ORDER BY IHZNr LIMIT 1"),
                                    {d->key, kindInfo(kind).letter});
        if (r) return mainMeterFrom(*r);
    }
    bool isNumber = false;
    const int ihznr = typed.trimmed().toInt(&isNumber);
    if (isNumber) return loadMainMeter(db, kind, ihznr);
    return std::nullopt;
}

std::optional<int> createMainMeter(AppContext& app, MeterKind kind, const QString& designation, Money grundpreis) {
    // Blank input gets its own message, since normalizeDesignation would otherwise refuse it with
    // the too-long text.
    if (designation.trimmed().isEmpty()) {
        app.ui.information(QStringLiteral("Bitte eine Zählernummer eingeben!"));
        return std::nullopt;
    }
    const auto d = normalizeDesignation(designation);
    if (!d) {
        app.ui.information(designationTooLongText());
        return std::nullopt;
    }
    if (grundpreis.isNegative()) {
        app.ui.information(QStringLiteral("Der Grundpreis kann nicht negativ sein."));
        return std::nullopt;
    }
    if (const QString problem = feeLimitProblem(grundpreis); !problem.isEmpty()) {
        app.ui.information(problem);
        return std::nullopt;
    }
    // Keys are unique only within a kind, so the same designation may exist once for water and
    // once for electricity.
    if (app.db.scalar(QStringLiteral("SELECT 1 FROM HAUPTZAEHLER WHERE HZNr = ? AND Typ = ? LIMIT 1"),
                      {d->key, kindInfo(kind).letter})
            .isValid()) {
        app.ui.error(QStringLiteral("Zählernummer bereits vorhanden!"));
        return std::nullopt;
    }
    // The number is drawn before the write; a negative result means the allocation failed.
    const int ihznr = storage::number_get_next(app.db, QStringLiteral("Hauptzaehler"));
    if (ihznr < 0) {
        app.ui.error(QStringLiteral("Fehler in den Zählerdaten: Keine Eingabe möglich!"));
        return std::nullopt;
    }
    const bool ok = mainMeterWrite(app, [&] {
        // A new main meter starts with nothing consumed, counted or charged but its basic price.
        MainMeterData fresh;
        fresh.IHZNr = ihznr;
        fresh.HZNr = d->key;
        fresh.HZBez = d->text;
        fresh.Typ = kindInfo(kind).letter;
        fresh.Grundpreis = grundpreis;
        storage::insertRow(app.db, QStringLiteral("HAUPTZAEHLER"), mainMeterBinding().values(fresh));
    });
    if (!ok) {
        app.ui.error(QStringLiteral("Fehler beim Sichern der Daten!"));
        return std::nullopt;
    }
    return ihznr;
}

MainMeterTerms termsOf(const MainMeterData& m) {
    MainMeterTerms t;
    t.Grundpreis = m.Grundpreis;
    t.VorausProzent = m.VorausProzent;
    t.VorausPauschale = m.VorausPauschale;
    t.SchwundPauschale = m.SchwundPauschale;
    // Percent applies only when no flat amount is set and a percentage is. So 10 % with a flat 0
    // reads as Percent, while both zero, or any flat amount, reads as Flat.
    t.advance = (m.VorausPauschale.isZero() && m.VorausProzent != 0) ? AdvanceRule::Percent : AdvanceRule::Flat;
    return t;
}

bool setMainMeterTerms(AppContext& app, MeterKind kind, int ihznr, const MainMeterTerms& terms) {
    if (!loadMainMeter(app.db, kind, ihznr)) {
        app.ui.information(QStringLiteral("Hauptzähler nicht vorhanden!"));
        return false;
    }
    if (terms.Grundpreis.isNegative()) {
        app.ui.error(QStringLiteral("Grundpreis muß größer oder gleich Null sein!"));
        return false;
    }
    if (terms.advance == AdvanceRule::Percent && terms.VorausProzent == 0) {
        app.ui.information(QStringLiteral("Bitte Prozentzahl erfassen!"));
        return false;
    }
    // The percentage is checked even under the flat rule, although it is then stored as 0.
    if (terms.VorausProzent < 0 || terms.VorausPauschale.isNegative() || terms.SchwundPauschale.isNegative()) {
        app.ui.information(QStringLiteral("Der Betrag muß größer oder gleich Null sein!"));
        return false;
    }
    // Each amount must also stay within the fee limit; the first problem found is shown and
    // nothing is written.
    for (const Money m : {terms.Grundpreis, terms.VorausPauschale, terms.SchwundPauschale})
        if (const QString problem = feeLimitProblem(m); !problem.isEmpty()) {
            app.ui.information(problem);
            return false;
        }
    const bool percent = terms.advance == AdvanceRule::Percent;
    // Only the chosen advance rule keeps its value: percent stores a zero flat amount and flat
    // stores 0 %, which is what lets termsOf recover the rule.
    return mainMeterWrite(app, [&] {
        storage::updateRows(app.db, QStringLiteral("HAUPTZAEHLER"),
                            {{"Grundpreis", mv(terms.Grundpreis)},
                             {"VorausProzent", percent ? terms.VorausProzent : 0.0},
                             {"VorausPauschale", mv(percent ? Money() : terms.VorausPauschale)},
                             {"SchwundPauschale", mv(terms.SchwundPauschale)}},
                            QStringLiteral("IHZNr = ?"), {ihznr});
    });
}

bool deleteMainMeter(AppContext& app, MeterKind kind, int ihznr) {
    const KindInfo& k = kindInfo(kind);
    if (!loadMainMeter(app.db, kind, ihznr)) {
        app.ui.information(QStringLiteral("Hauptzähler nicht vorhanden!"));
        return false;
    }
    // Any meter row pointing at the main meter blocks deletion, including rows marked deleted,
    // since this query does not filter on Geloescht.
    if (app.db.scalar(QStringLiteral("SELECT 1 FROM ") + k.meterTable + QStringLiteral(" WHERE HZNr = ? LIMIT 1"), {ihznr})
            .isValid()) {
        app.ui.error(k.mainMeterInUse);
        return false;
    }
    if (app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM HAUPTZAEHLER WHERE Typ = ?"), {k.letter}).toInt() <= 1) {
        app.ui.error(QStringLiteral("Löschen nicht möglich: Es muss mindestens ein Hauptzähler existieren."));
        return false;
    }
    // The confirmation comes after every check, so a refused deletion never asks.
    if (!app.ui.confirmOkCancel(QStringLiteral("Wollen Sie den Hauptzaehler wirklich löschen"))) return false;
    const bool ok = mainMeterWrite(app, [&] {
        storage::deleteRows(app.db, QStringLiteral("HAUPTZAEHLER"), QStringLiteral("IHZNr = ?"), {ihznr});
    });
    if (!ok) app.ui.error(QStringLiteral("Fehler beim Löschen des Hauptzählers."));
    return ok;
}

void writeMainMeterOverview(AppContext& app, MeterKind kind, int ihznr) {
    const KindInfo& k = kindInfo(kind);
    const auto main = loadMainMeter(app.db, kind, ihznr);
    storage::RunProtocol protocol(app.db);
    // The run protocol is emptied first, so it holds only this overview.
    protocol.clear();
    // A missing main meter still yields a protocol, with an empty designation in the title and, if
    // no meter references the number, a count of 0.
    protocol.append(k.mainMeterOverviewTitle + (main ? main->HZBez : QString()) + QStringLiteral(" erstellt am ") +
                    formatDate(app.clock.today()));
    protocol.append(QString(74, u'-'));
    int count = 0;
    for (const auto& r : app.db.select(QStringLiteral("SELECT ZBez FROM ") + k.meterTable +
                                           QStringLiteral(" WHERE HZNr = ? AND COALESCE(Geloescht, 0) = 0 ORDER BY ZNr"),
                                       {ihznr})) {
        protocol.append(r.text("ZBez"));
        ++count;
    }
    protocol.append(k.mainMeterOverviewCount + QString::number(count));
}

std::optional<LossResult> computeLoss(AppContext& app, MeterKind kind, int ihznr, std::optional<double> hauptverbrauch) {
    const KindInfo& k = kindInfo(kind);
    const auto main = loadMainMeter(app.db, kind, ihznr);
    if (!main) {
        app.ui.information(QStringLiteral("Hauptzähler nicht vorhanden!"));
        return std::nullopt;
    }
    // A missing value is refused before anything is stored; zero is a value and is handled below.
    if (!hauptverbrauch) {
        app.ui.error(QStringLiteral("Bitte einen Verbrauch > 0 eingeben!"));
        return std::nullopt;
    }
    LossResult result;
    result.Hauptverbrauch = *hauptverbrauch;
    result.meterCount = main->Anzahl_Zaehler;
    auto store = [&] {
        return mainMeterWrite(app, [&] {
            storage::updateRows(app.db, QStringLiteral("HAUPTZAEHLER"),
                                {{"Hauptverbrauch", result.Hauptverbrauch},
                                 {"Summenverbrauch", result.Summenverbrauch},
                                 {"Schwund", result.Schwund}},
                                QStringLiteral("IHZNr = ?"), {ihznr});
        });
    };
    // Zero is still stored, together with whatever sums and loss LossResult starts with, before
    // the message; nothing is returned.
    if (*hauptverbrauch == 0) {
        if (store()) app.ui.error(QStringLiteral("Bei Verbrauch = 0 keine Schwundberechnung!"));
        return std::nullopt;
    }
    // The period comes from the billing year; without it nothing is stored.
    const auto period = loadPeriod(app.db, kind, billingYear(app.db));
    if (!period) {
        app.ui.information(QStringLiteral("Bitte Abrechnungszeitraum festlegen!"));
        return std::nullopt;
    }
    // One aggregate over the main meter's meters, not one look-up per meter.
    const auto sum = app.db.selectOne(
        QStringLiteral("SELECT COUNT(v.ENr) AS Anzahl, COALESCE(SUM(v.Verbrauch), 0) AS Summe FROM ") + k.consumptionTable +
            QStringLiteral(" v JOIN ") + k.meterTable +
            QStringLiteral(" z ON z.IZNr = v.ZNr WHERE v.Jahr = ? AND z.HZNr = ? AND COALESCE(z.Geloescht, 0) = 0"),
        {period->Zaehler2, ihznr});
    result.found = sum->toInt("Anzahl");
    result.Summenverbrauch = sum->real("Summe");
    // For example, a main consumption of 1200 and meters totalling 1150 give a loss of 50; a
    // negative loss is stored as it is.
    result.Schwund = result.Hauptverbrauch - result.Summenverbrauch;
    // Fewer consumption rows than the meter count recorded on the main meter only triggers a
    // warning. The loss is still stored from the rows found, so 38 rows for 40 meters still give a
    // result.
    if (result.found < main->Anzahl_Zaehler)
        app.ui.warning(QStringLiteral("Es liegen nicht für alle Zähler Verbrauchsdaten vor!"));
    if (!store()) return std::nullopt;
    return result;
}

}  // namespace plvx::consumption
