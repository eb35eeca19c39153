/*
 * Edits the association's invoice texts. The two work texts are bound through a FieldBinder. Each
 * text block from ensureTextBlocks gets its own tab with kTextBlockLines lines, plus a date field
 * for payment blocks. These widgets are found again by object names built from the block's
 * Kennzeichen, so line and date rely on that naming. Every edit marks the dialog as changed for
 * ChangesDialog. saveChanges checks the input, writes everything inside one DialogTransaction, and
 * calls reload to show what was stored.
 */
#include "billing/ui/invoice_text_dialog.h"

#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/invoice_texts.h"
#include "widgets/button_row.h"
#include "widgets/field_edits.h"
#include "widgets/grid_rows.h"
#include "common/interaction.h"
#include "storage/program_status.h"
#include "storage/transaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace plvx::billing {

TFAbStammRechnungstext::TFAbStammRechnungstext(AppContext& app, QWidget* parent)
    : ui::ChangesDialog(app.ui, parent), app_(app) {
    setObjectName(QStringLiteral("TFAbStammRechnungstext"));
    setWindowTitle(QStringLiteral("Stammdaten Rechnungstexte"));
    // The blocks fix the tab order, and codes_ is filled in that same order, so a code's position
    // in codes_ is its tab index.
    const auto blocks = ensureTextBlocks(app);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Panel"));
    auto* form = new QFormLayout;
    auto* text = new QLineEdit(panel_);
    text->setObjectName(QStringLiteral("TextGemArbeit"));
    auto* shortText = new QLineEdit(panel_);
    shortText->setObjectName(QStringLiteral("KurztextGemArbeit"));
    form->addRow(QStringLiteral("Rechnungstext für Gemeinschaftsarbeit: "), text);
    form->addRow(QStringLiteral("Tabellenüberschrift Hebeliste: "), shortText);

    tabs_ = new QTabWidget(panel_);
    tabs_->setObjectName(QStringLiteral("PageControl"));
    for (const TextBlock& b : blocks) {
        codes_ << b.Kennzeichen;
        auto* page = new QWidget(tabs_);
        auto* lines = new QVBoxLayout(page);
        if (isPaymentBlock(b.Kennzeichen)) {
            // The date the text names with {Fälligkeit}; empty: 14 days after the invoice date.
            auto* date = new ui::DateEdit(page);
            date->setObjectName(QStringLiteral("Termin_%1").arg(b.Kennzeichen));
            date->setPlaceholderText(QStringLiteral("Rechnungsdatum + 14 Tage"));
            connect(date, &QLineEdit::textEdited, this, [this] { setChanged(); });
            auto* row = new QFormLayout;
            // Block "l" labels its date "Einzug am:", and every other payment block labels it
            // "Zahlbar bis:".
            row->addRow(b.Kennzeichen == u"l" ? QStringLiteral("Einzug am:") : QStringLiteral("Zahlbar bis:"), date);
            lines->addLayout(row);
        }
        for (int i = 1; i <= kTextBlockLines; ++i) {
            auto* edit = new QLineEdit(page);
            edit->setObjectName(QStringLiteral("Zeile_%1_%2").arg(b.Kennzeichen).arg(i));
            // Input per line is capped at kTextLineInput characters.
            edit->setMaxLength(kTextLineInput);
            connect(edit, &QLineEdit::textEdited, this, [this] { setChanged(); });
            lines->addWidget(edit);
        }
        tabs_->addTab(page, b.Bezeichnung);
    }

    // The two texts are checked where they are left, not towards "Abbrechen".
    binder_ = new ui::FieldBinder(panel_, app.ui);
    binder_->bind({QStringLiteral("TextGemArbeit"), QStringLiteral("KurztextGemArbeit")});
    binder_->applyWidths(storage::tableDef(QStringLiteral("VEREIN")));
    binder_->setCheck(QStringLiteral("TextGemArbeit"), [this](QVariant& v) { return checkWorkText(v.toString(), app_.ui); });
    binder_->setCheck(QStringLiteral("KurztextGemArbeit"),
                      [this](QVariant& v) { return checkWorkShortText(v.toString(), app_.ui); });
    // Edits in the two bound texts mark the dialog as changed just like edits in the block lines.
    connect(binder_, &ui::FieldBinder::edited, this, [this] { setChanged(); });

    const ui::ButtonRow buttons = addConfirmRow();
    // The binder gets the cancel button so that leaving a text towards "Abbrechen" skips its
    // check.
    binder_->setCancelButton(buttons.cancel);

    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->addLayout(form);
    panelLayout->addWidget(tabs_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_);
    layout->addLayout(buttons.layout);

    // Fills the fields before the panel is opened, in display mode or not.
    reload();
    ui::openInDisplayMode(app.ui, billingDisplayMode(app.db), {panel_});
}

QLineEdit* TFAbStammRechnungstext::line(const QString& kennzeichen, int number) const {
    // Returns nullptr when no line with that code and number exists; saveChanges relies on every
    // code in codes_ having all its lines.
    return findChild<QLineEdit*>(QStringLiteral("Zeile_%1_%2").arg(kennzeichen).arg(number));
}
ui::DateEdit* TFAbStammRechnungstext::date(const QString& kennzeichen) const {
    return findChild<ui::DateEdit*>(QStringLiteral("Termin_%1").arg(kennzeichen));
}
QLineEdit* TFAbStammRechnungstext::workText() const { return findChild<QLineEdit*>(QStringLiteral("TextGemArbeit")); }
QLineEdit* TFAbStammRechnungstext::workShortText() const {
    return findChild<QLineEdit*>(QStringLiteral("KurztextGemArbeit"));
}

void TFAbStammRechnungstext::reload() {
    const WorkTexts w = loadWorkTexts(app_.db);
    binder_->setValue(QStringLiteral("TextGemArbeit"), w.TextGemArbeit);
    binder_->setValue(QStringLiteral("KurztextGemArbeit"), w.KurztextGemArbeit);
    for (const TextBlock& b : textBlocks(app_.db, billingYear(app_.db))) {
        const QStringList shown = shownLines(b);
        for (int i = 0; i < kTextBlockLines; ++i)
            if (QLineEdit* e = line(b.Kennzeichen, i + 1)) e->setText(shown.value(i));
        // Blocks returned here that have no tab are skipped by the null checks.
        if (ui::DateEdit* d = date(b.Kennzeichen)) d->setDateText(b.Termin);
    }
}

bool TFAbStammRechnungstext::saveChanges() {
    // Nothing is written unless both work texts pass their checks.
    if (!binder_->checkAll()) return false;
    // The texts and the four blocks are posted together or not at all.
    storage::DialogTransaction tx(app_.db);
    tx.begin();
    // Every early return from here on leaves tx unconfirmed.
    if (!saveWorkTexts(app_, {workText()->text(), workShortText()->text()})) return false;
    for (const QString& code : codes_) {
        QStringList lines;
        for (int i = 1; i <= kTextBlockLines; ++i) lines << line(code, i)->text();
        ui::DateEdit* d = date(code);
        // A bad date brings its block's tab to the front and puts focus on the date. Blocks before
        // it were already written inside the unconfirmed transaction.
        if (d && !d->check(app_.ui)) {
            tabs_->setCurrentIndex(int(codes_.indexOf(code)));
            d->setFocus();
            return false;
        }
        if (!saveTextBlock(app_, code, lines, d ? d->text() : QString())) return false;
    }
    tx.confirm();
    // Reading back shows the stored form of the texts and dates.
    reload();
    return true;
}

}  // namespace plvx::billing
