/*
 * Shows the given lines read-only, in a fixed-width font, with "Erstellen" as the OK button, which
 * accepts the dialog.
 */
#include "bookkeeping/ui/sheets_overview_dialog.h"

#include "widgets/button_row.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFBuchKontenblattUebersicht::TFBuchKontenblattUebersicht(const QStringList& lines, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFBuchKontenblattUebersicht"));
    setWindowTitle(QStringLiteral("Kontenblatterstellung Übersicht"));
    resize(620, 420);
    list_ = new QPlainTextEdit(this);
    list_->setObjectName(QStringLiteral("memoUebersicht"));
    list_->setReadOnly(true);
    // The lines are columns of fixed width.
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // One line per entry; an empty list leaves the text empty.
    list_->setPlainText(lines.join(u'\n'));
    const ui::ButtonRow buttons = ui::addButtonRow(this, QStringLiteral("Erstellen"));
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons.layout);
}

}  // namespace plvx::bookkeeping
