#pragma once
// Validation of SEPA payment files against the official schemas of the German banking industry
// (pain.008.003.02 direct debit, pain.001.003.03 credit transfer), which the program carries
// inside itself. Every file the program writes passes here before it reaches the disk.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace plvx::bank {

enum class SepaKind { DirectDebit, CreditTransfer };

// "008.003.02" or "001.003.03".
QString schemeVersion(SepaKind kind);

// One complaint of the validator: where it is, which element, whose transaction.
struct SchemaProblem {
    int line = 0;
    QString element;  // local name, empty for a document that is not well-formed
    QString payer;    // the name of the transaction's payer or payee, when the element lies in one
    QString message;  // the validator's own text
};

// "Zeile 12, Element MndtId (Mueller, Joerg): …"
QString problemText(const SchemaProblem& p);

// The kind a document declares by its namespace; nothing for any other document.
std::optional<SepaKind> declaredKind(const QByteArray& xml);

// Empty when the document is well-formed and valid against the schema of `kind`.
std::vector<SchemaProblem> validateSepa(const QByteArray& xml, SepaKind kind);

// Loads the schema of `kind` on the calling thread, so that a check run afterwards on another
// thread (while this one goes on writing) finds it ready and the XML library set up.
void prepareSepaCheck(SepaKind kind);

}  // namespace plvx::bank
