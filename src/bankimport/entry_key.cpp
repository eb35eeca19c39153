/*
 * Joins the key fields with '|' and returns the lowercase hex SHA-256 of their UTF-8 bytes. The
 * remittance is first upper-cased and cut down to letters and digits, so case, spaces and line
 * breaks never change the key.
 */
#include "bankimport/entry_key.h"

#include <QCryptographicHash>

namespace plvx::bankimport {

QString entryKey(const QString& accountIban, const StatementEntry& e) {
    QString remittance;
    for (QChar c : e.remittance.toUpper())
        if (c.isLetterOrNumber()) remittance += c;
    const QString all = QStringList{accountIban, e.bookingDate.toString(Qt::ISODate), QString::number(e.amount.units()),
                                    e.iban, e.endToEndId, remittance}
                            .join(u'|');
    return QString::fromLatin1(QCryptographicHash::hash(all.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace plvx::bankimport
