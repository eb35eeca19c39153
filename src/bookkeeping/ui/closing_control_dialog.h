#pragma once
// "Abschlußsteuerung": the closing method of a bookkeeping year and its tax accounts.

#include "bookkeeping/closing_control.h"
#include "storage/app_context.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::bookkeeping {

class TFAbschlussSteuerung : public QDialog {
    Q_OBJECT
public:
    TFAbschlussSteuerung(AppContext& app, QWidget* parent = nullptr);

    QComboBox* yearChoice() const { return year_; }
    QRadioButton* bilanz() const { return bilanz_; }
    QRadioButton* eau() const { return eau_; }
    QTableView* taxAccounts() const { return view_; }
    QPushButton* okButton() const { return ok_; }

    void accept() override;
    // "Abbrechen": the method chosen last stays; the captions go back to it.
    void reject() override;

Q_SIGNALS:
    // The main window sets the captions of its four closing commands from these.
    void closingCaptionsChanged(const QStringList& captions);

private:
    void selectYear(int index);
    void showMethod();

    ClosingControl control_;
    QComboBox* year_;
    QRadioButton* bilanz_;
    QRadioButton* eau_;
    QTableView* view_;
    ui::QueryModel* model_;
    QPushButton* ok_;
};

}  // namespace plvx::bookkeeping
