#pragma once
// "Jahresrechnung Erstellung" (`TFAbJahresErstellung`): the hub of the billing year. The persons
// with their invoice of the year, and the buttons to the master data, the assignments, community
// work and (as they come) the invoice run, payments and printing.

#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDialog>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

class TFAbJahresErstellung : public QDialog {
    Q_OBJECT
public:
    TFAbJahresErstellung(AppContext& app, QWidget* parent = nullptr);

    QTableView* personView() const { return view_; }
    QLineEdit* searchEdit() const { return search_; }
    QLabel* yearLabel() const { return year_; }
    // The invoice shown: "Bezeichnung", "Rechnungsdatum", "Rechnungsbetrag", "Status".
    QLabel* invoiceField(const QString& name) const;
    QGroupBox* group(const QString& caption) const;
    QPushButton* button(const QString& group, const QString& caption) const;
    int currentPerson() const;
    void selectPerson(int pnr);
    // The dialogs the buttons open are shown through this.
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }
    // Shows the run protocol after a run with errors (the preview window by default).
    void setProtocolViewer(std::function<void()> show) { showProtocol_ = std::move(show); }
    // The report previews ("Anzeigen": the invoice items of the year).
    std::function<void(const reports::ReportRequest&)> showPreview;
    // "Mitglieder" opens the member dialog, which belongs to another area: the main window hands
    // over how to make it, and the button is live from then on.
    using DialogFactory = std::function<std::unique_ptr<QDialog>(AppContext& app, QWidget* parent)>;
    void setMemberDialog(DialogFactory make);
    // The payment-traffic buttons (bank data, payment data, the SEPA files of the groups
    // "Lastschrift" and "Gutschrift") belong to the bank area: the main window hands over one
    // command for them, called with the group and the caption; `serves` tells which it runs.
    using BankCommand = std::function<void(const QString& group, const QString& caption)>;
    void setBankCommands(BankCommand run, const std::function<bool(const QString&, const QString&)>& serves);
    // "Rg Abschliessen" closes the billing year, a yearly process above this area: the main
    // window hands over the command, and the button is live from then on.
    using ClosingCommand = std::function<void(AppContext& app, QWidget* parent, const ui::DialogRunner& run)>;
    void setClosingCommand(ClosingCommand close);

private:
    template <typename Dialog>
    void open();
    void runAndRefresh(QDialog& dialog);
    void showInvoice();
    void refreshAll();
    void createInvoices();
    void takeBackInvoices();
    void showItems();
    void closeYear();
    QGroupBox* addGroup(const QString& caption, const QStringList& buttons);

    AppContext& app_;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* year_ = nullptr;
    ui::DialogRunner run_;
    std::function<void()> showProtocol_;
    DialogFactory makeMemberDialog_;
    BankCommand bankCommand_;
    ClosingCommand closeCommand_;
};

}  // namespace plvx::billing
