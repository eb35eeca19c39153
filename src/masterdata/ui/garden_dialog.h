#pragma once
// "Stammdaten Gärten": the gardens with their number, colony, area, lease price level and the two
// charges, beside the tenant list, the colony overview and the garden-number overview. Tenants
// are only shown here; the member dialog assigns them.

#include "masterdata/gardens.h"
#include "masterdata/master_data_prints.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace plvx::ui {
class EditState;
class FieldBinder;
class MoneyEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::masterdata {

class TFStammGartenPflegen : public QDialog {
    Q_OBJECT
public:
    TFStammGartenPflegen(AppContext& app, QWidget* parent = nullptr);

    bool displayMode() const { return displayMode_; }
    // GNr of the garden shown, empty when there is none.
    QString currentGarden() const { return gnr_; }
    void selectGarden(const QString& gnr);

    ui::FieldBinder& binder() const { return *binder_; }
    ui::EditState& state() const { return *state_; }
    QGroupBox* dataPanel() const { return panel_; }
    QLineEdit* numberEdit() const { return numberEdit_; }  // "Garten Nr.", open only after "Anlegen"
    QLabel* designation() const { return designation_; }
    QTableView* gardenView() const { return gardenView_; }
    QLineEdit* nameSearch() const { return nameSearch_; }
    QTableView* tenantView() const { return tenantView_; }
    QTableView* colonyView() const { return colonyView_; }
    QTableView* colonyGardenView() const { return colonyGardenView_; }
    QTableView* numberView() const { return numberView_; }
    QPushButton* overviewButton() const { return overview_; }

    // Where "Übersicht" sends its garden list: the preview. Tests take the request instead.
    std::function<void(const reports::ReportRequest&)> showPreview;

protected:
    void reject() override;  // closing cancels a pending edit
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* buildDataPanel();
    QTabWidget* buildOverviews();
    void bindFields();

    void showGarden(const std::optional<GardenData>& garden);
    void openNumberEntry(bool open);
    void showChargeFields();
    void refreshLists();
    void create();
    bool save();
    void cancel();
    void remove();
    void postFromLastField();
    void printList(GardenList which);
    // While editing, a move to another garden is refused with its message: true then.
    bool refusedWhileEditing();
    GardenData gardenFromFields() const;

    AppContext& app_;
    bool displayMode_ = false;
    bool saving_ = false;
    QString unit_;
    QString gnr_;
    storage::RecordStamp stamp_;  // the garden as shown, for saving without overwriting another's change
    std::vector<TenantListEntry> tenants_;

    ui::FieldBinder* binder_ = nullptr;
    ui::EditState* state_ = nullptr;
    ui::QueryModel* gardens_ = nullptr;
    ui::QueryModel* tenantModel_ = nullptr;
    ui::QueryModel* colonies_ = nullptr;
    ui::QueryModel* colonyGardens_ = nullptr;
    ui::QueryModel* numbers_ = nullptr;

    QGroupBox* panel_ = nullptr;
    QLineEdit* numberEdit_ = nullptr;
    QLabel* designation_ = nullptr;
    QLabel* tenant_ = nullptr;
    QLineEdit* kolonie_ = nullptr;
    QLineEdit* flaeche_ = nullptr;
    QComboBox* wg_ = nullptr;
    QComboBox* g_ = nullptr;
    QWidget* wohnpauschalRow_ = nullptr;
    QWidget* wohnflaecheRow_ = nullptr;
    QWidget* grundpauschalRow_ = nullptr;
    QWidget* grundflaecheRow_ = nullptr;
    QTableView* gardenView_ = nullptr;
    QLineEdit* nameSearch_ = nullptr;
    QTableView* tenantView_ = nullptr;
    QTableView* colonyView_ = nullptr;
    QTableView* colonyGardenView_ = nullptr;
    QTableView* numberView_ = nullptr;
    QPushButton* overview_ = nullptr;
};

}  // namespace plvx::masterdata
