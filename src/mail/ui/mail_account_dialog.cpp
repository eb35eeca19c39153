/*
 * Builds the mail account dialog from the stored MailAccount: a server group, one tab each for the
 * invoice and reminder messages, a legend of the template fields and a hint on where the password
 * lives. Each input gets an object name, so it can be found with findChild. OK runs confirm, which
 * reloads the stored account, overwrites only the fields this dialog edits, decides what happens
 * to the password and saves. The dialog closes only when that save succeeds.
 */
#include "mail/ui/mail_account_dialog.h"

#include "mail/mail_account.h"
#include "widgets/kit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace plvx::mail {

namespace {

// The edit is a child of `parent`, so Qt's parent ownership deletes it with the dialog.
QLineEdit* named(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

TFMailKonto::TFMailKonto(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFMailKonto"));
    setWindowTitle(QStringLiteral("E-Mail-Versand"));
    const MailAccount account = loadMailAccount(app.db);

    auto* serverBox = new QGroupBox(QStringLiteral("Mailkonto des Vereins"), this);
    auto* serverForm = new QFormLayout(serverBox);
    server_ = named(serverBox, "Server");
    server_->setText(account.server.host);
    server_->setPlaceholderText(QStringLiteral("smtp.example.org"));
    port_ = new QSpinBox(serverBox);
    port_->setObjectName(QStringLiteral("Port"));
    port_->setRange(1, 65535);
    // A stored port of 0 or less falls back to 587.
    port_->setValue(account.server.port > 0 ? account.server.port : 587);
    security_ = new QComboBox(serverBox);
    security_->setObjectName(QStringLiteral("Verschluesselung"));
    // The visible text and the stored word differ; the item data holds the word that
    // securityFromWord reads back.
    security_->addItem(QStringLiteral("STARTTLS"), securityWord(MailSecurity::StartTls));
    security_->addItem(QStringLiteral("SSL/TLS"), securityWord(MailSecurity::Tls));
    security_->addItem(QStringLiteral("keine"), securityWord(MailSecurity::None));
    // A stored word that matches no item gives index -1, which leaves nothing selected; confirm
    // then falls back to StartTls.
    security_->setCurrentIndex(security_->findData(securityWord(account.server.security)));
    user_ = named(serverBox, "Benutzer");
    user_->setText(account.server.user);
    password_ = named(serverBox, "Kennwort");
    password_->setEchoMode(QLineEdit::Password);
    // A password counts as kept only when a user is set and accountPassword reports no problem.
    // The field itself never receives the password; only the placeholder says one is kept.
    const bool kept = !account.server.user.isEmpty() && accountPassword(app.paths, account).problem.isEmpty();
    password_->setPlaceholderText(kept ? QStringLiteral("hinterlegt – leer lassen, um es zu behalten") : QString());
    from_ = named(serverBox, "Absender");
    from_->setText(account.from);
    fromName_ = named(serverBox, "AbsenderName");
    fromName_->setText(account.fromName);
    fromName_->setPlaceholderText(QStringLiteral("Kurzname des Vereins"));
    serverForm->addRow(QStringLiteral("Mailserver"), server_);
    serverForm->addRow(QStringLiteral("Port"), port_);
    serverForm->addRow(QStringLiteral("Verschlüsselung"), security_);
    serverForm->addRow(QStringLiteral("Benutzer"), user_);
    serverForm->addRow(QStringLiteral("Kennwort"), password_);
    serverForm->addRow(QStringLiteral("Absenderadresse"), from_);
    serverForm->addRow(QStringLiteral("Absendername"), fromName_);

    // The two messages, one page each: the invoice's and the reminder's.
    auto* texts = new QTabWidget(this);
    texts->setObjectName(QStringLiteral("Texte"));
    // Builds one tab and writes the created edits into the member pointers passed by reference, so
    // the same lambda fills subject_/text_ and reminderSubject_/reminderText_.
    auto page = [&](const QString& caption, const char* subjectName, const QString& subject, const char* textName,
                    const QString& text, QLineEdit*& subjectEdit, QPlainTextEdit*& textEdit) {
        auto* w = new QWidget(texts);
        auto* form = new QFormLayout(w);
        subjectEdit = named(w, subjectName);
        subjectEdit->setText(subject);
        textEdit = new QPlainTextEdit(text, w);
        textEdit->setObjectName(QString::fromLatin1(textName));
        // Tab moves the focus instead of inserting a tab character into the message text.
        textEdit->setTabChangesFocus(true);
        form->addRow(QStringLiteral("Betreff"), subjectEdit);
        form->addRow(QStringLiteral("Text"), textEdit);
        texts->addTab(w, caption);
    };
    page(QStringLiteral("E-Mail zur Jahresrechnung"), "Betreff", account.subject, "Text", account.text, subject_, text_);
    page(QStringLiteral("Erinnerung an offene Rechnung"), "ErinnerungBetreff", account.reminderSubject, "ErinnerungText",
         account.reminderText, reminderSubject_, reminderText_);
    // For example, fields ["Anrede", "Offen"] give "Felder: {Anrede}, {Offen}." followed by the
    // explanation.
    auto* fields = new QLabel(QStringLiteral("Felder: {") + mailTemplateFields().join(QStringLiteral("}, {")) +
                                  QStringLiteral("}. {Anrede} ist die ganze Anrede („Sehr geehrte Frau Müller“), "
                                                 "{Offen} der noch offene Betrag."),
                              this);
    fields->setWordWrap(true);
    auto* hint = new QLabel(QStringLiteral("Das Kennwort liegt im Schlüsselbund des Benutzers oder, wo es keinen gibt, in "
                                           "einer nur für ihn lesbaren Datei des Vereins – nie in der Datenbank."),
                            this);
    hint->setWordWrap(true);

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    ok_ = buttons.ok;
    // OK is wired to confirm, not to accept, so a failed save keeps the dialog open with its
    // entries.
    connect(ok_, &QPushButton::clicked, this, &TFMailKonto::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serverBox);
    // Stretch 1 gives the text tabs all spare height.
    layout->addWidget(texts, 1);
    layout->addWidget(fields);
    layout->addWidget(hint);
    layout->addLayout(buttons.layout);
    server_->setFocus();
}

void TFMailKonto::confirm() {
    // Starts from the stored account, so any part of it that this dialog does not show keeps its
    // stored value.
    MailAccount account = loadMailAccount(app_.db);
    account.server.host = server_->text().trimmed();
    account.server.port = port_->value();
    // An unselected combo box yields empty data; securityFromWord then gives nothing and StartTls
    // is used.
    account.server.security = securityFromWord(security_->currentData().toString()).value_or(MailSecurity::StartTls);
    account.server.user = user_->text().trimmed();
    account.from = from_->text().trimmed();
    account.fromName = fromName_->text().trimmed();
    account.subject = subject_->text();
    account.text = text_->toPlainText();
    account.reminderSubject = reminderSubject_->text();
    account.reminderText = reminderText_->toPlainText();
    // An empty field keeps the kept password; without a user there is none.
    std::optional<QString> password;
    // Typed text replaces the password. An empty field with a user gives nothing, which keeps the
    // stored one. An empty field without a user gives an empty string, so no password remains.
    if (!password_->text().isEmpty()) password = password_->text();
    else if (account.server.user.isEmpty()) password = QString();
    // accept runs only when saveMailAccount reports success.
    if (saveMailAccount(app_, account, password)) accept();
}

}  // namespace plvx::mail
