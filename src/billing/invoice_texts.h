#pragma once
// Invoice texts of the billing year: the community-work texts of the association record and
// the four free text blocks of the invoice (RECHNUNGSTEXT).

#include "storage/app_context.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::billing {

inline constexpr int kTextBlockLines = 10;
// The dialog takes up to 80 characters per line (the field holds 100).
inline constexpr int kTextLineInput = 80;

struct TextBlock {
    QString Kennzeichen;  // a, u, l, z
    QString Bezeichnung;  // "Anlagen", "Überweisung", "Lastschrift", "Unterzeichner"
    QStringList lines;    // always kTextBlockLines entries
};

// The blocks of the billing year in the order a, u, l, z. When the year has none, they are
// created in that order and committed first.
std::vector<TextBlock> ensureTextBlocks(AppContext& app);
std::vector<TextBlock> textBlocks(storage::Database& db, int year);

// Posts the lines of one block of the billing year; a line of blanks only is stored empty.
// Refused in display mode, for an unknown block, and for more lines or longer ones than the
// dialog takes (kTextBlockLines, kTextLineInput).
bool saveTextBlock(AppContext& app, const QString& kennzeichen, const QStringList& lines);

struct WorkTexts {
    QString TextGemArbeit;      // "Rechnungstext für Gemeinschaftsarbeit: "
    QString KurztextGemArbeit;  // "Tabellenüberschrift Hebeliste: "
};
WorkTexts loadWorkTexts(storage::Database& db);

// The checks of the two fields when they are left:
// "Bitte geben Sie einen Rechnungstext für Gemeinschaftsarbeit ein!" and
// "Bitte geben Sie ein Überschrift für Gemeinschaftsarbeit ein!".
bool checkWorkText(const QString& text, Interaction& ui);
bool checkWorkShortText(const QString& text, Interaction& ui);

// Both checks, then posts. Refused in display mode.
bool saveWorkTexts(AppContext& app, const WorkTexts& texts);

}  // namespace plvx::billing
