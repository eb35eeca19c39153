#pragma once
// "PLV-Funktionen" (`TwFunktionen`) with its frame "Funktionen" (`TfrFunktion`): the catalogues
// of special functions and awards, the steward of each colony and the board, each in an editable
// grid with its buttons, and "Drucken" opening the group's special list.
//
// Everything typed lies in one transaction of the window, begun by the first change: "OK" of any
// group keeps it, "Abbrechen" undoes it, and closing the window with changes asks once
// "Wollen Sie die Änderungen speichern?". The steward group's "Löschen" keeps what is open, too.
// The writes are lists/functions_catalogue.h.

#include "lists/functions_catalogue.h"
#include "storage/app_context.h"
#include "storage/transaction.h"

#include <QDialog>
#include <QGroupBox>
#include <functional>
#include <map>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace plvx::lists::ui {

class TfrFunktion : public QGroupBox {
    Q_OBJECT
public:
    enum class Group { Sonderfunktion, Auszeichnung, Obmann, Vorstand };

    explicit TfrFunktion(AppContext& app, QWidget* parent = nullptr);

    QTableWidget* grid(Group g) const { return grids_.at(g); }
    // "Einfügen", "Löschen", "OK", "Abbrechen", "Drucken" of a group (nullptr where it has none).
    QPushButton* button(Group g, const QString& caption) const;
    // The person choice of a row of the steward or board grid (the board's last row is the
    // empty one a new board member is typed into).
    QComboBox* personChoice(Group g, int row) const;
    // Whether a change waits for "OK".
    bool hasChanges() const { return changed_; }
    // Closing: with changes the question; false keeps the window open (a refused commit).
    bool mayClose();

    // How "Drucken" shows the special list; tests put their own in.
    std::function<void(QDialog&)> showDialog;

private:
    void reload();
    void fillCatalogue(Group g);
    void fillStewards();
    void fillBoard();
    void reloadBoardLater();
    QGroupBox* makeGroup(Group g, const QString& title, const QStringList& columns, const QStringList& buttons);

    void insertEntry(Group g);
    void deleteEntry(Group g);
    void catalogueEdited(Group g, int row);
    void stewardChosen(int row);
    void deleteSteward();
    void boardEdited(int row, int column);
    void deleteBoardRow();
    bool confirm();
    void cancel();
    void print(Group g);

    // Before a write: the window's transaction is open.
    void begin() { tx_.begin(); }
    // After a write: `ok` marks the window changed.
    void wrote(bool ok) { changed_ = changed_ || ok; }

    AppContext& app_;
    storage::DialogTransaction tx_;
    bool changed_ = false;
    bool filling_ = false;
    bool boardReloadQueued_ = false;
    std::vector<PersonChoice> persons_;
    std::map<Group, QTableWidget*> grids_;
    std::map<std::pair<Group, QString>, QPushButton*> buttons_;
};

class TwFunktionen : public QDialog {
    Q_OBJECT
public:
    explicit TwFunktionen(AppContext& app, QWidget* parent = nullptr);
    TfrFunktion* frame() const { return frame_; }

public Q_SLOTS:
    void reject() override;  // closing the window: the save question when something changed

private:
    TfrFunktion* frame_;
};

}  // namespace plvx::lists::ui
