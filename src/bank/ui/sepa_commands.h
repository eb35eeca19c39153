#pragma once
// The payment-traffic buttons of the annual-invoice window: the bank-data check, the mandate and
// payment-data lists, and the SEPA files of the billing year (create, copy, take back, list,
// information). The main window hands `run` to the invoice window, which knows no bank dialogs.

#include "bank/sepa_maintenance.h"
#include "widgets/button_row.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace plvx::bank::ui {

class SepaCommands {
public:
    SepaCommands(AppContext app, QWidget* parent) : app_(app), parent_(parent) {}

    // One button of the window by its group ("Zahlungsverkehr", "Zhl-Daten", "Lastschrift",
    // "Gutschrift") and caption. False for a button this does not serve.
    bool run(const QString& group, const QString& caption);
    // Whether `run` serves the button.
    static bool serves(const QString& group, const QString& caption);

    // For tests: how dialogs are run, how the run protocol is shown, where a copy goes.
    void setDialogRunner(plvx::ui::DialogRunner run) { runDialog_ = std::move(run); }
    void setProtocolViewer(std::function<void()> show) { showProtocol_ = std::move(show); }
    void setCopyTargetChooser(CopyTargetChooser choose) { chooseTarget_ = std::move(choose); }

private:
    void createFile(SepaKind kind);
    void showProtocol();
    int year() const;

    AppContext app_;
    QWidget* parent_;
    // Once the check or the mandate list ran, the payment-data lists take the marked persons only.
    bool invoicedMarked_ = false;
    plvx::ui::DialogRunner runDialog_;
    std::function<void()> showProtocol_;
    CopyTargetChooser chooseTarget_;
};

}  // namespace plvx::bank::ui
