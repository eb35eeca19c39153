/*
 * Reads accounts and chart groups from the database and opens an account that is missing. Every
 * account query uses one SELECT that left-joins each KONTO row to its KONTENRAHMEN group. A shared
 * binding reads the account's own fields from that row, and the group binding reads the same row
 * when the join found a group. Group queries read KONTENRAHMEN on its own. ensureAccount starts
 * with the number lookup: it returns the IKNr of an existing account, or builds a new record from
 * the group and the opening options and hands it to the creator.
 */
#include "bookkeeping/accounts.h"

#include "storage/record_creators.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"

namespace plvx::bookkeeping {

using storage::Row;

// Only an exact kSoll gives kHaben; anything else, including kHaben, an empty string or an unknown
// code, gives kSoll.
QString otherSide(const QString& side) { return side == kSoll ? kHaben : kSoll; }

AccountGroup AccountGroup::fromRow(const Row& r) {
    using storage::field;
    // Static, so the binding is built on the first call and reused for every row after that.
    static const storage::RecordBinding<AccountGroup> b(QStringLiteral("KONTENRAHMEN"), {
        field("Kgr", &AccountGroup::Kgr),
        field("Anfangskonto", &AccountGroup::Anfangskonto),
        field("Endkonto", &AccountGroup::Endkonto),
        field("Bezeichnung", &AccountGroup::Bezeichnung),
        field("Kontenart", &AccountGroup::Kontenart),
        field("Kontenstatus", &AccountGroup::Kontenstatus),
        field("Steuerart", &AccountGroup::Steuerart),
        field("Steuerschluessel", &AccountGroup::Steuerschluessel),
        field("Nutzungsschluessel", &AccountGroup::Nutzungsschluessel),
        field(QStringLiteral("Abschlußposten"), &AccountGroup::Abschlussposten),
        field("Pflegbar", &AccountGroup::Pflegbar),
    });
    return b.read(r);
}

bool isDebitNormal(const QString& status) {
    // The match is exact and case-sensitive. An empty status, which is what an account without a
    // group reports, gives false and so counts as credit.
    return status == QLatin1String("va") || status == QLatin1String("ea");
}

QString initialSaldoText(const QString& status) {
    return isDebitNormal(status) ? QStringLiteral("Soll") : QStringLiteral("Haben");
}

// Takes the first letter of "Soll" or "Haben", giving "S" or "H".
QString initialEBWertKz(const QString& status) { return initialSaldoText(status).left(1); }

namespace {

// The text ends with a space so that callers can append their WHERE clause directly. The group's
// columns keep their table names, so AccountGroup::fromRow can read them from the same row.
// Because of the LEFT JOIN, an account whose group is gone still comes back, with NULL group
// columns.
const QString kAccountSelect = QStringLiteral(
    "SELECT k.IKNr, k.KNr, k.Jahr, k.Kontengruppe, k.Bezeichnung AS KBezeichnung, k.Steuerschluessel AS KSchluessel, "
    "k.Automatisch, k.Soll, k.Haben, k.Stand, k.Saldo, k.SaldoText, k.EBWert, k.EBWertKz, "
    "g.Kgr, g.Anfangskonto, g.Endkonto, g.Bezeichnung, g.Kontenart, g.Kontenstatus, g.Steuerart, "
    "g.Steuerschluessel, g.Nutzungsschluessel, g.\"Abschlußposten\", g.Pflegbar "
    "FROM KONTO k LEFT JOIN KONTENRAHMEN g ON g.Kgr = k.Kontengruppe ");

// The account's own fields; the two its group shares a name with come renamed from the join.
const storage::RecordBinding<Account>& accountBinding() {
    using storage::field;
    static const storage::RecordBinding<Account> b(QStringLiteral("KONTO"), {
        field("IKNr", &Account::IKNr),
        field("KNr", &Account::KNr),
        field("Jahr", &Account::Jahr),
        field("Kontengruppe", &Account::Kontengruppe),
        field("Bezeichnung", &Account::Bezeichnung).readFrom(QStringLiteral("KBezeichnung")),
        field("Steuerschluessel", &Account::Steuerschluessel).readFrom(QStringLiteral("KSchluessel")),
        field("Automatisch", &Account::Automatisch),
        field("Soll", &Account::Soll),
        field("Haben", &Account::Haben),
        field("Stand", &Account::Stand),
        field("Saldo", &Account::Saldo),
        field("SaldoText", &Account::SaldoText),
        field("EBWert", &Account::EBWert),
        field("EBWertKz", &Account::EBWertKz),
    });
    return b;
}

Account accountFromRow(const Row& r) {
    Account a = accountBinding().read(r);
    // Kgr is NULL only when the join found no group. The group then stays empty, and the accessors
    // fall back to an empty status and to "-" as the tax kind.
    if (!r.isNull(QStringLiteral("Kgr"))) a.group = AccountGroup::fromRow(r);
    return a;
}

std::optional<Account> oneAccount(storage::Database& db, const QString& where, const QVariantList& params) {
    const auto r = db.selectOne(kAccountSelect + where, params);
    if (!r) return std::nullopt;
    return accountFromRow(*r);
}

std::optional<AccountGroup> oneGroup(storage::Database& db, const QString& where, const QVariantList& params) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM KONTENRAHMEN ") + where, params);
    if (!r) return std::nullopt;
    return AccountGroup::fromRow(*r);
}

}  // namespace

std::optional<Account> accountByNumber(storage::Database& db, int year, int knr) {
    return oneAccount(db, QStringLiteral("WHERE k.Jahr = ? AND k.KNr = ?"), {year, knr});
}

std::optional<Account> accountByIknr(storage::Database& db, int iknr) {
    return oneAccount(db, QStringLiteral("WHERE k.IKNr = ?"), {iknr});
}

// A belowKnr of zero or less keeps every account of the year. With 9000, accounts 1000 to 8999 are
// kept and 9000 itself is dropped.
std::vector<Account> accountsOfYear(storage::Database& db, int year, int belowKnr) {
    std::vector<Account> out;
    const auto rows =
        belowKnr > 0 ? db.select(kAccountSelect + QStringLiteral("WHERE k.Jahr = ? AND k.KNr < ? ORDER BY k.KNr"),
                                 {year, belowKnr})
                     : db.select(kAccountSelect + QStringLiteral("WHERE k.Jahr = ? ORDER BY k.KNr"), {year});
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(accountFromRow(r));
    return out;
}

std::optional<AccountGroup> groupByKgr(storage::Database& db, int kgr) {
    return oneGroup(db, QStringLiteral("WHERE Kgr = ?"), {kgr});
}

std::optional<AccountGroup> groupByStart(storage::Database& db, int anfangskonto) {
    // Several groups may start at the same number; the one with the lowest Kgr wins.
    return oneGroup(db, QStringLiteral("WHERE Anfangskonto = ? ORDER BY Kgr LIMIT 1"), {anfangskonto});
}

std::optional<AccountGroup> groupContaining(storage::Database& db, int knr) {
    // When ranges overlap, the group that starts latest wins. For example, with groups 1000–1999
    // and 1200–1299, the number 1250 gives the 1200 group.
    return oneGroup(db, QStringLiteral("WHERE Anfangskonto <= ? AND Endkonto >= ? ORDER BY Anfangskonto DESC LIMIT 1"),
                    {knr, knr});
}

std::optional<int> ensureAccount(storage::Database& db, storage::TFTabFunc& creators, int year, int knr,
                                 int groupStart, const AccountOpening& opening) {
    // An existing account is returned as it is; the opening options are ignored and nothing is
    // written.
    if (const auto existing = accountByNumber(db, year, knr)) return existing->IKNr;
    const auto group = groupByStart(db, groupStart);
    // Nothing is written when no group starts at groupStart.
    if (!group) return std::nullopt;
    storage::KontoNeu k;
    k.KNr = knr;
    k.Jahr = year;
    // An empty SaldoText falls back to the group's status, giving "Soll" for va/ea and "Haben" for
    // anything else.
    k.SaldoText = opening.SaldoText.isEmpty() ? initialSaldoText(group->Kontenstatus) : opening.SaldoText;
    k.Automatisch = opening.Automatisch;
    k.Steuerschluessel = opening.groupTaxKey ? group->Steuerschluessel : opening.Steuerschluessel;
    // An empty key, whether given or taken from a group that has none, is stored as "0".
    if (k.Steuerschluessel.isEmpty()) k.Steuerschluessel = QStringLiteral("0");
    k.Bezeichnung = opening.Bezeichnung.isEmpty() ? group->Bezeichnung : opening.Bezeichnung;
    k.Kontengruppe = group->Kgr;
    const storage::Created c = creators.Konto_anlegen(k);
    if (c.Fehler) return std::nullopt;
    // This update runs only after the creator has succeeded and is keyed by the new IKNr. A
    // SaldoText of "Haben" stores "H".
    if (opening.setEBWertKz)
        storage::updateRows(db, QStringLiteral("KONTO"), {{"EBWertKz", k.SaldoText.left(1)}}, QStringLiteral("IKNr = ?"),
                            {c.number});
    return c.number;
}

}  // namespace plvx::bookkeeping
