#pragma once
// The invoice date of the settlements a window creates: "OK" takes the date entered (a date of
// the calendar year or the year before), "Exit" keeps the date as it was.

#include "consumption/meter_kind.h"
#include "storage/app_context.h"

#include <QDialog>

class QPushButton;

namespace plvx::ui {
class DateEdit;
}

namespace plvx::consumption {

class TFAbWasserAbDatum : public QDialog {
    Q_OBJECT
public:
    TFAbWasserAbDatum(AppContext& app, MeterKind kind, const QString& current, QWidget* parent = nullptr);

    // The invoice date after the dialog: the one entered with "OK", else the one it opened with.
    const QString& invoiceDate() const { return date_; }
    plvx::ui::DateEdit* dateEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }

private:
    AppContext& app_;
    QString date_;
    plvx::ui::DateEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
};

using TFAbStromAbDatum = TFAbWasserAbDatum;

}  // namespace plvx::consumption
