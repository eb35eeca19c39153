/*
 * Reads and writes a kind's row in VERBRAUCHSABRECHNUNG and its settlement period table, both
 * found through the kind's letter via kindInfo. Loading never fails: a missing row yields defaults
 * with no method. Saving prices validates every value before one reported write. Changing method
 * and period is refused once the billing year from the program status has any settlement;
 * otherwise it runs as one transaction that first creates a missing period and then overwrites it.
 */
#include "consumption/consumption_settings.h"

#include "common/interaction.h"
#include "storage/reported_write.h"
#include "storage/transaction.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"

namespace plvx::consumption {

using storage::mv;

std::optional<Money> KindSettings::price(int priceClass) const {
    // Classes outside 1..5 have no price; class 3 reads VPreis[2].
    if (priceClass < 1 || priceClass > 5) return std::nullopt;
    return VPreis[size_t(priceClass - 1)];
}

KindSettings loadSettings(storage::Database& db, MeterKind kind) {
    KindSettings s;
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM VERBRAUCHSABRECHNUNG WHERE Kennzeichen = ?"),
                                {kindInfo(kind).letter});
    // Without a row the kind has only its letter and method none; prices, tax rate and the rest
    // keep their defaults.
    if (!r) {
        s.Kennzeichen = kindInfo(kind).letter;
        s.Abrechnungsverfahren = kMethodNone;
        return s;
    }
    s.Kennzeichen = r->text("Kennzeichen");
    s.Bezeichnung = r->text("Bezeichnung");
    s.Einheit = r->text("Einheit");
    s.Abrechnungsverfahren = r->text("Abrechnungsverfahren");
    // An empty stored method counts as none, so callers only ever compare against the four method
    // letters.
    if (s.Abrechnungsverfahren.isEmpty()) s.Abrechnungsverfahren = kMethodNone;
    s.Mehrwertsteuersatz = r->real("Mehrwertsteuersatz");
    for (int i = 0; i < 5; ++i) s.VPreis[size_t(i)] = r->money(QStringLiteral("VPreis%1").arg(i + 1));
    s.Jahresrechnung = r->boolean("Jahresrechnung");
    s.Rechnungstext = r->text("Rechnungstext");
    return s;
}

bool saveSettings(AppContext& app, MeterKind kind, const KindSettings& settings) {
    // Every one of the five prices is checked before anything is written, so one bad class refuses
    // the whole save.
    for (const Money& p : settings.VPreis) {
        if (p.isNegative()) {
            app.ui.information(QStringLiteral("Der Preis muß größer oder gleich Null sein!"));
            return false;
        }
        // A unit price beyond any tariff makes settlements beyond what an invoice can hold.
        if (const QString problem = unitPriceLimitProblem(p); !problem.isEmpty()) {
            app.ui.information(problem);
            return false;
        }
    }
    if (settings.Mehrwertsteuersatz < 0) {
        app.ui.information(QStringLiteral("Der Steuersatz muß größer oder gleich Null sein!"));
        return false;
    }
    // Written as a negated comparison so that a NaN rate is refused here as well. NaN passes the
    // check above because every comparison with NaN is false.
    if (!(settings.Mehrwertsteuersatz <= 100)) {
        app.ui.information(QStringLiteral("Der Steuersatz darf höchstens 100 % betragen."));
        return false;
    }
    storage::Values values;
    for (int i = 0; i < 5; ++i) values.push_back({QStringLiteral("VPreis%1").arg(i + 1), mv(settings.VPreis[size_t(i)])});
    values.push_back({QStringLiteral("Mehrwertsteuersatz"), settings.Mehrwertsteuersatz});
    values.push_back({QStringLiteral("Jahresrechnung"), settings.Jahresrechnung});
    values.push_back({QStringLiteral("Rechnungstext"), settings.Rechnungstext});
    return storage::reportedWrite(app, QStringLiteral("Verbrauchsabrechnung"), [&] {
        storage::updateRows(app.db, QStringLiteral("VERBRAUCHSABRECHNUNG"), values, QStringLiteral("Kennzeichen = ?"),
                            {kindInfo(kind).letter});
    });
}

QString priceClassText(Money price) {
    // Shortest decimal text of the four-decimal amount, completed to two decimals.
    QString text = QString::number(price.units() / Money::kScale);
    // The integer part comes from truncating division and the fraction from the absolute
    // remainder, so the decimals never carry a sign.
    std::int64_t frac = std::abs(price.units() % Money::kScale);
    // For amounts between −1 and 0 the integer part is 0 and carries no sign, so the minus is
    // added by hand. For −0.5 this gives "0", then "-0"; the decimals "5000" are cut to "5" and
    // padded to "50", ending as "-0,50 €".
    if (price.isNegative() && price.units() > -Money::kScale) text.prepend(u'-');
    QString decimals = QStringLiteral("%1").arg(frac, 4, 10, QChar(u'0'));
    while (decimals.endsWith(u'0')) decimals.chop(1);
    while (decimals.size() < 2) decimals.append(u'0');
    return text + u',' + decimals + QStringLiteral(" €");
}

std::optional<SettlementPeriod> loadPeriod(storage::Database& db, MeterKind kind, int year) {
    const auto r = db.selectOne(QStringLiteral("SELECT AbrJahr, Zaehler1, Zaehler2 FROM ") + kindInfo(kind).periodTable +
                                    QStringLiteral(" WHERE AbrJahr = ?"),
                                {year});
    if (!r) return std::nullopt;
    return SettlementPeriod{r->toInt("AbrJahr"), r->toInt("Zaehler1"), r->toInt("Zaehler2")};
}

SettlementPeriod ensurePeriod(storage::Database& db, MeterKind kind, int year) {
    if (auto p = loadPeriod(db, kind, year)) return *p;
    // A missing period opens and closes on the two preceding annual readings: billing year 2024
    // gets (2024, 2022, 2023).
    const SettlementPeriod p{year, year - 2, year - 1};
    storage::insertRow(db, kindInfo(kind).periodTable,
                       {{"AbrJahr", p.AbrJahr}, {"Zaehler1", p.Zaehler1}, {"Zaehler2", p.Zaehler2}});
    return p;
}

bool yearHasSettlements(storage::Database& db, MeterKind kind, int year) {
    // The scalar is valid only when at least one row of the year exists.
    return db.scalar(QStringLiteral("SELECT 1 FROM ") + kindInfo(kind).settlementTable +
                         QStringLiteral(" WHERE Jahr = ? LIMIT 1"),
                     {year})
        .isValid();
}

QString methodInformation(const QString& method) {
    if (method == kMethodMeter) return QStringLiteral("Abrechnungsverfahren: Zählerabrechnung");
    if (method == kMethodSharedLoss) return QStringLiteral("Abrechnungsverfahren: Zählerabrechnung mit verbr. Schwund");
    if (method == kMethodFlatLoss) return QStringLiteral("Abrechnungsverfahren: Zählerabrechnung mit Schwund pauschal");
    return QString();
}

bool setMethodAndPeriod(AppContext& app, MeterKind kind, const QString& method, PeriodChoice period) {
    const int year = billingYear(app.db);
    // This check comes before the letter check. Once the year has settlements, any request, even
    // one with an unknown letter, only shows the current method.
    if (yearHasSettlements(app.db, kind, year)) {
        app.ui.information(methodInformation(loadSettings(app.db, kind).Abrechnungsverfahren));
        return false;
    }
    if (method != kMethodNone && method != kMethodMeter && method != kMethodFlatLoss && method != kMethodSharedLoss) {
        app.ui.information(QStringLiteral("Unbekanntes Abrechnungsverfahren: ") + method);
        return false;
    }
    try {
        storage::Transaction step(app.db);
        storage::updateRows(app.db, QStringLiteral("VERBRAUCHSABRECHNUNG"), {{"Abrechnungsverfahren", method}},
                            QStringLiteral("Kennzeichen = ?"), {kindInfo(kind).letter});
        // The period row must exist before the update below, which only changes rows already
        // there.
        ensurePeriod(app.db, kind, year);
        // For billing year 2024, PreviousYear stores 2022 and 2023, CurrentYear stores 2023 and
        // 2024.
        const int first = period == PeriodChoice::PreviousYear ? year - 2 : year - 1;
        storage::updateRows(app.db, kindInfo(kind).periodTable, {{"Zaehler1", first}, {"Zaehler2", first + 1}},
                            QStringLiteral("AbrJahr = ?"), {year});
        // Commit is reached only when all three writes succeeded; a storage error skips it and is
        // reported as a period failure.
        step.commit();
    } catch (const storage::StorageError&) {
        app.ui.error(QStringLiteral("DB-Fehler: Zeitraum kann nicht gepflegt werden."));
        return false;
    }
    return true;
}

int billingYear(storage::Database& db) {
    const auto status = storage::readProgramStatus(db);
    return status ? status->Jahresrechnung : 0;
}

}  // namespace plvx::consumption
