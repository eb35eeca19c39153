/*
 * Reads the invoice text blocks from the "_invoice_texts" section of the shipped content once and
 * keeps them in a function-local static. It serves both the lookup of one block's wording and the
 * per-year insert of the RECHNUNGSTEXT rows a year lacks.
 */
#include "storage/invoice_text_blocks.h"

#include "storage/initial_content.h"
#include "storage/row_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::storage {

namespace {

constexpr int kLines = 10;

// A missing section, key or line array reads as empty through the QJson defaults, so only the
// final empty check reports absent content. Lines past the tenth are dropped.
std::vector<TextBlockDef> readShipped() {
    const QJsonObject section =
        QJsonDocument::fromJson(shippedInitialContent()).object().value(QStringLiteral("_invoice_texts")).toObject();
    std::vector<TextBlockDef> defs;
    for (const QJsonValue& v : section.value(QStringLiteral("blocks")).toArray()) {
        const QJsonObject o = v.toObject();
        TextBlockDef d{o.value(QStringLiteral("Kennzeichen")).toString(), o.value(QStringLiteral("Bezeichnung")).toString(), {}};
        for (const QJsonValue& line : o.value(QStringLiteral("Zeilen")).toArray())
            if (d.lines.size() < kLines) d.lines << line.toString();
        defs.push_back(std::move(d));
    }
    if (defs.empty()) throw StorageError(QStringLiteral("Die Grunddaten des Programms nennen keine Rechnungstexte."));
    return defs;
}

}  // namespace

const std::vector<TextBlockDef>& textBlockDefs() {
    // If readShipped throws, the static stays uninitialised and the next call reads the content
    // again.
    static const std::vector<TextBlockDef> defs = readShipped();
    return defs;
}

QStringList shippedTextLines(const QString& kennzeichen) {
    for (const TextBlockDef& d : textBlockDefs())
        if (d.Kennzeichen == kennzeichen) return d.lines;
    return {};
}

void insertTextBlocks(Database& db, int year, bool withWording) {
    for (const TextBlockDef& d : textBlockDefs()) {
        // Rows the year already has are skipped, so a second call for the same year adds nothing
        // twice. With wording, a block with three lines writes Zeile1 to Zeile3 only.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM RECHNUNGSTEXT WHERE Jahr = ? AND Kennzeichen = ?"), {year, d.Kennzeichen})
                .toInt() > 0)
            continue;
        Values v{{"Kennzeichen", d.Kennzeichen}, {"Bezeichnung", d.Bezeichnung}, {"Jahr", year}};
        if (withWording)
            for (int i = 0; i < d.lines.size(); ++i) v.emplace_back(QStringLiteral("Zeile%1").arg(i + 1), d.lines.at(i));
        insertRow(db, QStringLiteral("RECHNUNGSTEXT"), v);
    }
}

}  // namespace plvx::storage
