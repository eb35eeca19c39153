#pragma once
// The four pages of the member dialog, one widget a tab: they lay out the fields and buttons
// and hand them to the dialog, which binds the fields and does what the buttons ask.
// The field widgets carry the PERSON/mandate field names as object names (the dialog's binder
// finds them by these names).

#include "storage/database.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::masterdata {

// "Adresse": salutation, name, address, telephones, birth date, profession.
class MemberAddressPage : public QWidget {
public:
    explicit MemberAddressPage(QWidget* parent);
};

// "Status": contribution status, joining and leaving, and what only members have (entry date,
// award, functions, remarks, garden).
class MemberStatusPage : public QWidget {
public:
    MemberStatusPage(storage::Database& db, QWidget* parent);

    QComboBox* status = nullptr;
    QPushButton* join = nullptr;
    QPushButton* leave = nullptr;
    QWidget* memberOnly = nullptr;
    QComboBox* award = nullptr;
    QPushButton* awardRemove = nullptr;
    ui::QueryModel* functions = nullptr;
    QTableView* functionView = nullptr;
    QPushButton* functionAssign = nullptr;
    QPushButton* functionRemove = nullptr;
    QLabel* gardenTitle = nullptr;
    QLabel* gardenColony = nullptr;
    QLabel* gardenSteward = nullptr;
    QPushButton* gardenChange = nullptr;
    QPushButton* gardenDelete = nullptr;
    ui::QueryModel* freeGardens = nullptr;
    QTableView* gardenView = nullptr;

    // The free-garden choice shows or goes. While it shows, it takes the room of the special
    // functions and the remarks, so that a good part of the free gardens is in sight at once.
    void showGardenChoice(bool on);

private:
    QList<QWidget*> besideGardenChoice_;
};

// "Bank": payment type, account, and the mandate of the billing year.
class MemberBankPage : public QWidget {
public:
    explicit MemberBankPage(QWidget* parent);

    QComboBox* payment = nullptr;
    QWidget* accountFields = nullptr;
    QWidget* mandateFields = nullptr;
    QLabel* mandateYear = nullptr;
    QPushButton* mandateEdit = nullptr;
};

// "Partner / Kinder": the partner and the children.
class MemberRelationsPage : public QWidget {
public:
    MemberRelationsPage(storage::Database& db, QWidget* parent);

    QLabel* partnerName = nullptr;
    QPushButton* partnerAssign = nullptr;
    QPushButton* partnerDissolve = nullptr;
    QPushButton* partnerData = nullptr;
    ui::QueryModel* children = nullptr;
    QTableView* childView = nullptr;
    QPushButton* childAssign = nullptr;
    QPushButton* childRemove = nullptr;
    QPushButton* childEdit = nullptr;
};

}  // namespace plvx::masterdata
