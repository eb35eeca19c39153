#pragma once
// The child dialogs of the member dialog: choosing a recorded child ("Stammdaten: Kind
// zuordnen"), recording a new one ("Kind: Neuen Datensatz anlegen") and editing one ("Stammdaten
// Kind"). They write inside the member dialog's open transaction.

#include "masterdata/relations.h"
#include "storage/app_context.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTableView;

namespace plvx::ui {
class DateEdit;
class FieldBinder;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::masterdata {

// The fields of a child and of its relation, as the new-child and child-edit dialogs show them.
class ChildForm : public QWidget {
    Q_OBJECT
public:
    ChildForm(AppContext& app, int pnr, QWidget* parent);
    void show(const ChildData& child, const QString& bezeichnung);
    ChildData child() const;
    QString bezeichnung() const;
    ui::FieldBinder& binder() { return *binder_; }

private:
    ui::FieldBinder* binder_;
    int kindNr_ = 0;
};

class TFStammMitgliedKindNeu : public QDialog {
    Q_OBJECT
public:
    TFStammMitgliedKindNeu(AppContext& app, int pnr, QWidget* parent = nullptr);
    int kindNr() const { return kindNr_; }

private:
    AppContext& app_;
    int pnr_;
    ChildForm* form_;
    int kindNr_ = 0;
};

class TFStammMitgliedKindPflegen : public QDialog {
    Q_OBJECT
public:
    TFStammMitgliedKindPflegen(AppContext& app, int pnr, int kindNr, QWidget* parent = nullptr);

private:
    AppContext& app_;
    int pnr_;
    ChildForm* form_;
};

class TFStammMitgliedKind : public QDialog {
    Q_OBJECT
public:
    TFStammMitgliedKind(AppContext& app, int pnr, QWidget* parent = nullptr);

private:
    void order(bool byFirstName);

    AppContext& app_;
    int pnr_;
    ui::QueryModel* model_;
    QTableView* view_;
};

}  // namespace plvx::masterdata
