/*
 * Keeps one ABSCHLUSSSTEUERUNG row per year with the closing method, its confirmation and whether
 * tax has been posted, and ties tax keys 1 to 4 to the method's STEUERKONTO accounts. selectYear
 * must run first: it creates a missing row, sets year_ and assigns the stored method's accounts.
 * setMethod then changes only the in-memory choice, and confirm writes it. A changed method
 * reassigns the keys and deletes the previous method's unreferenced accounts of that year.
 */
#include "bookkeeping/closing_control.h"

#include "bookkeeping/account_references.h"
#include "bookkeeping/accounts.h"
#include "common/interaction.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

std::optional<ClosingControlRow> closingControlOf(storage::Database& db, int year) {
    const auto r = db.selectOne(
        QStringLiteral("SELECT Jahr, Abschlusstyp, Bestaetigt, Gebucht FROM ABSCHLUSSSTEUERUNG WHERE Jahr = ?"), {year});
    if (!r) return std::nullopt;
    // An empty Abschlusstyp reads as b, the same default selectYear writes for a new row.
    QString method = r->text(QStringLiteral("Abschlusstyp"));
    if (method.isEmpty()) method = QStringLiteral("b");
    return ClosingControlRow{year, method, r->boolean(QStringLiteral("Bestaetigt")), r->boolean(QStringLiteral("Gebucht"))};
}

bool isClosingConfirmed(storage::Database& db, int year) {
    const auto row = closingControlOf(db, year);
    // A year without a row counts as not confirmed.
    return row && row->Bestaetigt;
}

QString closingNotConfirmedText() { return QStringLiteral("Bitte erst Buchhaltungsform festlegen!"); }

QStringList closingCommandCaptions(const QString& method) {
    // Only e gets the income-surplus captions; b and any other value get the balance-sheet ones.
    if (method == QLatin1String("e"))
        return {QStringLiteral("Kassenbericht - EÜR"), QStringLiteral("Vermögensübersicht"),
                QStringLiteral("Kassenbericht - EÜR"), QStringLiteral("Vermögensübersicht")};
    return {QStringLiteral("GuV erstellen"), QStringLiteral("Bilanz erstellen"), QStringLiteral("GuV"),
            QStringLiteral("Bilanz")};
}

std::vector<TaxAccountDef> taxAccountDefs(storage::Database& db, const QString& method) {
    std::vector<TaxAccountDef> out;
    for (const auto& r : db.select(
             QStringLiteral("SELECT Kennzeichen, Bezeichnung, Konto FROM STEUERKONTO WHERE Abschlussart = ? ORDER BY Kennzeichen"),
             {method}))
        out.push_back({r.text(QStringLiteral("Kennzeichen")), r.text(QStringLiteral("Bezeichnung")),
                       r.toInt(QStringLiteral("Konto"))});
    return out;
}

ClosingControl::ClosingControl(AppContext& app) : app_(app) {
    // Without a readable program status no year is offered. Jahresabschluss 2020 with Kalenderjahr
    // 2021 gives 2020 and 2021; 2021 with 2021 gives only 2021.
    if (const auto status = storage::readProgramStatus(app_.db)) {
        years_.push_back(status->Jahresabschluss);
        if (status->Jahresabschluss < status->Kalenderjahr) years_.push_back(status->Jahresabschluss + 1);
    }
}

std::optional<std::vector<ClosingControl::KeyAssignment>> ClosingControl::assignTaxAccounts(const QString& method) {
    storage::Database& db = app_.db;
    storage::TFTabFunc creators(db, app_.ui, app_.log);
    std::vector<KeyAssignment> out;
    const auto keys = db.select(QStringLiteral(
        "SELECT Kennzeichen, Steuerart, Prozentsatz, KontonrIntern FROM STEUERSCHLUESSEL "
        "WHERE Kennzeichen IN ('1', '2', '3', '4') ORDER BY Kennzeichen"));
    for (const auto& k : keys) {
        const QString key = k.text(QStringLiteral("Kennzeichen"));
        // The STEUERKONTO key joins method, tax kind and integer percentage: b, v and 19 give
        // bv19. A code without a STEUERKONTO row returns nothing, and the caller rolls back the
        // updates already made.
        const QString code = method + k.text(QStringLiteral("Steuerart")) + QString::number(k.toInt(QStringLiteral("Prozentsatz")));
        const QVariant knr = db.scalar(QStringLiteral("SELECT Konto FROM STEUERKONTO WHERE Kennzeichen = ?"), {code});
        if (knr.isNull()) return std::nullopt;
        storage::updateRows(db, QStringLiteral("STEUERSCHLUESSEL"), {{"Kontonr", knr.toInt()}},
                            QStringLiteral("Kennzeichen = ?"), {key});
        AccountOpening opening;
        opening.groupTaxKey = true;
        // Uses year_, so selectYear or confirm must have set it; the internal number returned for
        // that year is written as KontonrIntern.
        const auto iknr = ensureAccount(db, creators, year_, knr.toInt(), knr.toInt(), opening);
        if (!iknr) return std::nullopt;
        storage::updateRows(db, QStringLiteral("STEUERSCHLUESSEL"), {{"KontonrIntern", *iknr}},
                            QStringLiteral("Kennzeichen = ?"), {key});
        // previousIknr comes from the row read before the update, so it holds the key's old
        // internal number for confirm.
        out.push_back({key, k.toInt(QStringLiteral("KontonrIntern")), *iknr});
    }
    return out;
}

bool ClosingControl::selectYear(int year) {
    storage::Database& db = app_.db;
    year_ = year;
    displayOnly_ = false;
    try {
        storage::Transaction tx(db);
        auto row = closingControlOf(db, year);
        if (!row) {
            // A year without its row would leave the method undefined; it gets the default of
            // a new database.
            storage::insertRow(db, QStringLiteral("ABSCHLUSSSTEUERUNG"),
                               {{"Jahr", year}, {"Abschlusstyp", QStringLiteral("b")}, {"Bestaetigt", false},
                                {"Gebucht", false}});
            row = closingControlOf(db, year);
        }
        storedMethod_ = method_ = row->Abschlusstyp;
        // With tax already posted, the keys stay as they are. The commit keeps any row inserted
        // above, and true is returned despite the error message.
        if (row->Gebucht) {
            tx.commit();
            displayOnly_ = true;
            app_.ui.error(QStringLiteral("Steuerkonten bereits bebucht, nur Anzeige möglich!"));
            return true;
        }
        if (!assignTaxAccounts(method_)) {
            tx.rollback();
            app_.ui.error(QStringLiteral("Fehler Konto anlegen!"));
            return false;
        }
        tx.commit();
        return true;
    } catch (const storage::StorageError&) {
        app_.ui.error(QStringLiteral("Fehler Konto anlegen!"));
        return false;
    }
}

bool ClosingControl::setMethod(const QString& method) {
    if (displayOnly_ || (method != QLatin1String("b") && method != QLatin1String("e"))) return false;
    method_ = method;
    return true;
}

bool ClosingControl::confirm() {
    // year_ is 0 until selectYear has run.
    if (year_ == 0) return false;
    storage::Database& db = app_.db;
    try {
        storage::Transaction tx(db);
        // A display-only year gets only Bestaetigt set, never a method change.
        const bool changed = !displayOnly_ && method_ != storedMethod_;
        storage::Values values{{"Bestaetigt", true}};
        if (changed) values.emplace_back("Abschlusstyp", method_);
        storage::updateRows(db, QStringLiteral("ABSCHLUSSSTEUERUNG"), values, QStringLiteral("Jahr = ?"), {year_});
        if (changed) {
            const auto assigned = assignTaxAccounts(method_);
            if (!assigned) {
                tx.rollback();
                app_.ui.error(QStringLiteral("Fehler Konto anlegen!"));
                return false;
            }
            // The previous method's tax account of the year goes, unless something still names
            // it (a booking typed on it directly, a voucher line, a sheet).
            for (const KeyAssignment& a : *assigned) {
                // Skips keys with no earlier account or the same account, and accounts that are
                // missing, belong to another year, or are still referenced.
                if (a.previousIknr == 0 || a.previousIknr == a.iknr) continue;
                const auto previous = accountByIknr(db, a.previousIknr);
                if (!previous || previous->Jahr != year_ || referencesOf(db, *previous).any()) continue;
                storage::deleteRows(db, QStringLiteral("KONTO"), QStringLiteral("IKNr = ? AND Jahr = ?"),
                                    {a.previousIknr, year_});
            }
        }
        tx.commit();
        // Set only after commit, so a failed confirm leaves storedMethod_ unchanged and a second
        // OK tries again.
        storedMethod_ = method_;
        return true;
    } catch (const storage::StorageError&) {
        app_.ui.error(QStringLiteral("Fehler Konto anlegen!"));
        return false;
    }
}

}  // namespace plvx::bookkeeping
