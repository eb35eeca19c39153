#pragma once
// The special list dialogs: from the list menu "Liste der Mitglieder" (`TFListSonderMitglied`),
// "Liste der Pächter" (`TFListSonderPaechter`), "Liste der Geburtstage und Jubiläen"
// (`TFListSonderFeier`) and "Mitglieder mit Kindern" (`TFListSonderKinder`); from the functions
// window the stewards (`TFListSonderObmann`), the holders of a special function
// (`TFListSonderSonder`) or an award (`TFListSonderAuszeichnung`) and the board
// (`TFListSonderVorstand`). Each shows the choices of its list (the grid of the colonies or the
// board, the function or award to list, the members with their children beside), "Vorschau",
// "Drucken" and, but for the anniversaries, "Steuerdatei". The steps are lists::runSpecialList,
// the same code `plvx-cli list special` runs.

#include "lists/special_lists.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDialog>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class FieldBinder;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::lists::ui {

class SpecialListDialog : public QDialog {
    Q_OBJECT
public:
    SpecialListDialog(AppContext& app, SpecialList list, QWidget* parent = nullptr);

    QButtonGroup* sortierung() const { return orders_; }
    QButtonGroup* status() const { return status_; }
    QButtonGroup* geschlecht() const { return sex_; }
    QLineEdit* jahr() const { return year_; }
    QCheckBox* alleGeburtstage() const { return all_; }
    QLineEdit* vom() const { return from_; }
    QLineEdit* bis() const { return to_; }
    QPushButton* vorschau() const { return preview_; }
    QPushButton* drucken() const { return print_; }
    QPushButton* steuerdatei() const { return file_; }
    // The grid of the list: colonies with stewards, board, functions or awards to choose, the
    // members with children. None for the other lists.
    QTableView* grid() const { return grid_; }
    plvx::ui::QueryModel* gridModel() const { return model_; }
    // The children of the member chosen in the grid (children list only).
    QTableView* kinder() const { return children_; }
    plvx::ui::QueryModel* kinderModel() const { return childrenModel_; }
    // Makes the special function or award `nr` the one listed.
    void selectNr(int nr);

    std::function<void(const reports::ReportRequest&)> showPreview;
    std::function<void(const reports::ReportRequest&)> sendToPrinter;
    std::function<QString()> chooseControlFile;

private:
    void addGrid(QVBoxLayout* layout);
    void addChildren(QVBoxLayout* layout);
    std::optional<SpecialListChoice> choice(bool controlFile);
    void run(bool preview);
    void writeFile();

    AppContext& app_;
    SpecialList list_;
    std::vector<OrderChoice> offered_;
    QButtonGroup* orders_ = nullptr;
    QButtonGroup* status_ = nullptr;
    QButtonGroup* sex_ = nullptr;
    QLineEdit* year_ = nullptr;
    QCheckBox* all_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    plvx::ui::FieldBinder* limits_ = nullptr;
    QTableView* grid_ = nullptr;
    plvx::ui::QueryModel* model_ = nullptr;
    QTableView* children_ = nullptr;
    plvx::ui::QueryModel* childrenModel_ = nullptr;
    QPushButton* preview_;
    QPushButton* print_;
    QPushButton* file_ = nullptr;
};

// The list menu (`TwinListenStamm`, "Listen Stammdaten"): one button per list, each opening its
// dialog for the one use.
class TwinListenStamm : public QDialog {
    Q_OBJECT
public:
    explicit TwinListenStamm(AppContext& app, QWidget* parent = nullptr);
    QPushButton* button(const QString& caption) const;
    // How the lists' dialogs are shown; tests put their own in.
    std::function<void(QDialog&)> showDialog;
    // The insured persons are kept with the billing, above this area: the main window hands over
    // how to make their list's dialog.
    std::function<std::unique_ptr<QDialog>(AppContext& app, QWidget* parent)> makeInsuredList;

private:
    AppContext& app_;
};

}  // namespace plvx::lists::ui
