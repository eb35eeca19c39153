/*
 * Reads, creates and saves the invoice text blocks of the billing year and the community-work
 * texts of the association record. textBlocks reads one RECHNUNGSTEXT row per definition, in the
 * order storage::textBlockDefs gives. ensureTextBlocks adds the missing ones in a transaction and
 * reads again. shownLines puts shipped wording in place of a blank payment block. The save
 * functions refuse in display mode and validate their input. They then write in a transaction or
 * through writeVereinFields.
 */
#include "billing/invoice_texts.h"

#include "billing/billing_year.h"
#include "billing/verein_fields.h"
#include "common/interaction.h"
#include "common/dates.h"
#include "common/storage_error_report.h"
#include "common/texts.h"
#include "storage/invoice_text_blocks.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::billing {

// One query per definition. A definition without a row is skipped, so the result can be shorter
// than the definition list. Zeile1..Zeile10 fill the lines.
std::vector<TextBlock> textBlocks(storage::Database& db, int year) {
    std::vector<TextBlock> blocks;
    for (const storage::TextBlockDef& def : storage::textBlockDefs()) {
        const auto r = db.selectOne(QStringLiteral("SELECT * FROM RECHNUNGSTEXT WHERE Jahr = ? AND Kennzeichen = ?"),
                                    {year, def.Kennzeichen});
        if (!r) continue;
        TextBlock b{r->text("Kennzeichen"), r->text("Bezeichnung"), {}, r->text("Termin")};
        for (int i = 1; i <= kTextBlockLines; ++i) b.lines << r->text(QStringLiteral("Zeile%1").arg(i));
        blocks.push_back(std::move(b));
    }
    return blocks;
}

std::vector<TextBlock> ensureTextBlocks(AppContext& app) {
    const int year = billingYear(app.db);
    // Only the counts are compared: fewer rows than definitions calls insertTextBlocks with true.
    // A storage error is reported, and the second read then returns whatever exists.
    if (textBlocks(app.db, year).size() < storage::textBlockDefs().size()) {
        try {
            storage::Transaction step(app.db);
            storage::insertTextBlocks(app.db, year, true);
            step.commit();
        } catch (const storage::StorageError& e) {
            reportStorageError(app.ui, app.log, QStringLiteral("Rechnungstext"), e.messages(), e.technical());
        }
    }
    // Read again, so the result shows the rows as committed rather than as planned.
    return textBlocks(app.db, year);
}

bool isPaymentBlock(const QString& kennzeichen) {
    return kennzeichen == u"u" || kennzeichen == u"l" || kennzeichen == u"b";
}

QStringList shownLines(const TextBlock& block) {
    // A block other than u, l or b is returned as stored, even when all its lines are blank.
    if (!isPaymentBlock(block.Kennzeichen)) return block.lines;
    for (const QString& l : block.lines)
        if (!l.trimmed().isEmpty()) return block.lines;
    // Padded with empty strings to kTextBlockLines, so the caller gets as many lines as a stored
    // block has.
    QStringList shipped = storage::shippedTextLines(block.Kennzeichen);
    while (shipped.size() < kTextBlockLines) shipped << QString();
    return shipped;
}

bool saveTextBlock(AppContext& app, const QString& kennzeichen, const QStringList& lines, const QString& termin) {
    if (refusedInDisplayMode(app)) return false;
    // The dialog's lines take no more; a longer one would print past the invoice's margin.
    if (lines.size() > kTextBlockLines) {
        app.ui.error(QStringLiteral("Ein Textblock hat höchstens %1 Zeilen, nicht %2.").arg(kTextBlockLines).arg(lines.size()));
        return false;
    }
    // The first line longer than kTextLineInput stops the save. The message gives its number as i
    // + 1.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).size() > kTextLineInput) {
            app.ui.error(QStringLiteral("Zeile %1 hat %2 Zeichen; eine Zeile des Rechnungstextes hat höchstens %3.")
                             .arg(i + 1)
                             .arg(lines.at(i).size())
                             .arg(kTextLineInput));
            return false;
        }
    // Only an existing row of the billing year can be updated. A count of 0 is refused before
    // anything is written.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM RECHNUNGSTEXT WHERE Jahr = ? AND Kennzeichen = ?"),
                      {billingYear(app.db), kennzeichen})
            .toInt() == 0) {
        app.ui.error(QStringLiteral("Einen Textblock '%1' gibt es nicht (a, u, l, b oder z).").arg(kennzeichen));
        return false;
    }
    storage::Values v;
    // All ten Zeile columns are written. lines.value(i) yields an empty string past the end of the
    // list, so a shorter list clears the remaining lines.
    for (int i = 0; i < kTextBlockLines; ++i)
        v.emplace_back(QStringLiteral("Zeile%1").arg(i + 1), blankToEmpty(lines.value(i)));
    // Only payment blocks write Termin. An empty date is stored empty, and a non-empty one must
    // pass checkDate first.
    if (isPaymentBlock(kennzeichen)) {
        QString date = termin.trimmed();
        if (!date.isEmpty() && !checkDate(date, app.ui)) return false;
        v.emplace_back(QStringLiteral("Termin"), date);
    }
    try {
        storage::Transaction step(app.db);
        storage::updateRows(app.db, QStringLiteral("RECHNUNGSTEXT"), v, QStringLiteral("Jahr = ? AND Kennzeichen = ?"),
                            {billingYear(app.db), kennzeichen});
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Rechnungstext"), e.messages(), e.technical());
        return false;
    }
}

WorkTexts loadWorkTexts(storage::Database& db) {
    // Reads the first VEREIN row the query returns, with no ORDER BY. No row gives two empty
    // texts.
    const auto r = db.selectOne(QStringLiteral("SELECT TextGemArbeit, KurztextGemArbeit FROM VEREIN LIMIT 1"));
    if (!r) return {};
    return {r->text("TextGemArbeit"), r->text("KurztextGemArbeit")};
}

bool checkWorkText(const QString& text, Interaction& ui) {
    if (!text.trimmed().isEmpty()) return true;
    ui.information(QStringLiteral("Bitte geben Sie einen Rechnungstext für Gemeinschaftsarbeit ein!"));
    return false;
}

bool checkWorkShortText(const QString& text, Interaction& ui) {
    if (!text.trimmed().isEmpty()) return true;
    ui.information(QStringLiteral("Bitte geben Sie ein Überschrift für Gemeinschaftsarbeit ein!"));
    return false;
}

bool saveWorkTexts(AppContext& app, const WorkTexts& texts) {
    if (refusedInDisplayMode(app)) return false;
    // The long text is checked first, and || stops there, so at most one message is shown.
    if (!checkWorkText(texts.TextGemArbeit, app.ui) || !checkWorkShortText(texts.KurztextGemArbeit, app.ui))
        return false;
    return writeVereinFields(app, {{"TextGemArbeit", texts.TextGemArbeit}, {"KurztextGemArbeit", texts.KurztextGemArbeit}});
}

}  // namespace plvx::billing
