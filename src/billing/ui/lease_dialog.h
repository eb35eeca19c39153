#pragma once
// "Stammdaten Gartenpacht": the four lease prices and the two area prices per square metre.

#include "widgets/changes_dialog.h"
#include "storage/app_context.h"

class QGroupBox;
class QLineEdit;

namespace plvx::billing {

class TFAbStammPacht : public ui::ChangesDialog {
    Q_OBJECT
public:
    TFAbStammPacht(AppContext& app, QWidget* parent = nullptr);

    QGroupBox* dataPanel() const { return panel_; }
    // "Pachtpreis1".."Pachtpreis4", "Wohnpreis", "Grundsteuerpreis".
    QLineEdit* priceEdit(const QString& field) const;

protected:
    bool saveChanges() override;
    void reload() override;

private:
    AppContext& app_;
    QGroupBox* panel_ = nullptr;
};

}  // namespace plvx::billing
