/*
 * Reads and writes the two VAT rate classes in STEUERSCHLUESSEL and keeps the tax account names in
 * STEUERKONTO in step with them. The current rate of a class is the Prozent of its key with the
 * lowest Kennzeichen, printed without decimals. saveTaxRates checks both fields before touching
 * the database. It then writes, in one transaction, only the classes whose rate changed.
 */
#include "bookkeeping/tax_rates.h"

#include "common/interaction.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QRegularExpression>
#include <optional>

namespace plvx::bookkeeping {

namespace {

// Gives an empty string when no key belongs to the class.
QString rateOfClass(storage::Database& db, int rateClass) {
    const QVariant p = db.scalar(
        QStringLiteral("SELECT Prozent FROM STEUERSCHLUESSEL WHERE Prozentsatz = ? ORDER BY Kennzeichen LIMIT 1"),
        {rateClass});
    // With 'f' and zero decimals, a stored 19.0 prints as "19" and 7.5 rounds to a whole number.
    return p.isNull() ? QString() : QString::number(p.toDouble(), 'f', 0);
}

// The field's rate; the edit mask pads with blanks.
std::optional<int> parseRate(const QString& text, int rateClass, Interaction& ui) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        ui.error(QStringLiteral("Bitte Steuersatz %1 eingeben!").arg(rateClass));
        return std::nullopt;
    }
    // Only one or two digits pass, so "100", "-5" and "7,5" are refused with the range message.
    static const QRegularExpression twoDigits(QStringLiteral("^\\d{1,2}$"));
    if (!twoDigits.match(t).hasMatch()) {
        ui.error(QStringLiteral("Steuersatz %1 muss eine ganze Zahl von 0 bis 99 sein!").arg(rateClass));
        return std::nullopt;
    }
    return t.toInt();
}

}  // namespace

TaxRateTexts currentTaxRates(storage::Database& db) { return {rateOfClass(db, 1), rateOfClass(db, 2)}; }

bool saveTaxRates(AppContext& app, const QString& rate1, const QString& rate2) {
    const auto r1 = parseRate(rate1, 1, app.ui);
    if (!r1) return false;
    const auto r2 = parseRate(rate2, 2, app.ui);
    if (!r2) return false;

    storage::Database& db = app.db;
    try {
        storage::Transaction tx(db);
        const int rates[] = {*r1, *r2};
        for (int c = 1; c <= 2; ++c) {
            const QString r = QString::number(rates[c - 1]);
            // Compares with the stored rate read inside the same transaction, so an unchanged
            // class gets neither a key update nor an account rename.
            if (r == rateOfClass(db, c)) continue;
            // Every key of class c gets the new percentage.
            storage::updateRows(db, QStringLiteral("STEUERSCHLUESSEL"), {{"Prozent", double(rates[c - 1])}},
                                QStringLiteral("Prozentsatz = ?"), {c});
            const std::pair<const char*, const char*> names[] = {{"bm", "Bilanz Mehrwert "},
                                                                {"bv", "Bilanz Vorsteuer "},
                                                                {"em", "EAÜ Mehrwert "},
                                                                {"ev", "EAÜ Vorsteuer "}};
            // Each code plus the class number names one tax account, e.g. "bm" and class 1 give
            // "bm1", which is renamed to "Bilanz Mehrwert 19%" for rate 19.
            for (const auto& [code, name] : names)
                storage::updateRows(db, QStringLiteral("STEUERKONTO"),
                                    {{"Bezeichnung", QString(QString::fromUtf8(name) + r + u'%')}},
                                    QStringLiteral("Kennzeichen = ?"), {QString(QString::fromUtf8(code) + QString::number(c))});
        }
        // Reached only after both classes are written; a StorageError thrown earlier leaves the
        // transaction uncommitted.
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        app.ui.error(QStringLiteral("Fehler beim Speichern der Steuersätze: ") + e.messages().join(u' '));
        return false;
    }
}

double taxRateOfKey(storage::Database& db, const QString& key) {
    // A missing key yields a null value, which converts to 0.
    return db.scalar(QStringLiteral("SELECT Prozent FROM STEUERSCHLUESSEL WHERE Kennzeichen = ?"), {key}).toDouble();
}

}  // namespace plvx::bookkeeping
