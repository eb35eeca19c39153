#pragma once
// What the statement window and `bank-statement list|match` show: the statements read, and the
// lines of one with their group, reason, decision and what became of them.

#include "common/money.h"
#include "storage/database.h"

#include <QString>
#include <vector>

namespace plvx::bankimport {

struct StatementSummary {
    int KANr = 0;
    QString AuszugID, Format, IBAN, Zahlungskonto, Von, Bis, Eingelesen, Datei;
    int Zeilen = 0, offen = 0, gebucht = 0;
    bool Gebucht = false;
};

struct LineView {
    int AZNr = 0, KANr = 0, Zeile = 0;
    QString Buchungsdatum, Name, IBAN, Verwendungszweck, Gruppe, Grund, Entscheidung, Ergebnis;
    Money Betrag;
    qint64 RNr = 0;
    int SZNr = 0, KontoNr = 0;
    bool Gebucht = false;
};

// Newest first.
std::vector<StatementSummary> statements(storage::Database& db);
// The statement to work on when none is named: the newest one not booked completely; 0 when none.
int currentStatement(storage::Database& db);

// "zugeordnet", "rueckgabe", "vorschlag", "sonstige" → z, r, v, s; empty for anything else.
QString groupLetter(const QString& word);
// z → "zugeordnet" and so on: the German word of a group.
QString groupWord(const QString& letter);
// o → "offen", b → "bestätigt", a → "abgelehnt".
QString decisionWord(const QString& letter);

// The grid query of the statement window: the lines of a statement (parameter 1) in their order,
// only those of one group when parameters 2 and 3 give its letter ("" for all), with the group and
// the decision in words and, for a booked line, what became of it in place of the reason.
QString statementLinesQuery();

// The lines of a statement in their order; `group` (a letter) keeps only that group.
std::vector<LineView> statementLines(storage::Database& db, int kaNr, const QString& group = QString());

}  // namespace plvx::bankimport
