#pragma once
// Editing a statement layout: its numbered lines (level, text, font) and the accounts assigned
// to them. Every change is its own transaction. The check and the computation are Statements'.

#include "bookkeeping/statements.h"

#include <optional>

namespace plvx::bookkeeping {

struct LayoutLine {
    int Zeile = 0;
    QString Text;
    QString Stufe;
    int Schriftgroesse = 10;
    bool Fett = false, Kursiv = false, Unterstrichen = false;
};

class StatementLayout {
public:
    StatementLayout(AppContext& app, StatementKind kind) : app_(app), kind_(kind) {}

    // Grid queries. Lines: Zeile, Text, Stufe, Schriftgroesse, Fett, Kursiv, Unterstrichen.
    QString linesQuery() const;
    // Assignments with the account's name in a year (Jahr): KontoNr, Bezeichnung, ZeilenNr; the
    // filtered one only those of a line (Jahr, ZeilenNr).
    QString assignmentsQuery(bool ofOneLine) const;
    // The accounts of a year (Jahr) in the layout's range: KNr, Bezeichnung, ZeilenNr (empty
    // when the account has no line).
    QString accountsQuery() const;

    std::optional<LayoutLine> line(int zeile);

    // Stores a line, new (`previous` empty) or changed (its number may change, too). A line
    // without a number is discarded (true, nothing stored). Refused with a message when the
    // number is taken by another line.
    [[nodiscard]] bool saveLine(const LayoutLine& line, std::optional<int> previous);
    [[nodiscard]] bool deleteLine(int zeile);
    // Takes an account off its line; refused for an account on no line.
    [[nodiscard]] bool unassign(int knr);

private:
    QString layoutTable() const;
    QString assignmentTable() const;
    AppContext& app_;
    StatementKind kind_;
};

}  // namespace plvx::bookkeeping
