#pragma once
// The choice of one invoice of a year for a single print ("Jahresrechnungsdruck: Auswahl",
// "Überweisungsträgerdruck: Auswahl"): the invoices by Bezeichnung, a name field that moves to
// the nearest one, "OK" and "Abbrechen".

#include "storage/app_context.h"

#include <QDialog>
#include <QtGlobal>

class QLineEdit;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

class InvoiceChoiceDialog : public QDialog {
    Q_OBJECT
public:
    InvoiceChoiceDialog(AppContext& app, int year, const QString& caption, QWidget* parent = nullptr);

    // The invoice number of the current row, 0 when there is none.
    qint64 chosen() const;
    QTableView* view() const { return view_; }
    QLineEdit* search() const { return search_; }

private:
    ui::QueryModel* model_;
    QTableView* view_;
    QLineEdit* search_;
};

}  // namespace plvx::billing
