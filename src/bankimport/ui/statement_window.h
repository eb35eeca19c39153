#pragma once
// "Kontoauszug einlesen": a statement file read in, its lines in a grid with a filter per group,
// the treasurer's decision per line, and the booking of the statement. The window gathers the
// choices; reading, matching, deciding and booking are the logic's (bankimport/).

#include "storage/app_context.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::bankimport {

struct Decision;

class StatementWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatementWindow(AppContext& app, QWidget* parent = nullptr);

    // Asks for the statement file; a test puts its own in.
    std::function<QString()> chooseFile;

    void readFile();
    void confirmLine();
    void rejectLine();
    void reopenLine();
    void assignInvoice();
    void assignAccount();
    void book();
    // The statement shown and the group filter ("" for all, else z, r, v, s).
    void showStatement(int kaNr);
    void showGroup(const QString& letter);
    int statement() const;
    int currentLine() const;
    QTableView* grid() const { return grid_; }

private:
    void fillStatements(int select);
    void refresh();
    // Decides the current line; false when no line is chosen (told).
    bool lineChosen();
    void decide(const Decision& d);

    AppContext& app_;
    QComboBox* statements_;
    QComboBox* bank_;
    QButtonGroup* groups_;
    QLabel* counts_;
    ui::QueryModel* model_;
    QTableView* grid_;
    QString group_;
};

}  // namespace plvx::bankimport
