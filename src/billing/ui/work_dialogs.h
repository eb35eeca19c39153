#pragma once
// Community work: the window of the members' shares and credits ("Jahresrechnung: " + the
// association's word for it), the amount question "Anteil " and the assignment to many
// members (the word + " zuweisen").

#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "common/money.h"
#include "storage/app_context.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace plvx::ui {
class MoneyEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::billing {

class TFAbJahresArbeit : public QDialog {
    Q_OBJECT
public:
    TFAbJahresArbeit(AppContext& app, QWidget* parent = nullptr);

    QTableView* memberView() const { return view_; }
    QLineEdit* searchEdit() const { return search_; }
    ui::MoneyEdit* shareEdit() const { return anteil_; }
    ui::MoneyEdit* creditEdit() const { return geleistet_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* assignButton() const { return assign_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    int currentMember() const { return pnr_; }
    void selectMember(int pnr);
    bool hasChanges() const { return dirty_; }
    // "Anteil " and the assignment dialog are shown through this.
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }
    void assignShares();

protected:
    void reject() override;  // closing: the question for a pending change, then the clean-up

private:
    void showMember(int row);
    bool post();
    void cancelChange();

    AppContext& app_;
    int pnr_ = 0;
    bool dirty_ = false;
    bool displayMode_ = false;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    ui::MoneyEdit* anteil_ = nullptr;
    ui::MoneyEdit* geleistet_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ui::DialogRunner run_;
};

class TFAbJahresArbeitAnteil : public QDialog {
    Q_OBJECT
public:
    TFAbJahresArbeitAnteil(AppContext& app, QWidget* parent = nullptr);
    ui::MoneyEdit* amountEdit() const { return amount_; }
    Money amount() const;

private:
    AppContext& app_;
    ui::MoneyEdit* amount_ = nullptr;
};

class TFAbJahresArbeitViele : public QDialog {
    Q_OBJECT
public:
    TFAbJahresArbeitViele(AppContext& app, Money amount, QWidget* parent = nullptr);
    // "alle ", "aktiv", "fördernd", "Partner", "beitragsfrei" by their keys "", a, f, e, -.
    QRadioButton* choice(const QString& key) const;
    QPushButton* okButton() const { return ok_; }

private:
    void confirm();
    AppContext& app_;
    Money amount_;
    QPushButton* ok_ = nullptr;
};

}  // namespace plvx::billing
