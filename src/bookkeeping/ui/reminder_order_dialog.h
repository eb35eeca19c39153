#pragma once
// "Steuerdatei Mahnungen": the order in which the open invoices go into the control file for
// reminder letters ("Sortieren nach").

#include "bookkeeping/open_invoices.h"

#include <QDialog>

class QButtonGroup;

namespace plvx::bookkeeping {

class TFBuchSteuerdateiMahnung : public QDialog {
    Q_OBJECT
public:
    explicit TFBuchSteuerdateiMahnung(QWidget* parent = nullptr);
    QButtonGroup* orders() const { return orders_; }
    InvoiceOrder order() const;

private:
    QButtonGroup* orders_;
};

}  // namespace plvx::bookkeeping
