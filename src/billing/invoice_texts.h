#pragma once
// Invoice texts of the billing year: the community-work texts of the association record and
// the free text blocks of the invoice (RECHNUNGSTEXT): enclosures, the payment texts for
// transfer, direct debit and cash with their dates, and the signatory.

#include "storage/app_context.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::billing {

inline constexpr int kTextBlockLines = 10;
// The dialog takes up to 80 characters per line (the field holds 100).
inline constexpr int kTextLineInput = 80;

struct TextBlock {
    QString Kennzeichen;  // a, u, l, b, z
    QString Bezeichnung;  // "Anlagen", "Überweisung", "Lastschrift", "Barzahlung", "Unterzeichner"
    QStringList lines;    // always kTextBlockLines entries
    QString Termin;       // dd.mm.yyyy or empty: the date a payment text names
};

// The blocks of the billing year in the order a, u, l, b, z. Blocks the year lacks are created
// first (with the shipped wording, storage/invoice_text_blocks.h) and committed.
std::vector<TextBlock> ensureTextBlocks(AppContext& app);
std::vector<TextBlock> textBlocks(storage::Database& db, int year);

// The payment texts (u, l, b) have a date, and an empty one stands for the shipped wording.
bool isPaymentBlock(const QString& kennzeichen);
// The lines as the letter uses them: the block's own, or the shipped wording in place of an
// empty payment text (the invoice-text window shows these, so that it shows what is printed).
QStringList shownLines(const TextBlock& block);

// Posts the lines of one block of the billing year, and for a payment text its date (empty, or a
// date the date check accepts and normalises; "'<text>'  ist kein gültiges Datum!" otherwise,
// and nothing is posted); a line of blanks only is stored empty. Refused in display mode, for an
// unknown block, and for more lines or longer ones than the dialog takes (kTextBlockLines,
// kTextLineInput).
bool saveTextBlock(AppContext& app, const QString& kennzeichen, const QStringList& lines, const QString& termin = QString());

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
