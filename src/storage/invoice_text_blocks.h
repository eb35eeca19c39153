#pragma once
// The free text blocks of the annual invoice (RECHNUNGSTEXT, one row per code and year): which
// blocks there are, their names, and the wording a new association starts with. The wording of
// the three payment texts names the invoice's values by placeholders ("{Betrag}"), which the
// letter fills in (billing/payment_texts.h). Wording and names are data of the initial content
// (data/initial/content.json, "_invoice_texts").

#include "storage/database.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::storage {

struct TextBlockDef {
    QString Kennzeichen;  // a, u, l, b, z
    QString Bezeichnung;  // "Anlagen", "Überweisung", "Lastschrift", "Barzahlung", "Unterzeichner"
    QStringList lines;    // the shipped wording, at most ten lines
};

// The blocks in the order the invoice-text window shows them.
const std::vector<TextBlockDef>& textBlockDefs();
// The shipped wording of one block; empty for a code without one.
QStringList shippedTextLines(const QString& kennzeichen);

// Inserts the blocks the year lacks, with their shipped wording when `withWording` (a new
// association, a block the window adds) or with empty lines (the year change fills them from the
// year before). Throws StorageError.
void insertTextBlocks(Database& db, int year, bool withWording);

}  // namespace plvx::storage
