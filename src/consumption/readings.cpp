/*
 * Keeps each meter's reading history and the yearly consumption rows derived from it, for either
 * meter kind, with kindInfo(kind) supplying the table names. A new reading passes the date and
 * value checks against the meter's last reading by ENr. Its insert and, for an annual reading, the
 * consumption row run in one transaction that is committed only after both inserts. Withdrawal
 * removes only the newest reading, together with the consumption row it produced. The two check
 * runs clear the shared run protocol and rewrite it with one line per finding. The date of the
 * last saved reading is kept in a function-local static for the rest of the program run.
 */
#include "consumption/readings.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "consumption/consumption_settings.h"
#include "consumption/meters.h"
#include "storage/transaction.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"

#include <QLocale>
#include <cmath>

namespace plvx::consumption {

// Built once on first call and shared by both reading tables. The field order here is the
// positional order that values() expects in addReading: ENr, ZNr, date, Stand, Jahr, Art.
const storage::RecordBinding<ReadingData>& readingBinding() {
    using storage::field;
    static const storage::RecordBinding<ReadingData> b(
        QStringList{QStringLiteral("WZAEHLERSTAND"), QStringLiteral("SZAEHLERSTAND")}, {
            field("ENr", &ReadingData::ENr),
            field("ZNr", &ReadingData::ZNr),
            field("Ablesedatum", &ReadingData::Ablesedatum),
            field("Stand", &ReadingData::Stand),
            field("Jahr", &ReadingData::Jahr),
            field("Art", &ReadingData::Art),
        });
    return b;
}

namespace {

ReadingData readingFrom(const storage::Row& r) { return readingBinding().read(r); }

// `extra` is appended right after "ZNr = ?", so its placeholders follow izn in the parameter list.
// "Last" means the highest ENr, which is the latest insert and not necessarily the latest date. No
// row gives nullopt.
std::optional<ReadingData> lastWhere(storage::Database& db, MeterKind kind, int izn, const QString& extra,
                                     const QVariantList& extraParams = {}) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM ") + kindInfo(kind).readingTable +
                                    QStringLiteral(" WHERE ZNr = ?") + extra + QStringLiteral(" ORDER BY ENr DESC LIMIT 1"),
                                QVariantList{izn} + extraParams);
    if (!r) return std::nullopt;
    return readingFrom(*r);
}

// A function-local static, so it is shared by lastEnteredReadingDate and rememberReadingDate. It
// is empty until the first reading is saved.
QString& lastDateOfSession() {
    static QString date;
    return date;
}

struct GardenOfMeter {
    int Kolonie = 0;
    QString GBez;
};
// A garden that is not found yields Kolonie 0 and an empty GBez, so the protocol line is still
// written.
GardenOfMeter gardenOf(storage::Database& db, const QString& gnr) {
    const auto r = db.selectOne(QStringLiteral("SELECT Kolonie, GBez FROM GARTEN WHERE GNr = ?"), {gnr});
    return r ? GardenOfMeter{r->toInt("Kolonie"), r->text("GBez")} : GardenOfMeter{};
}

QString columnHeader() {
    return QStringLiteral("  Zählernr. /") + QStringLiteral("  Kolonie /") + QStringLiteral("  GNr      ") +
           QStringLiteral(" : Meldung");
}

}  // namespace

std::vector<ReadingData> readingsOfMeter(storage::Database& db, MeterKind kind, int izn) {
    std::vector<ReadingData> list;
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM ") + kindInfo(kind).readingTable +
                                       QStringLiteral(" WHERE ZNr = ? ORDER BY ENr"),
                                   {izn}))
        list.push_back(readingFrom(r));
    return list;
}

std::optional<ReadingData> lastReading(storage::Database& db, MeterKind kind, int izn) {
    return lastWhere(db, kind, izn, QString());
}

std::optional<ReadingData> lastAnnualReading(storage::Database& db, MeterKind kind, int izn) {
    return lastWhere(db, kind, izn, QStringLiteral(" AND Art = 'j'"));
}

std::optional<ReadingData> loadReading(storage::Database& db, MeterKind kind, int enr) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM ") + kindInfo(kind).readingTable +
                                    QStringLiteral(" WHERE ENr = ?"),
                                {enr});
    if (!r) return std::nullopt;
    return readingFrom(*r);
}

std::optional<double> consumptionOfYear(storage::Database& db, MeterKind kind, int izn, int year) {
    const QVariant v = db.scalar(QStringLiteral("SELECT Verbrauch FROM ") + kindInfo(kind).consumptionTable +
                                     QStringLiteral(" WHERE ZNr = ? AND Jahr = ? ORDER BY ENr LIMIT 1"),
                                 {izn, year});
    if (!v.isValid()) return std::nullopt;
    return v.toDouble();
}

std::vector<ConsumptionRow> consumptionRows(storage::Database& db, MeterKind kind, std::optional<int> year) {
    const KindInfo& k = kindInfo(kind);
    QString sql = k.sql(QStringLiteral(
        "SELECT v.ZNr, z.ZBez, v.Jahr, v.Verbrauch, a.Ablesedatum AS DatumAlt, a.Stand AS StandAlt, "
        "n.Ablesedatum AS DatumNeu, n.Stand AS StandNeu FROM $CONSUMPTION v "
        "LEFT JOIN $METERS z ON z.IZNr = v.ZNr LEFT JOIN $READINGS a ON a.ENr = v.Stand_Alt "
        "LEFT JOIN $READINGS n ON n.ENr = v.Stand_Neu"));
    QVariantList params;
    if (year) {
        sql += QStringLiteral(" WHERE v.Jahr = ?");
        params << *year;
    }
    sql += QStringLiteral(" ORDER BY v.ZNrSort, v.Jahr, v.ENr");
    std::vector<ConsumptionRow> rows;
    for (const storage::Row& r : db.select(sql, params))
        rows.push_back({r.toInt("ZNr"), r.text("ZBez").trimmed(), r.toInt("Jahr"), r.real("Verbrauch"), r.text("DatumAlt"),
                        r.text("DatumNeu"), r.real("StandAlt"), r.real("StandNeu")});
    return rows;
}

// An empty date passes here so that leaving the field empty does not block the dialog; addReading
// refuses it later. checkDate normalizes `date` in place before it is parsed. A date equal to the
// last reading's date is accepted.
bool checkReadingDate(AppContext& app, MeterKind kind, int izn, QString& date, const QString& art) {
    if (date.trimmed().isEmpty()) return true;
    if (!checkDate(date, app.ui)) return false;
    const QDate day = parseDate(date).value_or(QDate());
    const auto last = lastReading(app.db, kind, izn);
    if (last && day < parseDate(last->Ablesedatum).value_or(QDate())) {
        app.ui.error(QStringLiteral("Ablesetermin muß nach dem Datum der letzten Ablesung liegen!"));
        return false;
    }
    if (day > app.clock.today()) {
        app.ui.error(QStringLiteral("Ablesetermin kann nicht in der Zukunft liegen!"));
        return false;
    }
    // The reference year is that of the last reading, or, when the last reading is an interim one,
    // that of the reading before it by ENr. Example: annual reading 2022, then interim 2023; a new
    // date in 2024 fails 2024 > 2022 + 1. Without the interim reading and with last year 2023, the
    // year 2024 passes and 2025 is refused.
    if (last) {
        int reference = last->Jahr;
        if (last->Art == kInterimReading) {
            const auto before = lastWhere(app.db, kind, izn, QStringLiteral(" AND ENr < ?"), {last->ENr});
            if (before) reference = before->Jahr;
        }
        if (day.year() > reference + 1) {
            app.ui.error(art == kAnnualReading
                             ? QStringLiteral("Der Ablesetermin muß im Kalenderjahr nach dem letzten Ablesetermin "
                                              "liegen!\n\r Es dürfen keine Jahre ausgelassen werden.")
                             : QStringLiteral("Es fehlt ein jährlicher Ablesetermin.\n\r Es dürfen keine Jahre "
                                              "ausgelassen werden."));
            return false;
        }
    }
    return true;
}

// Compared only with the last reading by ENr; an equal value is allowed.
bool checkReadingValue(AppContext& app, MeterKind kind, int izn, double stand) {
    const auto last = lastReading(app.db, kind, izn);
    if (last && stand < last->Stand) {
        app.ui.error(QStringLiteral("Der Zählerstand muß größer oder gleich der letzten Ablesung sein!"));
        return false;
    }
    return true;
}

std::optional<int> addReading(AppContext& app, MeterKind kind, int izn, const NewReading& reading) {
    const KindInfo& k = kindInfo(kind);
    const auto meter = loadMeter(app.db, kind, izn);
    if (!meter || meter->Geloescht) {
        app.ui.information(QStringLiteral("Den Zähler %1 gibt es nicht.").arg(izn));
        return std::nullopt;
    }
    if (reading.art != kAnnualReading && reading.art != kInterimReading) {
        app.ui.information(QStringLiteral("Die Ablesung ist jährlich (j) oder eine Zwischenablesung (z)."));
        return std::nullopt;
    }
    // A copy, because checkReadingDate normalizes the date it is given, and the normalized text is
    // what gets stored and used for the year.
    QString date = reading.date;
    if (!checkReadingDate(app, kind, izn, date, reading.art)) return std::nullopt;
    // The value is checked only when one is given; a missing value is refused further down, after
    // the duplicate checks.
    if (reading.stand && !checkReadingValue(app, kind, izn, *reading.stand)) return std::nullopt;

    const int year = yearOfDate(date);
    const auto lastAnnual = lastAnnualReading(app.db, kind, izn);
    const auto last = lastReading(app.db, kind, izn);
    // Only one annual reading is allowed per calendar year of the reading date, and two interim
    // readings may not follow each other.
    if (reading.art == kAnnualReading && lastAnnual && lastAnnual->Jahr == year) {
        app.ui.error(QStringLiteral("Jährliche Ablesung für dieses Jahr bereits erfolgt!"));
        return std::nullopt;
    }
    if (reading.art == kInterimReading && last && last->Art == kInterimReading) {
        app.ui.error(QStringLiteral("Zwischenablesung bereits erfolgt!"));
        return std::nullopt;
    }
    if (date.trimmed().isEmpty()) {
        app.ui.error(QStringLiteral("Bitte ein Datum eingeben!"));
        return std::nullopt;
    }
    if (!reading.stand) {
        app.ui.error(QStringLiteral("Bitte einen Zählerstand eingeben!"));
        return std::nullopt;
    }
    // A result of −1 means the number could not be read, so nothing is written.
    const int enr = nextReadingNumber(app.db, kind);
    if (enr < 0) {
        app.ui.error(QStringLiteral("Fehler beim Einfügen eines neuen Zählerstandes."));
        return std::nullopt;
    }
    try {
        storage::Transaction step(app.db);
        storage::insertRow(app.db, k.readingTable,
                           readingBinding().values({enr, izn, date, *reading.stand, year, reading.art}));
        // For an annual reading, Stand_Alt points to the previous annual reading's ENr, or 0 for
        // the first one. Verbrauch is the difference of the two values: for example, previous
        // 120.5 and new 150 give 29.5, and a first annual reading gives 0. ZNrSort copies the
        // meter's sort key, which consumptionRows orders by.
        if (reading.art == kAnnualReading)
            storage::insertRow(app.db, k.consumptionTable,
                               {{"ZNr", izn},
                                {"ZNrSort", meter->ZNr},
                                {"Jahr", year},
                                {"Stand_Alt", lastAnnual ? lastAnnual->ENr : 0},
                                {"Stand_Neu", enr},
                                {"Verbrauch", lastAnnual ? *reading.stand - lastAnnual->Stand : 0.0}});
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, k.storageContextReading, e.messages(), e.technical());
        app.ui.error(QStringLiteral("DB-Fehler: Der Zählerstand kann nicht gesichert werden!"));
        return std::nullopt;
    }
    // The date is remembered only after the commit succeeds, so a failed save does not change the
    // proposed date.
    rememberReadingDate(date);
    return enr;
}

bool withdrawLastReading(AppContext& app, MeterKind kind, int izn) {
    const KindInfo& k = kindInfo(kind);
    const auto readings = readingsOfMeter(app.db, kind, izn);
    // A meter with one reading or none keeps it, since that is its initial reading.
    if (readings.size() <= 1) {
        app.ui.error(QStringLiteral("Anfangszählerstand: Löschen nicht möglich!"));
        return false;
    }
    const ReadingData& last = readings.back();
    if (!app.ui.confirmYesNo(QStringLiteral("Soll der letzte Zählerstand wirklich gelöscht werden?"))) return false;
    // Any settlement row that uses this ENr as its old or new reading blocks the deletion. The
    // question is asked before this check.
    if (app.db.scalar(QStringLiteral("SELECT 1 FROM ") + k.settlementTable +
                          QStringLiteral(" WHERE ZNr = ? AND (Stand_Alt = ? OR Stand_Neu = ?) LIMIT 1"),
                      {izn, last.ENr, last.ENr})
            .isValid()) {
        app.ui.error(QStringLiteral("Zählerstand bereits in Abrechnung verwendet, Löschen nicht möglich!"));
        return false;
    }
    try {
        storage::Transaction step(app.db);
        // The newest consumption row is removed only when its year matches the reading's year,
        // because that row is the one this annual reading wrote.
        if (last.Art == kAnnualReading) {
            const auto row = app.db.selectOne(QStringLiteral("SELECT ENr, Jahr FROM ") + k.consumptionTable +
                                                  QStringLiteral(" WHERE ZNr = ? ORDER BY ENr DESC LIMIT 1"),
                                              {izn});
            if (row && row->toInt("Jahr") == last.Jahr)
                storage::deleteRows(app.db, k.consumptionTable, QStringLiteral("ENr = ?"), {row->toInt("ENr")});
        }
        storage::deleteRows(app.db, k.readingTable, QStringLiteral("ENr = ?"), {last.ENr});
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, k.storageContextReading, e.messages(), e.technical());
        app.ui.error(QStringLiteral("Fehler beim Löschen des Zählerstandes."));
        return false;
    }
    return true;
}

// The three parts are nested and padded on the left. For example, GBez "12" is padded to 11, "3/"
// plus that is padded to 22, and ZBez plus "/" plus the result is padded to 35. rightJustified
// does not truncate by default, so longer text widens the column.
QString meterColumn(const QString& zbez, int kolonie, const QString& gbez) {
    QString column = gbez.rightJustified(11, u' ');
    column = QString(QString::number(kolonie) + u'/' + column).rightJustified(22, u' ');
    return QString(zbez + u'/' + column).rightJustified(35, u' ');
}

int checkReadingsOfYear(AppContext& app, MeterKind kind, int year) {
    const KindInfo& k = kindInfo(kind);
    // The protocol is cleared first, so it holds only this run: a title, a rule line, the header,
    // one line per meter and the total.
    storage::RunProtocol protocol(app.db);
    protocol.clear();
    protocol.append(QStringLiteral("Prüfprotokoll Zählerstände jährliche Ablesung %1 erstellt am ").arg(year) +
                    formatDate(app.clock.today()));
    protocol.append(QString(54, u'-'));
    protocol.append(columnHeader());
    int count = 0;
    // Meters whose Geloescht is NULL count as not deleted. A meter is listed when it has no
    // reading with Art 'j' in `year`; interim readings do not count.
    const auto rows = app.db.select(
        QStringLiteral("SELECT z.ZBez, z.GNr FROM ") + k.meterTable +
            QStringLiteral(" z WHERE COALESCE(z.Geloescht, 0) = 0 AND NOT EXISTS (SELECT 1 FROM ") + k.readingTable +
            QStringLiteral(" s WHERE s.ZNr = z.IZNr AND s.Jahr = ? AND s.Art = 'j') ORDER BY z.IZNr"),
        {year});
    for (const auto& r : rows) {
        const GardenOfMeter g = gardenOf(app.db, r.text("GNr"));
        protocol.append(meterColumn(r.text("ZBez"), g.Kolonie, g.GBez) + QStringLiteral(" : Zählerstand nicht vorhanden"));
        ++count;
    }
    protocol.append(QStringLiteral("Fehlende Zählerstände: ") + QString::number(count));
    return count;
}

// Only missing consumption rows are counted; ratio warnings are written to the protocol but not
// counted.
int checkConsumption(AppContext& app, MeterKind kind) {
    const int billing = billingYear(app.db);
    const auto period = loadPeriod(app.db, kind, billing);
    if (!period) app.ui.information(QStringLiteral("Bitte Abrechnungszeitraum festlegen!"));
    // Without a period the user is told, but the run continues with the billing year.
    const int year = period ? period->Zaehler2 : billing;
    storage::RunProtocol protocol(app.db);
    protocol.clear();
    protocol.append(QStringLiteral("Prüfprotokoll Verbrauch %1 erstellt am ").arg(year) + formatDate(app.clock.today()));
    protocol.append(QString(33, u'-'));
    protocol.append(columnHeader());
    const QLocale german(QLocale::German, QLocale::Germany);
    int count = 0;
    for (const MeterData& m : listMeters(app.db, kind)) {
        const GardenOfMeter g = gardenOf(app.db, m.GNr);
        const QString column = meterColumn(m.ZBez, g.Kolonie, g.GBez);
        const auto current = consumptionOfYear(app.db, kind, m.IZNr, year);
        if (!current) {
            protocol.append(column + QStringLiteral(" : Kein Verbrauch für %1 vorhanden").arg(year));
            ++count;
            continue;
        }
        // Each missing year counts once per meter, and the meter is then skipped for the ratio.
        const auto previous = consumptionOfYear(app.db, kind, m.IZNr, year - 1);
        if (!previous) {
            protocol.append(column + QStringLiteral(" : Kein Verbrauch für %1 vorhanden").arg(year - 1));
            ++count;
            continue;
        }
        // Compared as shown, to two decimals: 2.4 against 3 is 80 %, not 79.99… %.
        const double ratio = *previous > 0 ? std::round(100.0 / *previous * *current * 100.0) / 100.0 : 0.0;
        // A previous consumption of 0 gives a ratio of 0 and therefore always a warning. For
        // example, 100 the year before and 130 now give 130.00, which is above 120 and triggers a
        // warning.
        if (ratio < 80 || ratio > 120)
            protocol.append(column + QStringLiteral(" :WARNUNG: Verbrauch ") + german.toString(ratio, 'f', 2) +
                            QStringLiteral(" % des Vorjahres"));
    }
    protocol.append(QString());
    protocol.append(QStringLiteral("Meldungen: ") + QString::number(count));
    return count;
}

// Returns an empty string until rememberReadingDate has been called during this run.
QString lastEnteredReadingDate() { return lastDateOfSession(); }
void rememberReadingDate(const QString& date) { lastDateOfSession() = date; }

}  // namespace plvx::consumption
