#pragma once
// "Offene Jahresrechnungen": the open annual invoices of a year with their count and sum,
// "Übersicht" (the printout), "Steuerdatei" (the control file for reminder letters) and, where
// the main window hands over the dispatch, "Erinnerung per E-Mail".

#include "bookkeeping/ui/evaluation_output.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace plvx::bookkeeping {

class TFBuchOffeneJR : public QDialog {
    Q_OBJECT
public:
    TFBuchOffeneJR(AppContext& app, QWidget* parent = nullptr);

    int year() const;
    AppContext& context() const { return app_; }
    QComboBox* yearBox() const { return year_; }
    QTableView* invoices() const { return invoices_; }
    QLabel* countLabel() const { return count_; }
    QLabel* sumLabel() const { return sum_; }
    QPushButton* overviewButton() const { return overview_; }
    QPushButton* controlFileButton() const { return controlFile_; }
    QPushButton* reminderButton() const { return reminder_; }
    // The reminders of the year's open invoices by e-mail (the dispatch lives above the books);
    // the button shows only once it is set.
    void setReminderSender(std::function<void(int year)> send);

    EvaluationOutput output;
    // The save dialog of the control file; an empty name ends silently.
    std::function<QString()> chooseFile;

private:
    void refresh();
    void overview();
    void controlFile();

    AppContext& app_;
    QComboBox* year_;
    QTableView* invoices_;
    ui::QueryModel* model_;
    QLabel* count_;
    QLabel* sum_;
    QPushButton* overview_;
    QPushButton* controlFile_;
    QPushButton* reminder_;
    std::function<void(int)> sendReminders_;
};

}  // namespace plvx::bookkeeping
