/*
 * Maps the SEPA return reason codes to German texts and finds them in bank text. The table is
 * built on first use and shared by the look-up and the search. A search only yields a code the
 * table knows, so every code it returns also has a text.
 */
#include "bankimport/return_reasons.h"

#include <QHash>
#include <QRegularExpression>

namespace plvx::bankimport {

namespace {

const QHash<QString, QString>& reasons() {
    static const QHash<QString, QString> table = {
        {"AC01", "IBAN fehlerhaft"},
        {"AC04", "Konto erloschen"},
        {"AC06", "Konto gesperrt"},
        {"AC13", "Zahler ist Verbraucher"},
        {"AG01", "Lastschrift auf diesem Konto nicht zulässig"},
        {"AG02", "Ungültiger Transaktionscode"},
        {"AM04", "Keine Deckung"},
        {"AM05", "Doppelte Einreichung"},
        {"BE05", "Gläubiger unbekannt"},
        {"CNOR", "Bank des Gläubigers nicht erreichbar"},
        {"DNOR", "Bank des Zahlers nicht erreichbar"},
        {"FF01", "Dateiformat ungültig"},
        {"MD01", "Kein gültiges Mandat"},
        {"MD02", "Mandatsdaten fehlen oder sind falsch"},
        {"MD06", "Erstattung auf Verlangen des Zahlers"},
        {"MD07", "Kontoinhaber verstorben"},
        {"MS02", "Widerspruch des Zahlers"},
        {"MS03", "Grund nicht angegeben"},
        {"RC01", "BIC fehlerhaft"},
        {"RR01", "Aufsichtsrechtliche Gründe"},
        {"RR02", "Aufsichtsrechtliche Gründe"},
        {"RR03", "Aufsichtsrechtliche Gründe"},
        {"RR04", "Aufsichtsrechtliche Gründe"},
        {"SL01", "Besondere Leistung der Bank des Zahlers"},
    };
    return table;
}

}  // namespace

// A code not in the table is returned unchanged as its own text.
QString returnReasonText(const QString& code) { return reasons().value(code, code); }

bool mandateEndsWith(const QString& code) { return code == QLatin1String("AC04") || code == QLatin1String("MD07"); }

QString reasonCodeIn(const QString& text) {
    static const QRegularExpression word(QStringLiteral("\\b([A-Z]{2}[0-9]{2}|CNOR|DNOR)\\b"));
    // The text is upper-cased first. Candidates are two letters followed by two digits, or CNOR
    // and DNOR, each standing as a whole word.
    for (auto it = word.globalMatch(text.toUpper()); it.hasNext();) {
        const QString code = it.next().captured(1);
        // Candidates not in the table are skipped: "RUECKLASTSCHRIFT XY99 AM04" gives AM04.
        if (reasons().contains(code)) return code;
    }
    return {};
}

// 108, 109: a SEPA direct debit charged back; 159: a SEPA transfer returned.
bool isReturnCode(int businessCode) { return businessCode == 108 || businessCode == 109 || businessCode == 159; }

bool isReturnText(const QString& text) {
    const QString t = text.toUpper();
    // Both the written-out and the umlaut spellings are matched, because banks use either one.
    return t.contains(QLatin1String("RUECKLASTSCHRIFT")) || t.contains(QStringLiteral("RÜCKLASTSCHRIFT")) ||
           t.contains(QLatin1String("RETOURE")) || t.contains(QLatin1String("LASTSCHRIFTRUECKGABE")) ||
           t.contains(QStringLiteral("LASTSCHRIFTRÜCKGABE")) || t.contains(QLatin1String("RUECKBEL"));
}

}  // namespace plvx::bankimport
