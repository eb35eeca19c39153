#pragma once
// The standard lists (`TFListStandard`, "Standardlisten"): output, selection and order, then
// preview or print. The steps themselves are lists::runStandardList, the same code plvx-cli's
// `list` command runs.

#include "lists/standard_list.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QPushButton;

namespace plvx::lists::ui {

class TFListStandard : public QDialog {
    Q_OBJECT
public:
    explicit TFListStandard(AppContext& app, QWidget* parent = nullptr);

    QButtonGroup* ausgabe() const { return ausgabe_; }
    QButtonGroup* datenauswahl() const { return datenauswahl_; }
    QButtonGroup* sortierung() const { return sortierung_; }
    QPushButton* vorschau() const { return vorschau_; }
    QPushButton* drucken() const { return drucken_; }

    // The ends of the two buttons: the colony choice, the preview window and the printer. Tests
    // replace them to see what the dialog hands on.
    std::function<std::optional<int>()> chooseColony;
    std::function<void(const reports::ReportRequest&)> showPreview;
    std::function<void(const reports::ReportRequest&)> sendToPrinter;
    // The file of a control file; empty: cancelled.
    std::function<QString()> chooseControlFile;

private:
    void outputChosen(int index);
    void run(bool preview);

    AppContext& app_;
    QButtonGroup* ausgabe_;
    QButtonGroup* datenauswahl_;
    QButtonGroup* sortierung_;
    QPushButton* vorschau_;
    QPushButton* drucken_;
};

}  // namespace plvx::lists::ui
