#pragma once
// "Stammdaten Kolonie": the colonies with their names and target areas, compared with the sum of
// their gardens' areas. Everything typed lies in one transaction of the dialog: "OK" commits it,
// "Abbrechen" rolls it back; the recalculation after the last target commits it, too.

#include "storage/report_request.h"
#include "storage/app_context.h"
#include "storage/record_stamp.h"
#include "storage/transaction.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class FieldBinder;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::masterdata {

class TFStammKolonie : public QDialog {
    Q_OBJECT
public:
    TFStammKolonie(AppContext& app, QWidget* parent = nullptr);

    int currentColony() const { return nr_; }
    void selectColony(int nr);

    ui::FieldBinder& binder() const { return *binder_; }
    QTableView* colonyView() const { return view_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* gardensButton() const { return gardens_; }
    QPushButton* overviewButton() const { return overview_; }

    // Where "Gärten" and "Übersicht" send their list: the preview. Tests take the request instead.
    std::function<void(const reports::ReportRequest&)> showPreview;
    // The calculated fields, by their KOLONIE names ("QMSumme", "Differenz", "BerDatum",
    // "Gaerten") and "Obmann".
    QLineEdit* shown(const QString& name) const;

protected:
    void reject() override;  // "Abbrechen", Esc and closing: the edit is rolled back

private:
    void showColony(int row);
    bool saveCurrent();
    void nextColony();
    void confirm();
    void printGardens();
    void printOverview();

    AppContext& app_;
    storage::DialogTransaction tx_;
    int nr_ = 0;
    storage::RecordStamp stamp_;  // the colony as shown, for saving without overwriting another's change
    bool dirty_ = false;
    bool saving_ = false;
    ui::FieldBinder* binder_ = nullptr;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* gardens_ = nullptr;
    QPushButton* overview_ = nullptr;
};

}  // namespace plvx::masterdata
