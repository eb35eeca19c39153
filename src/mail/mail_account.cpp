/*
 * Loads, checks and saves the one mail account row (MAILKONTO, Nr 1) and fills the {Name} fields
 * of its texts. loadMailAccount starts from the default texts and lets only non-empty stored
 * columns replace them. saveMailAccount stores a text equal to its default as empty, so an
 * unchanged text follows whatever default is current. Saving runs every check first, then rewrites
 * the row and renews, moves or forgets the password through MailSecrets in one transaction, and
 * calls commit only after both steps succeed. fieldPattern is shared by the unknown-field check
 * and fillMailTemplate, so both see the same fields.
 */
#include "mail/mail_account.h"

#include "common/interaction.h"
#include "mail/mail_address.h"
#include "mail/secret_store.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QRegularExpression>

namespace plvx::mail {

namespace {

// Matches a field such as "{Jahr}" and captures its name. Only letters count, umlauts and ß
// included, so "{Jahr 2}" or "{}" stays plain text that is neither checked nor filled.
const QRegularExpression& fieldPattern() {
    static const QRegularExpression p(QStringLiteral("\\{([A-Za-zÄÖÜäöüß]+)\\}"));
    return p;
}

// Accepts dot-separated labels of 1 to 63 letters, digits or hyphens, each starting and ending
// with a letter or digit, and at most 253 characters in all. An empty name, a trailing dot, an
// underscore or an appended port such as "host:587" fails.
bool isHostName(const QString& host) {
    static const QRegularExpression p(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    return host.size() <= 253 && p.match(host).hasMatch();
}

// Any control character counts, so a tab is refused just like CR or LF.
bool hasLineBreak(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

// The first field of the text the template does not know, if any.
std::optional<QString> unknownField(const QString& text) {
    const QStringList known = mailTemplateFields();
    // Fields are checked in the order they appear: "{Jahr} {Datum} {Ort}" gives "Datum".
    auto it = fieldPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!known.contains(name)) return name;
    }
    return std::nullopt;
}

}  // namespace

QString MailAccount::secretKey() const { return QStringLiteral("%1@%2:%3").arg(server.user, server.host).arg(server.port); }

QStringList mailTemplateFields() {
    // This order is also the order in which the refusal message in saveMailAccount lists the
    // possible fields.
    return {QStringLiteral("Anrede"), QStringLiteral("Vorname"), QStringLiteral("Name"),
            QStringLiteral("Jahr"),   QStringLiteral("Betrag"),  QStringLiteral("Offen"),
            QStringLiteral("Faellig"), QStringLiteral("Rechnungsnr"), QStringLiteral("Verein")};
}

QString defaultMailSubject() { return QStringLiteral("Ihre Jahresrechnung {Jahr}"); }

QString defaultMailText() {
    return QStringLiteral("{Anrede},\n\n"
                          "anbei erhalten Sie Ihre Jahresrechnung {Jahr} (Nr. {Rechnungsnr}) über {Betrag}.\n"
                          "Bitte zahlen Sie den Betrag bis zum {Faellig}, soweit er nicht von Ihrem Konto "
                          "eingezogen wird.\n\n"
                          "Mit freundlichen Grüßen\n"
                          "Der Vorstand\n"
                          "{Verein}\n");
}

QString defaultReminderSubject() { return QStringLiteral("Erinnerung: Ihre Jahresrechnung {Jahr}"); }

QString defaultReminderText() {
    return QStringLiteral("{Anrede},\n\n"
                          "nach unseren Unterlagen sind von Ihrer Jahresrechnung {Jahr} (Nr. {Rechnungsnr}) über "
                          "{Betrag} noch {Offen} offen. Bitte zahlen Sie den Betrag bis zum {Faellig}. Die Rechnung "
                          "liegt noch einmal bei.\n"
                          "Haben Sie inzwischen bezahlt, ist diese Nachricht erledigt.\n\n"
                          "Mit freundlichen Grüßen\n"
                          "Der Vorstand\n"
                          "{Verein}\n");
}

MailAccount loadMailAccount(storage::Database& db) {
    MailAccount a;
    // The defaults are set before the row is read, so they remain when there is no row or a text
    // column is empty.
    a.subject = defaultMailSubject();
    a.text = defaultMailText();
    a.reminderSubject = defaultReminderSubject();
    a.reminderText = defaultReminderText();
    // Only row Nr 1 is read; saveMailAccount writes no other row.
    const auto row = db.selectOne(QStringLiteral("SELECT * FROM MAILKONTO WHERE Nr = 1"));
    if (!row) return a;
    a.server.host = row->text(QStringLiteral("Server"));
    a.server.port = row->toInt(QStringLiteral("Port"));
    // An encryption word that securityFromWord does not recognise falls back to StartTls.
    a.server.security = securityFromWord(row->text(QStringLiteral("Verschluesselung"))).value_or(MailSecurity::StartTls);
    a.server.user = row->text(QStringLiteral("Benutzer"));
    a.from = row->text(QStringLiteral("Absender"));
    a.fromName = row->text(QStringLiteral("AbsenderName"));
    // An empty stored text means "use the current default", matching how saveMailAccount writes
    // unchanged texts.
    if (!row->text(QStringLiteral("Betreff")).isEmpty()) a.subject = row->text(QStringLiteral("Betreff"));
    if (!row->text(QStringLiteral("Text")).isEmpty()) a.text = row->text(QStringLiteral("Text"));
    if (!row->text(QStringLiteral("ErinnerungBetreff")).isEmpty())
        a.reminderSubject = row->text(QStringLiteral("ErinnerungBetreff"));
    if (!row->text(QStringLiteral("ErinnerungText")).isEmpty()) a.reminderText = row->text(QStringLiteral("ErinnerungText"));
    return a;
}

bool saveMailAccount(AppContext& app, const MailAccount& account, const std::optional<QString>& password, QString* where) {
    // Shows the message through app.ui.error and returns false, so each check can refuse in one
    // statement.
    auto refuse = [&](const QString& text) {
        app.ui.error(text);
        return false;
    };
    const SmtpServer& s = account.server;
    if (!isHostName(s.host)) return refuse(QStringLiteral("Bitte den Namen des Mailservers angeben (z. B. smtp.example.org)."));
    if (s.port < 1 || s.port > 65535) return refuse(QStringLiteral("Der Port muss zwischen 1 und 65535 liegen."));
    if (!isMailAddress(account.from))
        return refuse(QStringLiteral("Die Absenderadresse \"%1\" ist keine gültige E-Mail-Adresse.").arg(headerSafe(account.from)));
    // The password is checked only when one was given; a missing optional means the stored one is
    // kept.
    if (hasLineBreak(s.user) || hasLineBreak(account.fromName) || hasLineBreak(account.subject) ||
        hasLineBreak(account.reminderSubject) || (password && hasLineBreak(*password)))
        return refuse(QStringLiteral("Benutzer, Absendername, Betreff und Kennwort dürfen keinen Zeilenumbruch enthalten."));
    // Only a non-empty password needs a user; an empty password without a user passes and simply
    // forgets.
    if (password && !password->isEmpty() && s.user.isEmpty())
        return refuse(QStringLiteral("Ein Kennwort gehört zu einem Benutzer: bitte den Benutzer angeben."));
    // All four texts are checked, subject first. For example, "{Datum}" in the reminder text is
    // refused with the list "{Anrede}, {Vorname}, …, {Verein}".
    for (const QString& text : {account.subject, account.text, account.reminderSubject, account.reminderText})
        if (const auto field = unknownField(text))
            return refuse(QStringLiteral("Das Feld {%1} gibt es im E-Mail-Text nicht; möglich sind {%2}.")
                              .arg(*field, mailTemplateFields().join(QStringLiteral("}, {"))));

    // Read before the row is replaced, so its secretKey still says where an existing password is
    // kept.
    const MailAccount before = loadMailAccount(app.db);
    const MailSecrets secrets(app.paths);
    QString kept;
    try {
        storage::Transaction tx(app.db);
        // Delete then insert, so the same steps work whether or not row 1 already exists.
        storage::deleteRows(app.db, QStringLiteral("MAILKONTO"), QStringLiteral("Nr = 1"), {});
        storage::insertRow(app.db, QStringLiteral("MAILKONTO"),
                           {{"Nr", 1},
                            {"Server", s.host},
                            {"Port", s.port},
                            {"Verschluesselung", securityWord(s.security)},
                            {"Benutzer", s.user},
                            {"Absender", account.from},
                            {"AbsenderName", headerSafe(account.fromName)},
                            {"Betreff", account.subject == defaultMailSubject() ? QString() : headerSafe(account.subject)},
                            {"Text", account.text == defaultMailText() ? QString() : account.text},
                            {"ErinnerungBetreff", account.reminderSubject == defaultReminderSubject()
                                                      ? QString()
                                                      : headerSafe(account.reminderSubject)},
                            {"ErinnerungText", account.reminderText == defaultReminderText() ? QString() : account.reminderText}});
        // The password follows the account: kept anew, moved to a changed account, or forgotten.
        QString problem;
        std::optional<QString> keep = password;
        // With no password given, a configured account whose user, host or port changed gets its
        // old password read under the old key, so it can be stored under the new one. For example,
        // changing port 587 to 465 moves it from "kasse@host:587" to "kasse@host:465". If nothing
        // is found, keep stays empty and nothing is stored.
        if (!keep && before.configured() && before.secretKey() != account.secretKey() && !s.user.isEmpty())
            keep = secrets.load(before.secretKey(), problem);
        if (keep && !keep->isEmpty()) {
            const auto place = secrets.store(account.secretKey(), *keep, problem);
            // A failed store refuses before commit is reached.
            if (!place) return refuse(problem);
            kept = *place;
        } else if ((keep && keep->isEmpty()) || s.user.isEmpty()) {
            secrets.forget(before.secretKey());
        }
        tx.commit();
    } catch (const storage::StorageError& e) {
        // All messages of the storage error are joined with spaces.
        return refuse(QStringLiteral("Das Mailkonto kann nicht gespeichert werden: ") + e.messages().join(u' '));
    }
    // Written only on success; stays empty when this save stored no password.
    if (where) *where = kept;
    return true;
}

AccountPassword accountPassword(const AssociationPaths& paths, const MailAccount& account) {
    // An account without a user logs in without a password, so both fields stay empty.
    if (account.server.user.isEmpty()) return {};
    QString problem;
    const auto password = MailSecrets(paths).load(account.secretKey(), problem);
    if (password) return {*password, {}};
    // A problem reported by MailSecrets, such as a password file others may read, is passed on as
    // it is. Otherwise a missing password gets the hint on how to enter one.
    return {{}, problem.isEmpty() ? QStringLiteral("Für den Benutzer %1 ist kein Kennwort hinterlegt: bitte mit "
                                                   "\"plvx-cli mail setup … --password-file DATEI\" oder in den "
                                                   "Vereinsdaten (E-Mail-Versand) eingeben.")
                                        .arg(account.server.user)
                                  : problem};
}

// Copies the text between matches and replaces each field whose name is in values; any other field
// keeps its braces. "Hallo {Vorname}, {Gruss}" with Vorname "Eva" gives "Hallo Eva, {Gruss}".
// Inserted values are not scanned again for fields.
QString fillMailTemplate(const QString& text, const QMap<QString, QString>& values) {
    QString out;
    qsizetype at = 0;
    auto it = fieldPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        out += values.contains(name) ? values.value(name) : m.captured(0);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

}  // namespace plvx::mail
