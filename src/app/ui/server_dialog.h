#pragma once
// "Verein auf dem Datenbankserver": work from this computer on an association that another board
// member keeps on a PostgreSQL server. The association's name and where the server is; a
// password typed here is tried first and then kept in the user's password file of PostgreSQL
// (never in the program's files). "Verbinden" checks that the schema holds a complete association
// before anything is written; the program then starts anew on it.

#include "common/association_paths.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace plvx {
class Interaction;
}

namespace plvx::app {

class TFServer : public QDialog {
    Q_OBJECT
public:
    // `startDir` holds the associations; `current` is preset as the association's name.
    TFServer(const QString& startDir, const QString& current, Interaction& ui, QWidget* parent = nullptr);

    // The association now kept on the server, after "Verbinden" succeeded.
    const AssociationPaths& connected() const { return connected_; }

    QLineEdit* associationEdit() const { return association_; }
    QLineEdit* hostEdit() const { return host_; }
    QSpinBox* portEdit() const { return port_; }
    QLineEdit* databaseEdit() const { return database_; }
    QLineEdit* userEdit() const { return user_; }
    QLineEdit* schemaEdit() const { return schema_; }
    QLineEdit* passwordEdit() const { return password_; }
    QPushButton* connectButton() const { return connect_; }

    void accept() override;

private:
    void showWhereItLives();

    QString startDir_;
    Interaction& ui_;
    AssociationPaths connected_;
    QLabel* where_ = nullptr;
    QLineEdit* association_ = nullptr;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* schema_ = nullptr;
    QComboBox* ssl_ = nullptr;
    QLineEdit* service_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* connect_ = nullptr;
};

}  // namespace plvx::app
