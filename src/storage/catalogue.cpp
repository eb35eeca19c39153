/*
 * Builds the table catalogue and looks tables and fields up in it. The builders flatten fields and
 * numbered runs into table definitions, catalogue() joins the subsystem lists once into a static
 * vector, and findTable indexes that vector by upper-cased name, so the pointers both return stay
 * valid for the program's run.
 */
#include "storage/catalogue.h"

#include <algorithm>
#include <unordered_map>

namespace plvx::storage {

const FieldDef* TableDef::field(const QString& fieldName) const {
    // Code names fields as the catalogue spells them; the exact comparison is the cheap common case.
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    // Otherwise the first field equal ignoring case wins; nullptr when none matches.
    for (const auto& f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

std::vector<FieldDef> numbered(const FieldDef& prototype, int from, int to) {
    std::vector<FieldDef> out;
    // from > to yields an empty list; (text("TextInd", 50), 1, 5) gives TextInd1 … TextInd5, each
    // 50 wide.
    for (int i = from; i <= to; ++i) {
        FieldDef f = prototype;
        f.name = prototype.name + QString::number(i);
        out.push_back(f);
    }
    return out;
}

TableDef table(const QString& name, std::initializer_list<FieldGroup> fields, QStringList primaryKey,
               std::vector<IndexDef> indexes) {
    TableDef t;
    t.name = name;
    for (const auto& g : fields)
        for (const auto& f : g.fields) t.fields.push_back(f);
    t.primaryKey = std::move(primaryKey);
    t.indexes = std::move(indexes);
    return t;
}

TableDef introducedIn(int generation, TableDef t) {
    t.since = generation;
    // max keeps a later generation: a field marked since(7) stays 7 in a table introducedIn(5),
    // while one left at 1 becomes 5.
    for (auto& f : t.fields) f.since = std::max(f.since, generation);
    return t;
}

const std::vector<TableDef>& catalogue() {
    static const std::vector<TableDef> all = [] {
        std::vector<TableDef> v;
        for (auto part : {coreTables(), billingTables(), invoicePrintTables(), consumptionTables(),
                          consumptionPrintTables(), bookkeepingTables(), bookkeepingWorkTables(),
                          bankTables(), bankStatementTables(), mailTables()})
            for (auto& t : part) v.push_back(std::move(t));
        return v;
    }();
    return all;
}

const TableDef* findTable(const QString& tableName) {
    static const std::unordered_map<QString, const TableDef*> byName = [] {
        std::unordered_map<QString, const TableDef*> m;
        // emplace keeps the first table of a duplicate name.
        for (const auto& t : catalogue()) m.emplace(t.name.toUpper(), &t);
        return m;
    }();
    const auto it = byName.find(tableName.toUpper());
    return it == byName.end() ? nullptr : it->second;
}

QString catalogueVersion() { return QStringLiteral("8.00"); }

}  // namespace plvx::storage
