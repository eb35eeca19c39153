#pragma once
// What the water and electricity windows show: the meter list, the current meter with its
// garden, tenant, main meter, latest readings and settlements, the window's head data, and the
// search of a meter by its designation or its tenant's name. Reads only, except that opening
// the window clears the bill print marks.

#include "common/money.h"
#include "consumption/meter_kind.h"
#include "storage/app_context.h"

#include <optional>
#include <vector>

namespace plvx::consumption {

struct MeterEntry {
    int iznr = 0;
    QString zbez;
    QString znr;  // sort key
};
// The meters not deleted, in sort-key order.
std::vector<MeterEntry> meterList(storage::Database& db, const KindInfo& kind);

// The row the typed designation leads to: the text left-padded with "0" to 11 characters and
// the first meter whose key is not smaller (12 finds 12 and 12A); the last row when every key is
// smaller, -1 for an empty list.
int nearestMeter(const std::vector<MeterEntry>& meters, const QString& typed);

struct MeterDetails {
    int iznr = 0;
    QString zbez, gnr;
    Money guthaben;
    QString unitPrice;  // the price of the meter's class with four decimals; empty for class 0
    QString textInd1, textInd2;
    Money betragInd1, betragInd2;
    QString mainMeter;  // HZBez
    QString garden;     // GBez
    QString colony;     // the garden's colony number
    QString tenantName, tenantFirstName;
    QString annualDate, annualValue;    // latest annual reading
    QString settlementDate, settlementConsumption;  // latest settlement other than ZwV/ZwN
    QString interimDate, interimValue;  // latest interim reading
    QString interimSettlementDate;      // latest ZwV/ZwN
};
std::optional<MeterDetails> meterDetails(storage::Database& db, const KindInfo& kind, int iznr);

struct WindowHead {
    int billingYear = 0;
    bool displayMode = false;  // invoices of the billing year created, year not closed
    QString currency;          // "€", "DM" before 2002
    QString method;            // Abrechnungsverfahren: "-", "o", "p", "s"
    QString unit;              // Einheit
    int meterCount = 0;        // meters not deleted on a main meter of the kind
};
WindowHead windowHead(AppContext& app, const KindInfo& kind);

// The persons the name search offers: members active, supporting or free of contribution, not
// deleted, by name, with the garden each leases (its first tenancy).
struct PersonEntry {
    int pnr = 0;
    QString name, vorname, garden;
};
std::vector<PersonEntry> searchPersons(storage::Database& db);
// The row of the first person whose name is not before `typed` (German order); -1 when none.
int nearestPerson(const std::vector<PersonEntry>& persons, const QString& typed);

// The meter of the garden the person leases; nothing after "Kein Pächter, d.h. keine
// Wasserabrechnung!", "Kein Garten zugeordnet!" or "Kein Wasserzähler zugeordnet!" (electricity:
// "Kein Stromzaehler zugeordnet!").
std::optional<int> meterOfPerson(AppContext& app, const KindInfo& kind, int pnr);

}  // namespace plvx::consumption
