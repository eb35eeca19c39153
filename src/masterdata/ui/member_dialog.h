#pragma once
// "Stammdaten Mitglieder ": every person of the association in one window — address, membership,
// contribution status, garden, payment and mandate, partner, children, functions and awards.
// Everything the dialog writes between two confirmations lies in one transaction it owns:
// "OK" commits it, "Abbrechen" rolls all of it back.

#include "storage/report_request.h"
#include "storage/app_context.h"
#include "storage/record_stamp.h"
#include "storage/transaction.h"
#include "widgets/button_row.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace plvx::ui {
class EditState;
class FieldBinder;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::masterdata {

class MemberBankPage;
class MemberRelationsPage;
class MemberStatusPage;

class TFStammMitgliedPflegen : public QDialog {
    Q_OBJECT
public:
    TFStammMitgliedPflegen(AppContext& app, QWidget* parent = nullptr);

    int currentPerson() const { return pnr_; }
    // How the mandate dialog is shown: exec() unless a test fills it.
    void setMandateRunner(ui::DialogRunner run) { runMandate_ = std::move(run); }
    bool displayMode() const { return displayMode_; }
    // Moves the list to the person (switching to "Alle Personen" when the filter hides it).
    void selectPerson(int pnr);

    // Where "Stammblatt" sends the master sheet: the preview. Tests take the request instead.
    std::function<void(const reports::ReportRequest&)> showPreview;

private:
    // The pages (member_pages.h) with their parts taken over and their buttons connected.
    QWidget* buildStatusPage();
    QWidget* buildBankPage();
    QWidget* buildRelationsPage();
    void bindFields();

    void showPage(int index);
    void applySelection(int index);
    void refreshList();
    // After saving: the list shows `pnr` selected, changing to "Alle Personen" when the chosen
    // set no longer holds them, and saying so.
    void keepInView(int pnr);
    void showPerson(int pnr);
    void showMemberParts();
    void showPaymentFields();
    void showRelations();

    bool confirmEdit();  // "OK"
    void cancelEdit();   // "Abbrechen"
    void createPerson();
    void deletePerson();
    // After a link was made: a confirming step commits everything, any other keeps editing; a
    // refused step while browsing leaves nothing open.
    void afterStep(bool ok, bool confirm);

    void printMasterSheet();
    // The keyboard flow of the entry: Tab out of "Beruf" stores the person and goes on to the
    // status page; Tab out of the last remark asks for the next person (members without a garden
    // are offered the free gardens first).
    void fieldLeft(const QString& field, Qt::FocusReason reason);
    void afterRemarks();
    void askForNextPerson();

    void joinAssociation();
    void leaveAssociation();
    void toggleGardenChoice();
    bool chooseGarden();
    void removeGarden();
    void choosePartner();
    void dissolvePartner();
    void showPartner();
    void chooseChild();
    void removeChild();
    void editChild();
    void chooseFunction();
    void removeFunction();
    void chooseAward(int index);
    void removeAward();
    void editMandate();

    AppContext& app_;
    storage::DialogTransaction tx_;
    int year_ = 0;  // billing year
    bool displayMode_ = false;
    int pnr_ = 0;
    QString nameOnArrival_;
    int currentPage_ = 0;
    int appliedSelection_ = 0;  // the filter in force, the entry the box shows
    bool revertingPage_ = false;

    ui::FieldBinder* binder_ = nullptr;
    ui::EditState* state_ = nullptr;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QComboBox* selection_ = nullptr;
    QLabel* hint_ = nullptr;
    ui::DialogRunner runMandate_;
    QLabel* count_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QPushButton* stammblatt_ = nullptr;

    MemberStatusPage* statusPage_ = nullptr;
    MemberBankPage* bankPage_ = nullptr;
    MemberRelationsPage* relationsPage_ = nullptr;
};

}  // namespace plvx::masterdata
