#pragma once
// "Vorschau Jahresrechnung" (`TFAbJahresVorschau`): the persons with a name search, and for the
// one chosen the letter of the invoice as booked, line by line, with its total. Nothing is
// written; "Drucken" shows the letter as it goes to paper.

#include "storage/app_context.h"
#include "storage/report_request.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

class TFAbJahresVorschau : public QDialog {
    Q_OBJECT
public:
    explicit TFAbJahresVorschau(AppContext& app, QWidget* parent = nullptr);

    QTableView* persons() const { return view_; }
    QLineEdit* search() const { return search_; }
    QTableWidget* letter() const { return lines_; }
    QLabel* total() const { return total_; }
    void selectPerson(int pnr);

    std::function<void(const reports::ReportRequest&)> showPreview;

private:
    int currentPerson() const;
    void showLetter();
    void printLetter();

    AppContext& app_;
    int year_;
    ui::QueryModel* model_;
    QTableView* view_;
    QLineEdit* search_;
    QLabel* heading_;
    QTableWidget* lines_;
    QLabel* total_;
};

}  // namespace plvx::billing
