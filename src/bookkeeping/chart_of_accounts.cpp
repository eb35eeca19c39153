/*
 * Maintains a year's KONTO rows using the account groups of KONTENRAHMEN and the closing items
 * they hang under. The window picks an item, lists its groups, then opens, changes, renames,
 * aligns or deletes an account. Each writing method validates first, reporting each refusal
 * through app_.ui and returning false, and only then writes inside a storage::Transaction. New
 * accounts go through TFTabFunc::Konto_anlegen with the group's initial saldo text and a tax
 * choice normalised by taxChoiceFits. Changing and deleting first ask referencesOf what still
 * names the account.
 */
#include "bookkeeping/chart_of_accounts.h"

#include "bookkeeping/account_references.h"
#include "common/interaction.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

namespace {

const QString kExists = QStringLiteral("Konto existiert bereits!");
const QString kAddFailed = QStringLiteral("Fehler bei Übernahme der Kontendefiniton");
const QString kTaken = QStringLiteral("Kontendefinition wird übernommen");
const QString kNameMissing = QStringLiteral("Bitte Kontenbezeichnung eintragen!");

// Shared by groupsForAdd and groupsForNew. The caller's condition is appended after WHERE with its
// values bound as parameters, and rows come back ordered by Anfangskonto.
std::vector<AccountGroup> groups(storage::Database& db, const QString& where, const QVariantList& params) {
    std::vector<AccountGroup> out;
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM KONTENRAHMEN WHERE ") + where +
                                       QStringLiteral(" ORDER BY Anfangskonto"),
                                   params))
        out.push_back(AccountGroup::fromRow(r));
    return out;
}

}  // namespace

ChartOfAccounts::ChartOfAccounts(AppContext& app) : app_(app) {}

// Six years, from four before the open year to the one after it: Jahresabschluss 2020 gives 2016
// to 2021. Without a readable program status the list is empty.
std::vector<int> ChartOfAccounts::years() const {
    const auto status = storage::readProgramStatus(app_.db);
    if (!status) return {};
    std::vector<int> out;
    for (int y = status->Jahresabschluss - 4; y <= status->Jahresabschluss + 1; ++y) out.push_back(y);
    return out;
}

std::vector<ClosingItem> ChartOfAccounts::closingItems(bool balanceSheet) const {
    std::vector<ClosingItem> out;
    const QString sql = balanceSheet ? QStringLiteral("SELECT VPNr AS Nr, Bezeichnung FROM VERMOEGENSPOSTEN ORDER BY VPNr")
                                     : QStringLiteral("SELECT EPNr AS Nr, Bezeichnung FROM ERGEBNISPOSTEN ORDER BY EPNr");
    for (const auto& r : app_.db.select(sql))
        out.push_back({r.toInt(QStringLiteral("Nr")), r.text(QStringLiteral("Bezeichnung"))});
    return out;
}

// Items arrive in ascending number, so the last one not above the typed number wins. With items
// 10, 20, 30, a typed 25 gives 20 and a typed 5 gives 10, the first item; no items give 0.
int ChartOfAccounts::itemAtOrBelow(bool balanceSheet, int typed) const {
    const auto items = closingItems(balanceSheet);
    if (items.empty()) return 0;
    int found = items.front().number;
    for (const ClosingItem& i : items)
        if (i.number <= typed) found = i.number;
    return found;
}

QString ChartOfAccounts::closingItemName(const AccountGroup& g) const {
    // Kontenart "g" looks the name up among the result items; every other kind looks among the
    // asset items.
    const QString sql = g.Kontenart == QLatin1String("g")
                            ? QStringLiteral("SELECT Bezeichnung FROM ERGEBNISPOSTEN WHERE EPNr = ?")
                            : QStringLiteral("SELECT Bezeichnung FROM VERMOEGENSPOSTEN WHERE VPNr = ?");
    return app_.db.scalar(sql, {g.Abschlussposten}).toString();
}

std::vector<AccountGroup> ChartOfAccounts::groupsForAdd(int item) const {
    // Non-maintainable groups (Pflegbar null or 0) with usage key f or t; addFromGroup opens their
    // account under the group's Anfangskonto.
    return groups(app_.db,
                  QStringLiteral("\"Abschlußposten\" = ? AND (Pflegbar IS NULL OR Pflegbar = 0) "
                                 "AND (Nutzungsschluessel = 'f' OR Nutzungsschluessel = 't')"),
                  {item});
}

std::vector<AccountGroup> ChartOfAccounts::groupsForNew(int item) const {
    return groups(app_.db, QStringLiteral("\"Abschlußposten\" = ? AND Pflegbar = 1 AND Nutzungsschluessel = 'f'"), {item});
}

// Any other tax kind, empty included, leaves only key 0.
QStringList ChartOfAccounts::allowedTaxKeys(const QString& steuerart) {
    if (steuerart == QLatin1String("m")) return {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    if (steuerart == QLatin1String("v")) return {QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("4")};
    return {QStringLiteral("0")};
}

// Maintainable groups may change, and so may fixed groups with usage key t or s; an account
// without a group may not.
bool ChartOfAccounts::changeEnabled(const Account& a) const {
    return a.group && (a.group->Pflegbar || a.group->Nutzungsschluessel == QLatin1String("t") ||
                       a.group->Nutzungsschluessel == QLatin1String("s"));
}

bool ChartOfAccounts::alignEnabled(const Account& a) const { return a.group && !a.group->Pflegbar; }

// Takes the choice by reference and adjusts it for the caller: an empty key becomes 0, and key 0
// clears automatic, so callers write the adjusted values. For example, key 3 with tax kind m is
// refused with a message.
bool ChartOfAccounts::taxChoiceFits(const AccountGroup& group, TaxChoice& tax) {
    if (tax.key.isEmpty()) tax.key = QStringLiteral("0");
    if (!allowedTaxKeys(group.Steuerart).contains(tax.key)) {
        app_.ui.error(QStringLiteral("Steuerschlüssel %1 passt nicht zur Kontengruppe!").arg(tax.key));
        return false;
    }
    // Without a tax key there is nothing to take off automatically.
    if (tax.key == QLatin1String("0")) tax.automatic = false;
    return true;
}

bool ChartOfAccounts::canAddFromGroup(int year, const AccountGroup& group) {
    // Usage keys s and j are refused here. The existence check uses Anfangskonto because
    // addFromGroup opens exactly that number.
    if (group.Nutzungsschluessel == QLatin1String("s") || group.Nutzungsschluessel == QLatin1String("j")) {
        app_.ui.error(QStringLiteral("Konten dieser Kontengruppe legt das Programm selbst an!"));
        return false;
    }
    if (accountByNumber(app_.db, year, group.Anfangskonto)) {
        app_.ui.error(kExists);
        return false;
    }
    return true;
}

bool ChartOfAccounts::addFromGroup(int year, int kgr, const TaxChoice& taxIn) {
    storage::Database& db = app_.db;
    const auto group = groupByKgr(db, kgr);
    if (!group || !canAddFromGroup(year, *group)) return false;
    TaxChoice tax = taxIn;
    if (!taxChoiceFits(*group, tax)) return false;
    // Konto_anlegen runs in a transaction: a reported Fehler rolls it back, and a thrown
    // StorageError is caught and reported with the same message. The success information appears
    // only after commit.
    try {
        storage::Transaction tx(db);
        storage::TFTabFunc creators(db, app_.ui, app_.log);
        const storage::Created c = creators.Konto_anlegen({group->Anfangskonto, year, initialSaldoText(group->Kontenstatus),
                                                           false, tax.automatic, tax.key, group->Bezeichnung, group->Kgr});
        if (c.Fehler) {
            tx.rollback();
            app_.ui.error(kAddFailed);
            return false;
        }
        tx.commit();
    } catch (const storage::StorageError&) {
        app_.ui.error(kAddFailed);
        return false;
    }
    app_.ui.information(kTaken);
    return true;
}

bool ChartOfAccounts::leaveNewNumber(int year, const AccountGroup& group, QString& knrText) {
    // The trimmed text must parse as an integer within Anfangskonto..Endkonto. On success it is
    // rewritten in plain form, so " 0105 " becomes "105".
    const QString t = knrText.trimmed();
    if (t.isEmpty()) {
        app_.ui.error(QStringLiteral("Bitte Kontonummer eingeben!"));
        return false;
    }
    bool ok = false;
    const int knr = t.toInt(&ok);
    // A non-number or an out-of-range number resets the text. When the group is full,
    // firstFreeNumber gives nothing and the text falls back to Anfangskonto.
    if (!ok || knr < group.Anfangskonto || knr > group.Endkonto) {
        app_.ui.error(QStringLiteral("Kontonummer liegt nicht im ausgewählten Bereich!"));
        // Back to a number that can be taken, not to the group's first account when it exists.
        knrText = QString::number(firstFreeNumber(year, group).value_or(group.Anfangskonto));
        return false;
    }
    if (accountByNumber(app_.db, year, knr)) {
        app_.ui.error(kExists);
        return false;
    }
    knrText = QString::number(knr);
    return true;
}

std::optional<int> ChartOfAccounts::firstFreeNumber(int year, const AccountGroup& group) {
    // Walks the taken numbers in order, moving the candidate past each number that equals it and
    // stopping at the first gap. With range 100..199 and accounts 100, 101, 103: 100 moves it to
    // 101, 101 to 102, and 103 lies above 102, so 102 is returned. A candidate past Endkonto means
    // the range is full.
    int candidate = group.Anfangskonto;
    for (const auto& r : app_.db.select(QStringLiteral("SELECT KNr FROM KONTO WHERE Jahr = ? AND KNr BETWEEN ? AND ? ORDER BY KNr"),
                                        {year, group.Anfangskonto, group.Endkonto})) {
        if (r.toInt("KNr") > candidate) break;
        candidate = r.toInt("KNr") + 1;
    }
    if (candidate > group.Endkonto) return std::nullopt;
    return candidate;
}

bool ChartOfAccounts::addNew(int year, int kgr, QString knrText, const QString& name, const TaxChoice& taxIn) {
    storage::Database& db = app_.db;
    const auto group = groupByKgr(db, kgr);
    if (!group) return false;
    // Only maintainable groups with usage key f accept a typed number; all others get the
    // out-of-range message.
    if (!group->Pflegbar || group->Nutzungsschluessel != QLatin1String("f")) {
        app_.ui.error(QStringLiteral("Kontonummer liegt nicht im ausgewählten Bereich!"));
        return false;
    }
    // knrText is taken by value, so the rewrite from leaveNewNumber supplies the number below and
    // never reaches the caller.
    if (!leaveNewNumber(year, *group, knrText)) return false;
    if (name.trimmed().isEmpty()) {
        app_.ui.error(QStringLiteral("Bitte Kontenbezeichnung eingeben!"));
        return false;
    }
    TaxChoice tax = taxIn;
    if (!taxChoiceFits(*group, tax)) return false;
    const QString saldoText = initialSaldoText(group->Kontenstatus);
    try {
        storage::Transaction tx(db);
        storage::TFTabFunc creators(db, app_.ui, app_.log);
        const storage::Created c = creators.Konto_anlegen(
            {knrText.toInt(), year, saldoText, false, tax.automatic, tax.key, name.trimmed(), group->Kgr});
        if (c.Fehler) {
            tx.rollback();
            app_.ui.error(kAddFailed);
            return false;
        }
        // Once the account exists, its EBWertKz gets the first character of the same saldo text,
        // keyed by the internal number c.number that Konto_anlegen returned.
        storage::updateRows(db, QStringLiteral("KONTO"), {{"EBWertKz", saldoText.left(1)}}, QStringLiteral("IKNr = ?"),
                            {c.number});
        tx.commit();
    } catch (const storage::StorageError&) {
        app_.ui.error(kAddFailed);
        return false;
    }
    app_.ui.information(kTaken);
    return true;
}

bool ChartOfAccounts::changeAllowed(const Account& a) {
    const AccountReferences refs = referencesOf(app_.db, a);
    // Only bookings as Konto or Gegenkonto and usage key j block a change; voucher lines, sheets
    // and other references do not.
    if (refs.asKonto || refs.asGegenkonto || a.nutzungsschluessel() == QLatin1String("j")) {
        app_.ui.error(QStringLiteral("Buchungsdaten vorhanden, ändern nicht möglich!"));
        return false;
    }
    return true;
}

// The account needs a group because taxChoiceFits checks the key against the group's Steuerart.
// The adjusted key and automatic flag are written with the trimmed name in one update.
bool ChartOfAccounts::changeDefinition(int iknr, const QString& name, const TaxChoice& taxIn) {
    const auto a = accountByIknr(app_.db, iknr);
    if (!a || !a->group || !changeAllowed(*a)) return false;
    if (name.trimmed().isEmpty()) {
        app_.ui.error(kNameMissing);
        return false;
    }
    TaxChoice tax = taxIn;
    if (!taxChoiceFits(*a->group, tax)) return false;
    storage::Transaction tx(app_.db);
    storage::updateRows(app_.db, QStringLiteral("KONTO"),
                        {{"Bezeichnung", name.trimmed()}, {"Steuerschluessel", tax.key}, {"Automatisch", tax.automatic}},
                        QStringLiteral("IKNr = ?"), {iknr});
    tx.commit();
    return true;
}

// Only asks and writes nothing. rename does not call it, so a caller that wants the warning shows
// it before rename.
bool ChartOfAccounts::confirmRename() {
    return app_.ui.confirmOkCancel(
        QStringLiteral("Es sollte nur die Prozentangabe in der Beschriftung geändert werden!\n\r"
                       "Sonst entspricht der Text nicht mehr der Kontenbedeutung."));
}

// Applies the same refusals as changeAllowed but changes only the trimmed name; the tax key and
// flags stay unchanged, and a groupless account may be renamed.
bool ChartOfAccounts::rename(int iknr, const QString& name) {
    const auto a = accountByIknr(app_.db, iknr);
    if (!a || !changeAllowed(*a)) return false;
    if (name.trimmed().isEmpty()) {
        app_.ui.error(kNameMissing);
        return false;
    }
    storage::Transaction tx(app_.db);
    storage::updateRows(app_.db, QStringLiteral("KONTO"), {{"Bezeichnung", name.trimmed()}}, QStringLiteral("IKNr = ?"),
                        {iknr});
    tx.commit();
    return true;
}

bool ChartOfAccounts::deleteAccount(int iknr) {
    const auto a = accountByIknr(app_.db, iknr);
    if (!a) return false;
    Interaction& ui = app_.ui;
    const AccountReferences refs = referencesOf(app_.db, *a);
    const QString withBookings = QStringLiteral("Buchungsdaten vorhanden, löschen nicht möglich!");
    // Refusals run in a fixed order and the first match wins: bookings, key j, key s or tax-key
    // use, tax-account references, unbooked vouchers, sheets, invoice items, payment steering. The
    // question comes only after all of them pass.
    if (refs.asKonto) {
        ui.error(withBookings);
        return false;
    }
    if (refs.asGegenkonto) {
        ui.error(withBookings);
        return false;
    }
    if (a->nutzungsschluessel() == QLatin1String("j")) {
        ui.error(QStringLiteral("Jahresrechnungskonto, löschen nicht möglich!"));
        return false;
    }
    if (a->nutzungsschluessel() == QLatin1String("s") || refs.inTaxKeys) {
        ui.error(QStringLiteral("Steuerkonto, löschen nicht möglich!"));
        return false;
    }
    // Everything else that still names the account would point nowhere after the delete.
    if (refs.asSteuerkonto) {
        ui.error(withBookings);
        return false;
    }
    if (refs.inVoucherLines) {
        ui.error(QStringLiteral("Unverbuchte Belege vorhanden, löschen nicht möglich!"));
        return false;
    }
    if (refs.inAccountSheets) {
        ui.error(QStringLiteral("Kontenblätter vorhanden, löschen nicht möglich!"));
        return false;
    }
    if (refs.inInvoiceItems) {
        ui.error(QStringLiteral("Rechnungsposten vorhanden, löschen nicht möglich!"));
        return false;
    }
    if (refs.inPaymentSteering) {
        ui.error(QStringLiteral("Zahlungskonto der Jahresrechnungen, löschen nicht möglich!"));
        return false;
    }
    // The question shows KNr twice, once in the sentence and again beside Bezeichnung; answering
    // No leaves the row untouched.
    if (!ui.confirmYesNo(QStringLiteral("Soll das Konto %1 wirklich gelöscht werden?\n%1 %2").arg(a->KNr).arg(a->Bezeichnung)))
        return false;
    storage::Transaction tx(app_.db);
    storage::deleteRows(app_.db, QStringLiteral("KONTO"), QStringLiteral("IKNr = ?"), {iknr});
    tx.commit();
    ui.information(QStringLiteral("Kontendefinition wurde gelöscht"));
    return true;
}

// Annual-invoice accounts and accounts whose names already match end with an information rather
// than an error, and return false; Cancel also writes nothing.
bool ChartOfAccounts::alignName(int iknr) {
    const auto a = accountByIknr(app_.db, iknr);
    if (!a || !alignEnabled(*a)) return false;
    Interaction& ui = app_.ui;
    if (a->nutzungsschluessel() == QLatin1String("j")) {
        ui.information(QStringLiteral("Jahresrechnungskonto, keine Textübernahme nötig."));
        return false;
    }
    if (a->Bezeichnung == a->group->Bezeichnung) {
        ui.information(QStringLiteral("Die Bezeichungen stimmen überein."));
        return false;
    }
    if (!ui.confirmOkCancel(QStringLiteral("Neue Bezeichnung: \n\r") + a->group->Bezeichnung + QStringLiteral("\n\r") +
                            QStringLiteral("\n\r") + QStringLiteral("Neue Beschriftung übernehmen? ")))
        return false;
    storage::Transaction tx(app_.db);
    storage::updateRows(app_.db, QStringLiteral("KONTO"), {{"Bezeichnung", a->group->Bezeichnung}},
                        QStringLiteral("IKNr = ?"), {iknr});
    tx.commit();
    return true;
}

}  // namespace plvx::bookkeeping
