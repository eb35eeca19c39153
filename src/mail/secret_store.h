#pragma once
// The password of the association's mail account: in the desktop's keyring (Secret Service,
// through libsecret) where the session has one, else in a file of the association that only its
// owner may read (0600), outside the data folder so that no backup copies it. Never in the
// database, never in the log, never on the screen.

#include "common/association_paths.h"

#include <QString>
#include <optional>

namespace plvx::mail {

class MailSecrets {
public:
    // "smtp-kennwort" in the association's folder.
    static constexpr const char* kFileName = "smtp-kennwort";

    explicit MailSecrets(AssociationPaths paths) : paths_(std::move(paths)) {}

    // Keeps the password of `account` ("user@host:port"), replacing one kept before. Returns
    // where it went ("im Schlüsselbund" or the file), or nothing with `error` set.
    std::optional<QString> store(const QString& account, const QString& password, QString& error) const;
    // The password kept for `account`; nothing when none is kept. A file that others may read is
    // not used (`error` says so).
    std::optional<QString> load(const QString& account, QString& error) const;
    // Forgets every password kept for the association.
    void forget(const QString& account) const;

    QString filePath() const;

private:
    AssociationPaths paths_;
};

}  // namespace plvx::mail
