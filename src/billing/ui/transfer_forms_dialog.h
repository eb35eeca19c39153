#pragma once
// "Überweisungsträger drucken" (`TFAbJahresBankDruck`): four print modes, the alignment of the
// printer ("Druckformular ausrichten" opens "Druckausgabe ausrichten"), preview and print. The
// steps are billing::runTransferForms, the same code `plvx-cli transfer-forms` runs.

#include "storage/report_request.h"
#include "storage/app_context.h"
#include "widgets/button_row.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QPushButton;
class QSpinBox;

namespace plvx::billing {

class TFAbJahresBankDruck : public QDialog {
    Q_OBJECT
public:
    explicit TFAbJahresBankDruck(AppContext& app, QWidget* parent = nullptr);

    QButtonGroup* modes() const { return modes_; }
    QPushButton* ausrichten() const { return align_; }
    QPushButton* vorschau() const { return preview_; }
    QPushButton* drucken() const { return print_; }
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }
    std::function<void(const reports::ReportRequest&)> showPreview;
    std::function<void(const reports::ReportRequest&)> sendToPrinter;

private:
    void run(bool preview);
    void alignForms();

    AppContext& app_;
    QButtonGroup* modes_;
    QPushButton* align_;
    QPushButton* preview_;
    QPushButton* print_;
    ui::DialogRunner run_;
};

// "Druckausgabe ausrichten": the two offsets in mm within their ranges; "OK" stores them.
class TFAbJahresBankDruckAusrichtung : public QDialog {
    Q_OBJECT
public:
    explicit TFAbJahresBankDruckAusrichtung(AppContext& app, QWidget* parent = nullptr);
    QSpinBox* links() const { return left_; }
    QSpinBox* oben() const { return top_; }
    QPushButton* ok() const { return ok_; }

private:
    AppContext& app_;
    QSpinBox* left_;
    QSpinBox* top_;
    QPushButton* ok_;
};

}  // namespace plvx::billing
