#pragma once
// "Mitglieder: Partnerauswahl": the choice of a partner for the member dialog's person.

#include "storage/app_context.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::masterdata {

class TFStammMitgliedPartner : public QDialog {
    Q_OBJECT
public:
    // The dialog's results besides Accepted (a partner chosen) and Rejected.
    static constexpr int NeuAnlegen = 2;

    TFStammMitgliedPartner(AppContext& app, int pnr, QWidget* parent = nullptr);
    // The chosen person, 0 when none.
    int chosen() const;

private:
    void showGender(const QString& geschlecht);

    AppContext& app_;
    int pnr_;
    ui::QueryModel* model_;
    QTableView* view_;
    QLineEdit* search_;
    QRadioButton* female_;
    QRadioButton* male_;
    QPushButton* ok_;
};

}  // namespace plvx::masterdata
