/*
 * Builds the form for reaching an association on a PostgreSQL server and connects it on
 * "Verbinden". While the name is typed, showWhereItLives reports whether the association under
 * startDir already points to a server, has its own database file, or does not exist yet. accept
 * checks the name and asks before replacing the use of a local file. It then builds a
 * ServerAddress from the fields and lets storage connect. On success it keeps a typed password in
 * PostgreSQL's password file and records the paths in connected_ before closing as accepted.
 */
#include "app/ui/server_dialog.h"

#include "common/interaction.h"
#include "storage/association_database.h"
#include "storage/server_password.h"
#include "widgets/button_row.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace plvx::app {

TFServer::TFServer(const QString& startDir, const QString& current, Interaction& ui, QWidget* parent)
    : QDialog(parent), startDir_(startDir), ui_(ui) {
    setObjectName(QStringLiteral("TFServer"));
    setWindowTitle(QStringLiteral("Verein auf dem Datenbankserver"));

    where_ = new QLabel(this);
    where_->setWordWrap(true);
    association_ = new QLineEdit(current, this);
    association_->setObjectName(QStringLiteral("edVerein"));
    host_ = new QLineEdit(this);
    host_->setObjectName(QStringLiteral("edServer"));
    host_->setPlaceholderText(QStringLiteral("z. B. db.gartenfreunde.de"));
    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("edPort"));
    // The range is that of TCP ports; 5432 is PostgreSQL's default port.
    port_->setRange(1, 65535);
    port_->setValue(5432);
    database_ = new QLineEdit(this);
    database_->setObjectName(QStringLiteral("edDatenbank"));
    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("edBenutzer"));
    // "public" is PostgreSQL's default schema; accept also falls back to it when the field is left
    // blank.
    schema_ = new QLineEdit(QStringLiteral("public"), this);
    schema_->setObjectName(QStringLiteral("edSchema"));
    ssl_ = new QComboBox(this);
    ssl_->setObjectName(QStringLiteral("cbSSL"));
    // Each item carries a libpq sslmode value, which accept copies unchanged into the address;
    // only the German caption is shown.
    ssl_->addItem(QStringLiteral("wenn möglich verschlüsselt"), QStringLiteral("prefer"));
    ssl_->addItem(QStringLiteral("nur verschlüsselt"), QStringLiteral("require"));
    ssl_->addItem(QStringLiteral("verschlüsselt, Server geprüft"), QStringLiteral("verify-full"));
    ssl_->addItem(QStringLiteral("unverschlüsselt"), QStringLiteral("disable"));
    service_ = new QLineEdit(this);
    service_->setObjectName(QStringLiteral("edDienst"));
    // A service names an entry of PostgreSQL's connection service file, which is meant to stand in
    // for host, port, database and user.
    service_->setPlaceholderText(QStringLiteral("statt der Angaben oben: Name aus pg_service.conf"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("edKennwort"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("leer: steht schon in der Kennwortdatei"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Verein:"), association_);
    form->addRow(QStringLiteral("&Server:"), host_);
    form->addRow(QStringLiteral("&Port:"), port_);
    form->addRow(QStringLiteral("&Datenbank:"), database_);
    form->addRow(QStringLiteral("&Benutzer:"), user_);
    form->addRow(QStringLiteral("S&chema:"), schema_);
    form->addRow(QStringLiteral("Verbindung:"), ssl_);
    form->addRow(QStringLiteral("D&ienst:"), service_);
    form->addRow(QStringLiteral("&Kennwort:"), password_);
    auto* hint = new QLabel(QStringLiteral("Ein Kennwort wird nur in der Kennwortdatei von PostgreSQL (%1) abgelegt, die "
                                           "nur Sie lesen können, nie in den Dateien des Vereins.")
                                .arg(QDir::toNativeSeparators(storage::serverPasswordFile())),
                            this);
    hint->setWordWrap(true);

    const ui::ButtonRow buttons = ui::addButtonRow(this, QStringLiteral("&Verbinden"));
    connect_ = buttons.ok;
    connect(connect_, &QPushButton::clicked, this, &TFServer::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where_);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(buttons.layout);
    // The description is redone on every change of the name; the direct call fills it for the
    // preset name.
    connect(association_, &QLineEdit::textChanged, this, &TFServer::showWhereItLives);
    showWhereItLives();
    host_->setFocus();
}

void TFServer::showWhereItLives() {
    const AssociationPaths paths{startDir_, association_->text().trimmed()};
    // An empty name and a name that associationNameProblem objects to both get the same request
    // for a proper name.
    if (paths.name.isEmpty() || associationNameProblem(paths.name)) {
        where_->setText(QStringLiteral("Bitte den Namen des Vereins angeben, wie ihn alle Vorstandsmitglieder nennen."));
    } else if (const auto a = storage::readServerAddress(paths.associationDir())) {
        where_->setText(QStringLiteral("Der Verein „%1“ liegt auf dem Datenbankserver: %2, Schema %3.")
                            .arg(paths.name, a->describe(), a->schema));
    } else if (QFile::exists(paths.databaseFile())) {
        where_->setText(QStringLiteral("Der Verein „%1“ liegt in seiner Datei auf diesem Rechner. Auf den Server bringt "
                                       "ihn: plvx-cli --verein \"%1\" server move …")
                            .arg(paths.name));
    } else {
        where_->setText(QStringLiteral("Den Verein „%1“ gibt es auf diesem Rechner noch nicht: er wird mit dem Verein "
                                       "auf dem Server verbunden.")
                            .arg(paths.name));
    }
}

void TFServer::accept() {
    const QString name = association_->text().trimmed();
    if (const auto problem = associationNameProblem(name)) {
        ui_.error(*problem);
        association_->setFocus();
        return;
    }
    const AssociationPaths paths{startDir_, name};
    // Asks only when a local database file exists and no server address is stored yet; "No" leaves
    // the dialog open and writes nothing. An association already on a server is reconnected
    // without asking.
    if (QFile::exists(paths.databaseFile()) && !storage::readServerAddress(paths.associationDir()) &&
        !ui_.confirmYesNo(QStringLiteral("Der Verein „%1“ hat auf diesem Rechner eine eigene Datei. Soll stattdessen der "
                                         "Verein auf dem Server benutzt werden? Die Datei bleibt, wie sie ist.")
                              .arg(name)))
        return;
    storage::ServerAddress a;
    a.host = host_->text().trimmed();
    a.port = port_->value();
    a.database = database_->text().trimmed();
    a.user = user_->text().trimmed();
    a.schema = schema_->text().trimmed().isEmpty() ? QStringLiteral("public") : schema_->text().trimmed();
    a.sslmode = ssl_->currentData().toString();
    a.service = service_->text().trimmed();
    if (!a.complete()) {
        ui_.error(QStringLiteral("Bitte Datenbank und Benutzer angeben (oder einen Dienst)."));
        (a.database.isEmpty() ? database_ : user_)->setFocus();
        return;
    }
    // A returned list means the connection was refused; its messages are shown one per line and
    // the dialog stays open. The password is passed as typed, even when empty.
    if (const auto refused = storage::connectAssociation(paths, a, password_->text())) {
        ui_.error(refused->join(u'\n'));
        return;
    }
    // The password is kept only after the connection succeeded, so a refused password is never
    // stored. Failing to store it is only a warning and does not undo the connection.
    if (!password_->text().isEmpty()) {
        if (const auto problem = storage::rememberServerPassword(a, password_->text()))
            ui_.warning(*problem + QStringLiteral(" Das Kennwort muss dann von Hand dort eingetragen werden."));
    }
    // connected_ is set only on this path, so connected() holds the association only after the
    // dialog was accepted.
    connected_ = paths;
    QDialog::accept();
}

}  // namespace plvx::app
