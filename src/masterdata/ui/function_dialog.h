#pragma once
// "Sonderfunktion": the special functions a member does not hold yet, to choose one.

#include "storage/app_context.h"

#include <QDialog>

class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::masterdata {

class TFStammMitgliedFunktion : public QDialog {
    Q_OBJECT
public:
    TFStammMitgliedFunktion(AppContext& app, int pnr, QWidget* parent = nullptr);

private:
    AppContext& app_;
    int pnr_;
    ui::QueryModel* model_;
    QTableView* view_;
};

}  // namespace plvx::masterdata
