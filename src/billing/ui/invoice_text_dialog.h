#pragma once
// "Stammdaten Rechnungstexte": the community-work texts and the text blocks of the invoice of the
// billing year; the three payment texts with their dates, an empty one showing the shipped
// wording that the letter prints in its place.

#include "widgets/changes_dialog.h"
#include "storage/app_context.h"

class QLineEdit;
class QTabWidget;
class QWidget;

namespace plvx::ui {
class DateEdit;
class FieldBinder;
}

namespace plvx::billing {

class TFAbStammRechnungstext : public ui::ChangesDialog {
    Q_OBJECT
public:
    TFAbStammRechnungstext(AppContext& app, QWidget* parent = nullptr);

    QWidget* dataPanel() const { return panel_; }
    QTabWidget* blockTabs() const { return tabs_; }
    // Line 1..10 of the block with the code a, u, l, b or z.
    QLineEdit* line(const QString& kennzeichen, int number) const;
    // The date of the payment text u, l or b; nothing for the others.
    ui::DateEdit* date(const QString& kennzeichen) const;
    QLineEdit* workText() const;
    QLineEdit* workShortText() const;

protected:
    bool saveChanges() override;
    void reload() override;

private:
    AppContext& app_;
    QStringList codes_;
    QWidget* panel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ui::FieldBinder* binder_ = nullptr;
};

}  // namespace plvx::billing
