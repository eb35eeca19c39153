#pragma once
// "Liste der Umlagenteilnehmer" / "Liste der Versicherungsteilnehmner": the levies or insurances
// of the billing year; "Vorschau" and "Drucken" print the participants of the current one, those
// of a graduated insurance step by step ("Liste: Staffelbeitrag auswählen" first).

#include "billing/ui/fee_dialogs.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "billing/yearly_items.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDialog>
#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

class ParticipantListDialog : public QDialog {
    Q_OBJECT
public:
    QTableView* itemView() const { return view_; }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* printButton() const { return print_; }
    // UNr / VNr of the current row, 0 when the year has none.
    int currentItem() const;
    void selectItem(int nr);
    // The step choice is shown through this.
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }

    // The ends of the two buttons; tests take the request instead.
    std::function<void(const reports::ReportRequest&)> showPreview;
    std::function<void(const reports::ReportRequest&)> sendToPrinter;
    // The file of the mail-merge control file ("Steuerdatei"); empty: cancelled.
    std::function<QString()> chooseControlFile;
    // "Steuerdatei": the participants of the current item into a mail-merge control file.
    void writeControlFile();

protected:
    ParticipantListDialog(AppContext& app, ItemKind kind, QWidget* parent);
    QHBoxLayout* buttons_ = nullptr;

private:
    // The participants marked and their report; nothing after the message.
    std::optional<reports::ReportRequest> participants();
    void run(bool preview);

    AppContext& app_;
    const ItemKind kind_;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* print_ = nullptr;
    ui::DialogRunner run_;
};

class TFListSonderUmlage : public ParticipantListDialog {
    Q_OBJECT
public:
    TFListSonderUmlage(AppContext& app, QWidget* parent = nullptr);
};

class TFListSonderVersicherung : public ParticipantListDialog {
    Q_OBJECT
public:
    TFListSonderVersicherung(AppContext& app, QWidget* parent = nullptr);
};

// The steps of the insurance, as in the assignment's step choice; OK takes the current one.
class TFListSonderVersicherungStaffelAus : public TFAbJahresVersicherungBeitragStaffel {
    Q_OBJECT
public:
    TFListSonderVersicherungStaffelAus(AppContext& app, int vnr, QWidget* parent = nullptr);
};

}  // namespace plvx::billing
