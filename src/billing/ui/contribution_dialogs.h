#pragma once
// "Stammdaten Beiträge": the contributions per fee key, and "Stammdaten Beiträge
// Bezeichnungen": the names of the two extra contributions.

#include "widgets/changes_dialog.h"
#include "storage/app_context.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace plvx::ui {
class MoneyEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::billing {

class TFAbStammBeitrag : public ui::ChangesDialog {
    Q_OBJECT
public:
    TFAbStammBeitrag(AppContext& app, QWidget* parent = nullptr);

    QTableView* keyView() const { return view_; }
    // "BeitragLand", "BeitragVerein", "Beitrag1", "Beitrag2".
    ui::MoneyEdit* amountEdit(const QString& field) const;
    QLabel* label(const QString& field) const;
    QString currentKey() const { return key_; }
    void selectKey(const QString& key);

protected:
    bool saveChanges() override;
    void reload() override;

private:
    void showKey(int row);
    void editNames();
    void showNames();

    AppContext& app_;
    QString key_;
    int row_ = -1;
    bool moving_ = false;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
};

class TFAbStammBeitragBez : public QDialog {
    Q_OBJECT
public:
    TFAbStammBeitragBez(AppContext& app, QWidget* parent = nullptr);
    // "TextBeitrag1", "KurztextBeitrag1", "TextBeitrag2", "KurztextBeitrag2".
    QLineEdit* edit(const QString& field) const;

private:
    void confirm();
    AppContext& app_;
};

}  // namespace plvx::billing
