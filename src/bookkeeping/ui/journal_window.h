#pragma once
// "Journal": the bookings of a year, and the commands that create the next journal run and print
// it, or print an earlier run again.

#include "bookkeeping/journal.h"
#include "bookkeeping/ui/evaluation_output.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTableView;

namespace plvx::bookkeeping {

class TFBuchJournal : public QDialog {
    Q_OBJECT
public:
    TFBuchJournal(AppContext& app, QWidget* parent = nullptr);

    int year() const;
    QComboBox* yearBox() const { return year_; }
    QTableView* bookings() const { return bookings_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* previousButton() const { return previous_; }

    EvaluationOutput output;

private:
    void createRun();
    void printPrevious();
    // The selection dialog on the runs of the year, `selected` preselected; OK prepares and
    // previews the run chosen.
    void choose(int selected);

    AppContext& app_;
    Journal journal_;
    QComboBox* year_;
    QTableView* bookings_;
    ui::QueryModel* model_;
    QPushButton* create_;
    QPushButton* previous_;
};

}  // namespace plvx::bookkeeping
