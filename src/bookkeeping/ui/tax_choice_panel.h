#pragma once
// The tax panel of the account dialogs: a tax key of the group's kind (shown by its rate) and
// the switch "Automatisch", which needs a key other than "0".

#include "bookkeeping/chart_of_accounts.h"

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace plvx::bookkeeping {

class TaxChoicePanel : public QWidget {
    Q_OBJECT
public:
    TaxChoicePanel(storage::Database& db, QWidget* parent = nullptr);

    // The keys offered: "0" and those of the tax kind; hidden for kind "-".
    void setKind(const QString& steuerart);
    TaxChoice choice() const;
    void setChoice(const TaxChoice& choice);

    QComboBox* keys() const { return keys_; }
    QCheckBox* automatic() const { return automatic_; }

private:
    void keyChanged();

    storage::Database& db_;
    QComboBox* keys_;
    QCheckBox* automatic_;
};

}  // namespace plvx::bookkeeping
