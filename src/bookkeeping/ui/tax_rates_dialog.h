/*
 * Declares the dialog for the two VAT rates; the accessors expose its two edits and its OK button,
 * and accept is overridden so that closing with OK saves the rates first.
 */
#pragma once
// "Buchhaltung: Steuersätze": the two VAT rates.

#include "storage/app_context.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace plvx::bookkeeping {

class TFSteuersaetze : public QDialog {
    Q_OBJECT
public:
    TFSteuersaetze(AppContext& app, QWidget* parent = nullptr);

    QLineEdit* rate1() const { return rate1_; }
    QLineEdit* rate2() const { return rate2_; }
    QPushButton* okButton() const { return ok_; }

    void accept() override;

private:
    AppContext& app_;
    QLineEdit* rate1_;
    QLineEdit* rate2_;
    QPushButton* ok_;
};

}  // namespace plvx::bookkeeping
