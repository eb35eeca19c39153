/*
 * Edits four things, each in its own grid: special functions, awards, colony stewards and board
 * members. The first two are catalogue entries with a text; the others pair a key with a person
 * chosen in a combo box. Every change runs between begin() and wrote() and goes into the shared
 * transaction tx_. OK commits that transaction through confirm, Abbrechen rolls it back, and both
 * then read all four grids again. While a grid is being refilled, filling_ makes the change
 * handlers ignore the signals that the refill itself raises. "Drucken" opens the matching special
 * list, and closing the window asks mayClose first.
 */
#include "lists/ui/functions_window.h"

#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "lists/ui/special_list_dialog.h"
#include "storage/database.h"
#include "widgets/kit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace plvx::lists::ui {

namespace {

using Group = TfrFunktion::Group;

// The key sits on the item in column 0 (on the board also in column 1), and keyOf reads column 0.
constexpr int kKeyRole = Qt::UserRole;  // Nr, KolonieNr or ENr of a row
// The most characters the editor accepts in a Bezeichnung or Aufgabe cell.
constexpr int kTextWidth = 50;          // Bezeichnung and Aufgabe

// Text cells take no more than their field holds.
class MaxLengthDelegate : public QStyledItemDelegate {
public:
    // The limit applies only when the default editor is a QLineEdit; the board gets this delegate
    // for column 1 only, so its rank column has no limit.
    MaxLengthDelegate(int length, QObject* parent) : QStyledItemDelegate(parent), length_(length) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(length_);
        return editor;
    }

private:
    int length_;
};

// Read-only; also used as the empty item beneath each person combo box.
QTableWidgetItem* shownItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Editable; carries the row's key so that an edit can be stored under it.
QTableWidgetItem* editItem(const QString& text, qint64 key) {
    auto* item = new QTableWidgetItem(text);
    item->setData(kKeyRole, key);
    return item;
}

// Builds object names such as "GroupBoxObmann", "DBGridObmann" and "BitBtnObmannOK".
QString objectWord(Group g) {
    switch (g) {
    case Group::Sonderfunktion: return QStringLiteral("Sonderfunktion");
    case Group::Auszeichnung: return QStringLiteral("Auszeichnung");
    case Group::Obmann: return QStringLiteral("Obmann");
    case Group::Vorstand: return QStringLiteral("Vorstand");
    }
    return {};
}

// Called only for the two catalogue groups; any other group would map to the special functions.
Catalogue catalogueOf(Group g) { return g == Group::Auszeichnung ? Catalogue::Auszeichnung : Catalogue::Sonderfunktion; }

// -1 when the grid has no current row.
int currentRowOf(const QTableWidget* grid) {
    const int row = grid->currentRow();
    return row >= 0 && row < grid->rowCount() ? row : -1;
}

// 0 for no row, a row without an item, or the board's empty last row.
qint64 keyOf(const QTableWidget* grid, int row) {
    const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
    return item ? item->data(kKeyRole).toLongLong() : 0;
}

// Makes the row with `key` current again after a refill (else the row `fallback`, clamped).
void selectKeyRow(QTableWidget* grid, qint64 key, int fallback) {
    // A key of 0 never matches, so a new board row is found by the fallback only. Example:
    // fallback 5 with 3 rows selects row 2; fallback -1 selects row 0.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (key && keyOf(grid, r) == key) {
            grid->setCurrentCell(r, 0);
            return;
        }
    if (grid->rowCount() > 0) grid->setCurrentCell(std::clamp(fallback, 0, grid->rowCount() - 1), 0);
}

// A person choice: empty first, then the members by name; a chosen person no longer among them
// (deleted, or no member any more) is kept as the one shown.
QComboBox* personCombo(QWidget* parent, const std::vector<PersonChoice>& persons, qint64 chosen, const QString& shown) {
    auto* combo = new QComboBox(parent);
    // The empty entry carries person 0, which is what a cleared choice stores.
    combo->addItem(QString(), qint64(0));
    for (const PersonChoice& p : persons) combo->addItem(p.NameVorname, p.PNr);
    // No person chosen selects the empty entry.
    int at = chosen ? combo->findData(chosen) : 0;
    // The stored person is appended under the stored display text, so it does not silently change
    // to the empty entry.
    if (at < 0) {
        combo->addItem(shown, chosen);
        at = combo->count() - 1;
    }
    combo->setCurrentIndex(at);
    return combo;
}

}  // namespace

// tx_ is opened on app.db for the whole life of the frame; every group's edits share it.
TfrFunktion::TfrFunktion(AppContext& app, QWidget* parent) : QGroupBox(QStringLiteral("Funktionen"), parent), app_(app), tx_(app.db) {
    setObjectName(QStringLiteral("TfrFunktion"));
    const QString cancel = QStringLiteral("Abbrechen");
    auto* layout = new QGridLayout(this);
    layout->addWidget(makeGroup(Group::Sonderfunktion, QStringLiteral("Sonderfunktion"), {QStringLiteral("Bezeichnung")},
                                {QStringLiteral("Einfügen"), QStringLiteral("Löschen"), QStringLiteral("OK"), cancel,
                                 QStringLiteral("Drucken")}),
                      0, 0);
    layout->addWidget(makeGroup(Group::Auszeichnung, QStringLiteral("Auszeichnung"), {QStringLiteral("Bezeichnung")},
                                {QStringLiteral("Einfügen"), QStringLiteral("Löschen"), QStringLiteral("OK"), cancel,
                                 QStringLiteral("Drucken")}),
                      0, 1);
    layout->addWidget(makeGroup(Group::Obmann, QStringLiteral("Obmann"),
                                {QStringLiteral("Nr."), QStringLiteral("Obmann"), QStringLiteral("Bezeichnung der Kolonie")},
                                {QStringLiteral("Löschen"), QStringLiteral("OK"), cancel, QStringLiteral("Drucken")}),
                      1, 0);
    layout->addWidget(makeGroup(Group::Vorstand, QStringLiteral("Vorstand"),
                                {QStringLiteral("Reihenfolge"), QStringLiteral("Aufgabe"), QStringLiteral("Mitglied")},
                                {QStringLiteral("Löschen"), QStringLiteral("OK"), cancel, QStringLiteral("Drucken")}),
                      1, 1);

    for (Group g : {Group::Sonderfunktion, Group::Auszeichnung}) {
        grid(g)->setItemDelegate(new MaxLengthDelegate(kTextWidth, grid(g)));
        connect(button(g, QStringLiteral("Einfügen")), &QPushButton::clicked, this, [this, g] { insertEntry(g); });
        connect(button(g, QStringLiteral("Löschen")), &QPushButton::clicked, this, [this, g] { deleteEntry(g); });
        // setItem during a refill raises itemChanged too; filling_ keeps those calls from being
        // stored as edits.
        connect(grid(g), &QTableWidget::itemChanged, this, [this, g](QTableWidgetItem* item) {
            if (!filling_) catalogueEdited(g, item->row());
        });
    }
    grid(Group::Vorstand)->setItemDelegateForColumn(1, new MaxLengthDelegate(kTextWidth, grid(Group::Vorstand)));
    connect(grid(Group::Vorstand), &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_) boardEdited(item->row(), item->column());
    });
    connect(button(Group::Obmann, QStringLiteral("Löschen")), &QPushButton::clicked, this, &TfrFunktion::deleteSteward);
    connect(button(Group::Vorstand, QStringLiteral("Löschen")), &QPushButton::clicked, this, &TfrFunktion::deleteBoardRow);
    for (Group g : {Group::Sonderfunktion, Group::Auszeichnung, Group::Obmann, Group::Vorstand}) {
        // The result is dropped because confirm reports its own storage error.
        connect(button(g, QStringLiteral("OK")), &QPushButton::clicked, this, [this] { static_cast<void>(confirm()); });
        connect(button(g, cancel), &QPushButton::clicked, this, &TfrFunktion::cancel);
        connect(button(g, QStringLiteral("Drucken")), &QPushButton::clicked, this, [this, g] { print(g); });
    }
    // A replaceable member: by default the print dialog runs modally.
    showDialog = [](QDialog& d) { d.exec(); };
    // Fills the grids before focus is set, so the first grid already has rows.
    reload();
    grid(Group::Sonderfunktion)->setFocus();
}

// Buttons are stored under (group, caption); button() gives nullptr for a caption the group lacks,
// such as "Einfügen" for Obmann.
QGroupBox* TfrFunktion::makeGroup(Group g, const QString& title, const QStringList& columns, const QStringList& buttons) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(QStringLiteral("GroupBox") + objectWord(g));
    auto* table = new QTableWidget(0, int(columns.size()), box);
    table->setObjectName(QStringLiteral("DBGrid") + objectWord(g));
    table->setHorizontalHeaderLabels(columns);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // the number columns as wide as their numbers, the texts and names share the rest
    for (int c = 0; c < table->columnCount(); ++c)
        table->horizontalHeader()->setSectionResizeMode(c, columns.at(c) == u"Nr." || columns.at(c) == u"Reihenfolge"
                                                               ? QHeaderView::ResizeToContents
                                                               : QHeaderView::Stretch);
    // Any key press starts editing, so typing into the board's last row begins a new entry.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grids_[g] = table;
    auto* row = new QHBoxLayout;
    for (const QString& caption : buttons) {
        QPushButton* b = plvx::ui::makeButton(box, caption, QStringLiteral("BitBtn") + objectWord(g) + caption);
        buttons_[{g, caption}] = b;
        row->addWidget(b);
    }
    row->addStretch(1);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(table, 1);
    layout->addLayout(row);
    return box;
}

QPushButton* TfrFunktion::button(Group g, const QString& caption) const {
    const auto it = buttons_.find({g, caption});
    return it == buttons_.end() ? nullptr : it->second;
}

// The person combo sits in column 1 of the steward grid and in column 2 of the board.
QComboBox* TfrFunktion::personChoice(Group g, int row) const {
    const int column = g == Group::Obmann ? 1 : 2;
    return qobject_cast<QComboBox*>(grid(g)->cellWidget(row, column));
}

void TfrFunktion::reload() {
    // The persons are read first: the steward and board fills build their combo boxes from
    // persons_.
    persons_ = functionPersonChoices(app_.db);
    fillCatalogue(Group::Sonderfunktion);
    fillCatalogue(Group::Auszeichnung);
    fillStewards();
    fillBoard();
}

void TfrFunktion::fillCatalogue(Group g) {
    QTableWidget* table = grid(g);
    // Key and row are taken before the rows are replaced, so selectKeyRow can return to the same
    // entry.
    const qint64 key = keyOf(table, currentRowOf(table));
    const int row = currentRowOf(table);
    const std::vector<CatalogueEntry> entries = catalogueEntries(app_.db, catalogueOf(g));
    filling_ = true;
    table->setRowCount(int(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) table->setItem(int(i), 0, editItem(entries[i].Bezeichnung, entries[i].Nr));
    filling_ = false;
    selectKeyRow(table, key, row);
    // With no entries, "Löschen" is disabled.
    button(g, QStringLiteral("Löschen"))->setEnabled(!entries.empty());
}

void TfrFunktion::fillStewards() {
    QTableWidget* table = grid(Group::Obmann);
    const qint64 key = keyOf(table, currentRowOf(table));
    const int current = currentRowOf(table);
    const std::vector<StewardRow> rows = stewardRows(app_.db);
    filling_ = true;
    // Emptying first rebuilds every row, including its combo box, instead of reusing the rows of
    // the previous fill.
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const StewardRow& s = rows[size_t(r)];
        QTableWidgetItem* nr = shownItem(QString::number(s.KolonieNr));
        nr->setData(kKeyRole, s.KolonieNr);
        table->setItem(r, 0, nr);
        // The combo box covers this cell; the item underneath gives the row an item in every
        // column.
        table->setItem(r, 1, shownItem(QString()));
        QComboBox* combo = personCombo(table, persons_, s.MNr, s.Obmann);
        table->setCellWidget(r, 1, combo);
        // The lambda keeps the row index r, which stays valid until the next fill rebuilds the
        // rows.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, r] {
            if (!filling_) stewardChosen(r);
        });
        table->setItem(r, 2, shownItem(s.Text));
    }
    filling_ = false;
    selectKeyRow(table, key, current);
    button(Group::Obmann, QStringLiteral("Löschen"))->setEnabled(!rows.empty());
}

void TfrFunktion::fillBoard() {
    // Clearing the flag makes an already queued refill skip, since this fill has done its work.
    boardReloadQueued_ = false;
    QTableWidget* table = grid(Group::Vorstand);
    const qint64 key = keyOf(table, currentRowOf(table));
    const int current = currentRowOf(table);
    const std::vector<BoardRow> rows = boardRows(app_.db);
    filling_ = true;
    table->setRowCount(0);
    // The last row stays empty: typing into it adds a board member.
    table->setRowCount(int(rows.size()) + 1);
    for (int r = 0; r <= int(rows.size()); ++r) {
        // The extra row has no ENr, so it gets no rank value and its items carry key 0.
        const BoardRow b = r < int(rows.size()) ? rows[size_t(r)] : BoardRow{};
        QTableWidgetItem* rank = editItem(QString(), b.ENr);
        // The rank is stored through EditRole as a number, and boardEdited reads it back from
        // there.
        if (b.ENr) rank->setData(Qt::EditRole, b.RangNr);
        table->setItem(r, 0, rank);
        table->setItem(r, 1, editItem(b.Aufgabe, b.ENr));
        table->setItem(r, 2, shownItem(QString()));
        QComboBox* combo = personCombo(table, persons_, b.MNr, b.Mitglied);
        table->setCellWidget(r, 2, combo);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, r] {
            if (!filling_) boardEdited(r, 2);
        });
    }
    filling_ = false;
    selectKeyRow(table, key, current);
    // Counts the stored rows only: with just the empty row, there is nothing to delete.
    button(Group::Vorstand, QStringLiteral("Löschen"))->setEnabled(!rows.empty());
}

// The board is read again once the grid has finished with the cell just edited (it moves when
// its rank changed, and a new row gets its empty successor).
void TfrFunktion::reloadBoardLater() {
    // Many edits in one event lead to a single refill; the zero-delay timer runs it after the grid
    // has closed the editor. Refilling inside itemChanged would replace the item being edited.
    if (boardReloadQueued_) return;
    boardReloadQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (boardReloadQueued_) fillBoard();
    });
}

// The new entry is found by its Nr (fallback: the last row) and opened at once, so its text can be
// typed.
void TfrFunktion::insertEntry(Group g) {
    begin();
    const std::optional<int> nr = insertCatalogueEntry(app_, catalogueOf(g));
    wrote(nr.has_value());
    if (!nr) return;
    fillCatalogue(g);
    QTableWidget* table = grid(g);
    selectKeyRow(table, *nr, table->rowCount() - 1);
    table->setFocus();
    table->editItem(table->currentItem());
}

// The grid is refilled even when the delete fails, which restores the shown rows.
void TfrFunktion::deleteEntry(Group g) {
    QTableWidget* table = grid(g);
    const int row = currentRowOf(table);
    if (row < 0) return;
    begin();
    wrote(deleteCatalogueEntry(app_, catalogueOf(g), int(keyOf(table, row))));
    fillCatalogue(g);
}

// Stores the text as typed under the key from the item's role.
void TfrFunktion::catalogueEdited(Group g, int row) {
    const QTableWidgetItem* item = grid(g)->item(row, 0);
    if (!item) return;
    begin();
    wrote(setCatalogueText(app_, catalogueOf(g), item->data(kKeyRole).toInt(), item->text()));
}

// Choosing the empty entry passes person 0.
void TfrFunktion::stewardChosen(int row) {
    const QComboBox* combo = personChoice(Group::Obmann, row);
    if (!combo) return;
    begin();
    wrote(setSteward(app_, int(keyOf(grid(Group::Obmann), row)), combo->currentData().toLongLong()));
}

// The steward is cleared and the whole transaction is committed at once, including pending edits
// in the other grids. A successful confirm has already reloaded everything; only a failed one
// needs the steward grid refilled here. If the clearing itself fails, nothing is refilled.
void TfrFunktion::deleteSteward() {
    const int row = currentRowOf(grid(Group::Obmann));
    if (row < 0) return;
    begin();
    if (!setSteward(app_, int(keyOf(grid(Group::Obmann), row)), 0)) return;
    changed_ = true;
    // The emptied steward is stored at once, with what else was changed.
    if (confirm()) return;
    fillStewards();
}

// The whole row is read whichever cell changed, so rank, task and member are always stored
// together.
void TfrFunktion::boardEdited(int row, int column) {
    QTableWidget* table = grid(Group::Vorstand);
    if (!table->item(row, 0)) return;
    BoardRow b;
    b.ENr = keyOf(table, row);
    const QString rank = table->item(row, 0)->data(Qt::EditRole).toString();
    // A refused rank returns nothing; the queued refill then replaces the typed value with the
    // stored one.
    const std::optional<int> typed = boardRank(rank, app_.ui);
    if (!typed) {
        reloadBoardLater();
        return;
    }
    // A new row without a rank comes after the last.
    b.RangNr = rank.trimmed().isEmpty() && !b.ENr ? nextBoardRank(app_.db) : *typed;
    b.Aufgabe = table->item(row, 1) ? table->item(row, 1)->text() : QString();
    if (const QComboBox* combo = personChoice(Group::Vorstand, row)) b.MNr = combo->currentData().toLongLong();
    begin();
    if (b.ENr) {
        wrote(updateBoardRow(app_, b));
        // Only a rank change can move the row, so only that refills the grid.
        if (column == 0) reloadBoardLater();
        return;
    }
    const std::optional<qint64> enr = insertBoardRow(app_, b);
    wrote(enr.has_value());
    if (enr) {
        // The row holds the new board member until the grid is read again.
        filling_ = true;
        // The key goes on columns 0 and 1, so a further edit before the refill updates this member
        // instead of inserting a second one; filling_ because setData raises itemChanged.
        for (int c = 0; c < 2; ++c) table->item(row, c)->setData(kKeyRole, *enr);
        filling_ = false;
    }
    reloadBoardLater();
}

void TfrFunktion::deleteBoardRow() {
    QTableWidget* table = grid(Group::Vorstand);
    const qint64 enr = keyOf(table, currentRowOf(table));
    // The empty last row has key 0, so there is nothing to delete.
    if (!enr) return;
    begin();
    wrote(lists::deleteBoardRow(app_, enr));
    fillBoard();
}

bool TfrFunktion::confirm() {
    try {
        // On a storage error the error is reported, and changed_ and the grids stay as they were.
        tx_.confirm();
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("Funktionen"), e.messages(), e.technical());
        return false;
    }
    changed_ = false;
    reload();
    return true;
}

void TfrFunktion::cancel() {
    tx_.cancel();
    changed_ = false;
    reload();
}

// Each group opens its own special list.
void TfrFunktion::print(Group g) {
    static const std::map<Group, SpecialList> lists = {{Group::Sonderfunktion, SpecialList::Funktionen},
                                                       {Group::Auszeichnung, SpecialList::Auszeichnungen},
                                                       {Group::Obmann, SpecialList::Obleute},
                                                       {Group::Vorstand, SpecialList::Vorstand}};
    SpecialListDialog d(app_, lists.at(g), this);
    // The catalogue lists start on the current entry's Nr, which is 0 when no row is current.
    if (g == Group::Sonderfunktion || g == Group::Auszeichnung) d.selectNr(int(keyOf(grid(g), currentRowOf(grid(g)))));
    showDialog(d);
}

bool TfrFunktion::mayClose() {
    if (!changed_) {
        // Nothing to keep, so the open transaction is rolled back before closing.
        tx_.cancel();  // opened for a step that was refused or abandoned: nothing to keep
        return true;
    }
    // The two callbacks commit or discard, depending on the user's answer.
    return plvx::ui::mayCloseWithChanges(app_.ui, true, [this] { return confirm(); }, [this] { cancel(); });
}

TwFunktionen::TwFunktionen(AppContext& app, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TwFunktionen"));
    setWindowTitle(QStringLiteral("PLV-Funktionen"));
    frame_ = new TfrFunktion(app, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_);
    resize(960, 640);
}

// Every way of closing the dialog goes through reject; it stays open when mayClose refuses.
void TwFunktionen::reject() {
    if (frame_->mayClose()) QDialog::reject();
}

}  // namespace plvx::lists::ui
