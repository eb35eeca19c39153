/*
 * Reads statements and their lines from KONTOAUSZUG and AUSZUGSZEILE into plain structs, and turns
 * group and decision letters into German words and back. statements counts two things per
 * statement in subqueries: the lines still open and the lines booked. currentStatement picks the
 * highest KANr not marked booked. statementLinesQuery feeds a query model with three parameters,
 * while statementLines adds its group filter only when a group is given, so an empty group lists
 * every line in both.
 */
#include "bankimport/statement_queries.h"

namespace plvx::bankimport {

std::vector<StatementSummary> statements(storage::Database& db) {
    std::vector<StatementSummary> out;
    // offen counts lines still undecided ('o') that are not booked, and a NULL Gebucht counts as
    // not booked. gebucht counts only lines with Gebucht exactly 1. Because both are subqueries, a
    // statement without lines gets 0 rather than dropping out of the list.
    for (const auto& r : db.select(QStringLiteral(
             "SELECT k.*, (SELECT COUNT(*) FROM AUSZUGSZEILE z WHERE z.KANr = k.KANr AND z.Entscheidung = 'o'"
             " AND COALESCE(z.Gebucht, 0) = 0) AS offen,"
             " (SELECT COUNT(*) FROM AUSZUGSZEILE z WHERE z.KANr = k.KANr AND z.Gebucht = 1) AS gebucht"
             " FROM KONTOAUSZUG k ORDER BY k.KANr DESC"))) {
        StatementSummary s;
        s.KANr = r.toInt("KANr");
        s.AuszugID = r.text("AuszugID");
        s.Format = r.text("Format");
        s.IBAN = r.text("IBAN");
        s.Zahlungskonto = r.text("Zahlungskonto");
        s.Von = r.text("Von");
        s.Bis = r.text("Bis");
        s.Eingelesen = r.text("Eingelesen");
        s.Datei = r.text("Datei");
        // Zeilen is the stored line count of the statement, not counted here.
        s.Zeilen = r.toInt("Zeilen");
        s.offen = r.toInt("offen");
        s.gebucht = r.toInt("gebucht");
        // Gebucht is the statement's own flag, kept apart from the lowercase gebucht, which counts
        // its booked lines.
        s.Gebucht = r.boolean("Gebucht");
        out.push_back(s);
    }
    return out;
}

int currentStatement(storage::Database& db) {
    // MAX over no matching rows is NULL, which becomes 0 here, the "none" that the window falls
    // back on.
    return db.scalar(QStringLiteral("SELECT MAX(KANr) FROM KONTOAUSZUG WHERE COALESCE(Gebucht, 0) = 0")).toInt();
}

// Compares in lower case, so "Zugeordnet" or "RÜCKGABE" match too; both the ASCII spelling
// "rueckgabe" and "rückgabe" give r.
QString groupLetter(const QString& word) {
    const QString w = word.toLower();
    if (w == QLatin1String("zugeordnet")) return QStringLiteral("z");
    if (w == QLatin1String("rueckgabe") || w == QStringLiteral("rückgabe")) return QStringLiteral("r");
    if (w == QLatin1String("vorschlag")) return QStringLiteral("v");
    if (w == QLatin1String("sonstige")) return QStringLiteral("s");
    return {};
}

// Any letter other than z, r or v, including an empty one, gives "sonstige", as the ELSE branch of
// statementLinesQuery does.
QString groupWord(const QString& letter) {
    if (letter == QLatin1String("z")) return QStringLiteral("zugeordnet");
    if (letter == QLatin1String("r")) return QStringLiteral("Rückgabe");
    if (letter == QLatin1String("v")) return QStringLiteral("Vorschlag");
    return QStringLiteral("sonstige");
}

// Anything but b or a, including an unknown letter, reads as "offen".
QString decisionWord(const QString& letter) {
    if (letter == QLatin1String("b")) return QStringLiteral("bestätigt");
    if (letter == QLatin1String("a")) return QStringLiteral("abgelehnt");
    return QStringLiteral("offen");
}

// Stand checks booking first, so a booked line reads "gebucht" whatever its decision. Parameters 2
// and 3 must both be the group letter: with '' the first test is true and all groups show,
// otherwise Gruppe = ? filters.
QString statementLinesQuery() {
    return QStringLiteral(
        "SELECT AZNr, Zeile, Buchungsdatum, Betrag, Name, Verwendungszweck,"
        " CASE Gruppe WHEN 'z' THEN 'zugeordnet' WHEN 'r' THEN 'Rückgabe' WHEN 'v' THEN 'Vorschlag' ELSE 'sonstige' END AS GruppeText,"
        " CASE WHEN Gebucht = 1 THEN 'gebucht' WHEN Entscheidung = 'b' THEN 'bestätigt' WHEN Entscheidung = 'a' THEN 'abgelehnt'"
        " ELSE 'offen' END AS Stand,"
        " CASE WHEN Gebucht = 1 THEN Ergebnis ELSE Grund END AS Hinweis"
        " FROM AUSZUGSZEILE WHERE KANr = ? AND (? = '' OR Gruppe = ?) ORDER BY Zeile");
}

std::vector<LineView> statementLines(storage::Database& db, int kaNr, const QString& group) {
    std::vector<LineView> out;
    // The filter text and its parameter are added together, so the placeholders and values stay in
    // step: kaNr alone, or kaNr then group.
    const QString filter = group.isEmpty() ? QString() : QStringLiteral(" AND Gruppe = ?");
    QVariantList params{kaNr};
    if (!group.isEmpty()) params << group;
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM AUSZUGSZEILE WHERE KANr = ?") + filter + QStringLiteral(" ORDER BY Zeile"), params)) {
        LineView l;
        l.AZNr = r.toInt("AZNr");
        l.KANr = r.toInt("KANr");
        l.Zeile = r.toInt("Zeile");
        l.Buchungsdatum = r.text("Buchungsdatum");
        l.Name = r.text("Name");
        l.IBAN = r.text("IBAN");
        l.Verwendungszweck = r.text("Verwendungszweck");
        l.Gruppe = r.text("Gruppe");
        l.Grund = r.text("Grund");
        l.Entscheidung = r.text("Entscheidung");
        l.Ergebnis = r.text("Ergebnis");
        // Betrag is read as money and RNr as a 64-bit number; the other ids fit in int.
        l.Betrag = r.money("Betrag");
        l.RNr = r.integer("RNr");
        l.SZNr = r.toInt("SZNr");
        l.KontoNr = r.toInt("KontoNr");
        l.Gebucht = r.boolean("Gebucht");
        out.push_back(l);
    }
    return out;
}

}  // namespace plvx::bankimport
