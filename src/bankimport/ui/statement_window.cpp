/*
 * Builds the statement dialog. The head row picks the statement and payment account and reads a
 * file, radio buttons filter the grid by group, and buttons decide the selected line or book the
 * whole statement. The grid is a QueryModel over statementLinesQuery, and refresh sets its three
 * parameters from the chosen statement and group_. Each action goes through importStatement,
 * decideLine or bookStatement and then through fillStatements or refresh, which reload the model
 * and try to keep the selected line by its AZNr.
 */
#include "bankimport/ui/statement_window.h"

#include "bankimport/line_decisions.h"
#include "bankimport/statement_booking.h"
#include "bankimport/statement_import.h"
#include "bankimport/statement_queries.h"
#include "common/interaction.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "widgets/query_model.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bankimport {

namespace {
// Index i links a radio button, its caption and its letter. The empty letter at 0 is "Alle", which
// the query treats as no filter.
const QStringList kGroupLetters{QString(), QStringLiteral("z"), QStringLiteral("r"), QStringLiteral("v"), QStringLiteral("s")};
const QStringList kGroupCaptions{QStringLiteral("Alle"), QStringLiteral("zugeordnet"), QStringLiteral("Rückgabe"),
                                 QStringLiteral("Vorschlag"), QStringLiteral("sonstige")};
}  // namespace

StatementWindow::StatementWindow(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("StatementWindow"));
    setWindowTitle(QStringLiteral("Kontoauszug einlesen"));
    resize(1100, 620);
    // Held as a member so a test can replace the file dialog; a cancelled dialog gives an empty
    // path, which readFile ignores.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Kontoauszug einlesen"), QString(),
                                            QStringLiteral("Kontoauszüge (*.xml *.sta *.mt940 *.txt *.csv);;Alle Dateien (*)"));
    };

    statements_ = new QComboBox(this);
    statements_->setObjectName(QStringLiteral("cbxKontoauszug"));
    bank_ = new QComboBox(this);
    bank_->setObjectName(QStringLiteral("cbxZahlungskonto"));
    // Index 0 leaves the account to importStatement's IBAN lookup; 1 and 2 pick a bank in
    // readFile.
    bank_->addItems({QStringLiteral("nach IBAN"), QStringLiteral("Bank 1"), QStringLiteral("Bank 2")});
    auto* read = ui::makeButton(this, QStringLiteral("Einlesen …"), QStringLiteral("btnEinlesen"));
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Kontoauszug"), this));
    head->addWidget(statements_, 1);
    head->addWidget(new QLabel(QStringLiteral("Zahlungskonto"), this));
    head->addWidget(bank_);
    head->addWidget(read);

    groups_ = new QButtonGroup(this);
    auto* filter = new QHBoxLayout;
    for (int i = 0; i < kGroupCaptions.size(); ++i) {
        auto* b = new QRadioButton(kGroupCaptions[i], this);
        b->setObjectName(QStringLiteral("rbGruppe") + QString::number(i));
        groups_->addButton(b, i);
        filter->addWidget(b);
    }
    // "Alle" starts checked, matching the empty group_.
    groups_->button(0)->setChecked(true);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("lblAnzahl"));
    filter->addStretch(1);
    filter->addWidget(counts_);

    using K = ui::Column::Kind;
    // Hinweis shows the reason, or the result once a line is booked. refresh sets the real
    // statement and group before the grid is used.
    model_ = new ui::QueryModel(app.db, statementLinesQuery(), {0, QString(), QString()},
                                {{QStringLiteral("Zeile"), QStringLiteral("Pos."), K::Integer},
                                 {QStringLiteral("Buchungsdatum"), QStringLiteral("Datum")},
                                 {QStringLiteral("Betrag"), QStringLiteral("Betrag"), K::Money},
                                 {QStringLiteral("Name"), QStringLiteral("Name")},
                                 {QStringLiteral("Verwendungszweck"), QStringLiteral("Verwendungszweck")},
                                 {QStringLiteral("GruppeText"), QStringLiteral("Gruppe")},
                                 {QStringLiteral("Stand"), QStringLiteral("Stand")},
                                 {QStringLiteral("Hinweis"), QStringLiteral("Grund / Ergebnis")}},
                                this);
    grid_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridZeilen"));
    // Position, date and amount are short; name and remittance are what the treasurer reads.
    for (const auto& [column, width] : {std::pair{0, 45}, {1, 85}, {2, 90}, {3, 170}, {4, 240}, {5, 90}, {6, 80}})
        grid_->setColumnWidth(column, width);

    auto* confirm = ui::makeButton(this, QStringLiteral("Bestätigen"), QStringLiteral("btnBestaetigen"));
    auto* reject = ui::makeButton(this, QStringLiteral("Ablehnen"), QStringLiteral("btnAblehnen"));
    auto* reopen = ui::makeButton(this, QStringLiteral("Offen"), QStringLiteral("btnOffen"));
    auto* invoice = ui::makeButton(this, QStringLiteral("Rechnung …"), QStringLiteral("btnRechnung"));
    auto* account = ui::makeButton(this, QStringLiteral("Gegenkonto …"), QStringLiteral("btnGegenkonto"));
    auto* book = ui::makeButton(this, QStringLiteral("Buchen"), QStringLiteral("btnBuchen"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("btnExit"));
    auto* actions = new QHBoxLayout;
    for (QPushButton* b : {confirm, reject, reopen, invoice, account}) actions->addWidget(b);
    actions->addStretch(1);
    actions->addWidget(book);
    actions->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(filter);
    layout->addWidget(grid_, 1);
    layout->addLayout(actions);

    connect(read, &QPushButton::clicked, this, &StatementWindow::readFile);
    connect(confirm, &QPushButton::clicked, this, &StatementWindow::confirmLine);
    connect(reject, &QPushButton::clicked, this, &StatementWindow::rejectLine);
    connect(reopen, &QPushButton::clicked, this, &StatementWindow::reopenLine);
    connect(invoice, &QPushButton::clicked, this, &StatementWindow::assignInvoice);
    connect(account, &QPushButton::clicked, this, &StatementWindow::assignAccount);
    connect(book, &QPushButton::clicked, this, &StatementWindow::book);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // The id is the button's index. value() gives an empty letter for an id outside the list,
    // which shows all groups.
    connect(groups_, &QButtonGroup::idClicked, this, [this](int id) { showGroup(kGroupLetters.value(id)); });
    // Choosing another statement reloads the grid; fillStatements blocks this signal while it
    // rebuilds the list.
    connect(statements_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // Opens on the newest statement not booked. With none (0), findData finds nothing and the
    // first entry, the newest statement, is chosen.
    fillStatements(currentStatement(app.db));
}

void StatementWindow::fillStatements(int select) {
    // Blocks currentIndexChanged so that clear and addItem do not refresh once per item; the
    // single refresh at the end stands in for them all.
    const QSignalBlocker quiet(statements_);
    statements_->clear();
    // Each item carries its KANr as data, which statement() reads back. Example: statement 12 of
    // 30 lines, booked, reads "12 – id (von bis bis), 30 Zeilen, gebucht".
    for (const StatementSummary& s : statements(app_.db))
        statements_->addItem(QStringLiteral("%1 – %2 (%3 bis %4), %5 Zeilen%6")
                                 .arg(s.KANr)
                                 .arg(s.AuszugID, s.Von, s.Bis)
                                 .arg(s.Zeilen)
                                 .arg(s.Gebucht ? QStringLiteral(", gebucht") : QString()),
                             s.KANr);
    const int at = statements_->findData(select);
    // If select is not listed, for example 0, the first and newest statement is taken.
    statements_->setCurrentIndex(at >= 0 ? at : 0);
    refresh();
}

// An empty combo has no current data, which gives 0; book treats 0 as no statement.
int StatementWindow::statement() const { return statements_->currentData().toInt(); }

// 0 when no row is selected; lineChosen and refresh rely on that.
int StatementWindow::currentLine() const { return ui::currentKeyInt(grid_, *model_, QStringLiteral("AZNr")); }

void StatementWindow::showStatement(int kaNr) { fillStatements(kaNr); }

void StatementWindow::showGroup(const QString& letter) {
    group_ = letter;
    // Checks the matching radio button when called from code. An unknown letter gives index -1 and
    // no button, but the filter is still applied.
    if (auto* b = groups_->button(int(kGroupLetters.indexOf(letter)))) b->setChecked(true);
    refresh();
}

void StatementWindow::refresh() {
    // The selected AZNr is taken before the reload so the same line can be selected again. group_
    // goes in twice because the query tests it for '' and compares Gruppe with it.
    const int keep = currentLine();
    model_->setParams({statement(), group_, group_});
    // With no earlier selection the first row is selected, so a line is chosen whenever any exist.
    if (keep) ui::selectKey(grid_, *model_, QStringLiteral("AZNr"), keep);
    else if (model_->rowCount() > 0) ui::selectRow(grid_, 0);
    // Counts the rows shown, that is, after the group filter.
    counts_->setText(QStringLiteral("%1 Zeilen").arg(model_->rowCount()));
}

void StatementWindow::readFile() {
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty()) return;
    std::optional<bookkeeping::PaymentKind> bank;
    // Index 0 leaves bank unset, so importStatement finds the account by IBAN.
    if (bank_->currentIndex() == 1) bank = bookkeeping::PaymentKind::Bank1;
    if (bank_->currentIndex() == 2) bank = bookkeeping::PaymentKind::Bank2;
    const ImportOutcome out = importStatement(app_, path, bank);
    // A refused import has already shown its message; the window stays as it is.
    if (!out.KANr) return;
    // Resets the filter to all groups before fillStatements refreshes, so every line of the new
    // statement shows.
    group_.clear();
    groups_->button(0)->setChecked(true);
    fillStatements(out.KANr);
    app_.ui.information(QStringLiteral("Kontoauszug %1 eingelesen: %2 Buchungen.\nzugeordnet %3, Rücklastschriften %4, "
                                       "Vorschläge %5, sonstige %6")
                            .arg(out.KANr)
                            .arg(out.lines)
                            .arg(out.counts.matched)
                            .arg(out.counts.returned)
                            .arg(out.counts.suggested)
                            .arg(out.counts.other));
}

// Shows a hint and returns false when no line is selected.
bool StatementWindow::lineChosen() {
    if (currentLine()) return true;
    app_.ui.information(QStringLiteral("Bitte eine Zeile wählen."));
    return false;
}

void StatementWindow::decide(const Decision& d) {
    // Reloads only when decideLine reports success, so a refused decision leaves the grid
    // unchanged.
    if (lineChosen() && decideLine(app_, currentLine(), d)) refresh();
}

namespace {
// A decision with only its kind set, for the buttons that need no invoice or account.
Decision only(Decision::Kind kind) {
    Decision d;
    d.kind = kind;
    return d;
}
}  // namespace

void StatementWindow::confirmLine() { decide(only(Decision::Kind::Confirm)); }
void StatementWindow::rejectLine() { decide(only(Decision::Kind::Reject)); }
void StatementWindow::reopenLine() { decide(only(Decision::Kind::Reopen)); }

void StatementWindow::assignInvoice() {
    if (!lineChosen()) return;
    // A cancelled dialog returns nothing and ends without a message.
    const auto typed = app_.ui.askText(QStringLiteral("Rechnung zuordnen"), QStringLiteral("Rechnungsnummer:"), QString());
    if (!typed) return;
    bool ok = false;
    Decision d;
    d.kind = Decision::Kind::Invoice;
    // Surrounding spaces are dropped. Non-digits or a number of 0 or less are refused: " 2031 "
    // gives 2031, "R2031" fails.
    d.invoice = typed->trimmed().toLongLong(&ok);
    if (!ok || d.invoice <= 0) {
        app_.ui.error(QStringLiteral("Bitte eine Rechnungsnummer eingeben."));
        return;
    }
    decide(d);
}

void StatementWindow::assignAccount() {
    if (!lineChosen()) return;
    // "7030", "4000/1" (with tax key) or "7030 Kontofuehrung" (with the text that proposes it later).
    const auto typed = app_.ui.askText(QStringLiteral("Gegenkonto zuordnen"),
                                       QStringLiteral("Kontonummer [/Steuerschlüssel] [Suchtext für künftige Zeilen]:"), QString());
    if (!typed) return;
    const QString text = typed->trimmed();
    // Example: "4000/1 Kontofuehrung" gives number "4000/1", account 4000, taxKey "1" and pattern
    // "Kontofuehrung". "7030" gives account 7030, no tax key and an empty pattern.
    const QString number = text.section(u' ', 0, 0);
    bool ok = false;
    Decision d;
    d.kind = Decision::Kind::Account;
    d.account = number.section(u'/', 0, 0).toInt(&ok);
    if (number.contains(u'/')) d.taxKey = number.section(u'/', 1, 1);
    d.pattern = text.section(u' ', 1).trimmed();
    // Checked only after the whole text is parsed; a tax key or pattern typed with a bad number
    // goes nowhere.
    if (!ok || d.account <= 0) {
        app_.ui.error(QStringLiteral("Bitte eine Kontonummer eingeben."));
        return;
    }
    decide(d);
}

void StatementWindow::book() {
    // 0 means no statement is listed.
    if (!statement()) {
        app_.ui.information(QStringLiteral("Es ist kein Kontoauszug eingelesen."));
        return;
    }
    const BookingOutcome out = bookStatement(app_, statement());
    (void)out;
    // Rebuilds the list so the ", gebucht" mark and the line states show the booking, keeping the
    // same statement selected.
    fillStatements(statement());
}

}  // namespace plvx::bankimport
