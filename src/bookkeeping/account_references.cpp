/*
 * Answers, one EXISTS probe per table, whether bookings, unposted voucher lines, account sheets,
 * invoice items, tax keys or payment steering still name an account, and fills one flag each for
 * AccountReferences::any().
 */
#include "bookkeeping/account_references.h"

#include "bookkeeping/accounts.h"
#include "storage/program_status.h"

namespace plvx::bookkeeping {

AccountReferences referencesOf(storage::Database& db, const Account& a) {
    // Wrapping each probe in SELECT EXISTS yields 1 or 0, so the database can stop at the first
    // matching row instead of counting.
    auto exists = [&](const QString& sql, const QVariantList& params) {
        return db.scalar(QStringLiteral("SELECT EXISTS(") + sql + u')', params).toInt() != 0;
    };
    AccountReferences r;
    r.asKonto = exists(QStringLiteral("SELECT 1 FROM BUCHUNG WHERE Konto = ?"), {a.IKNr});
    r.asGegenkonto = exists(QStringLiteral("SELECT 1 FROM BUCHUNG WHERE Gegenkonto = ?"), {a.IKNr});
    r.asSteuerkonto = exists(QStringLiteral("SELECT 1 FROM BUCHUNG WHERE Steuerkonto = ?"), {a.IKNr});
    // Only lines whose Gebucht is NULL or 0 count here.
    r.inVoucherLines = exists(
        QStringLiteral("SELECT 1 FROM VORBUCHUNG WHERE (Konto = ? OR Gegenkonto = ?) AND (Gebucht IS NULL OR Gebucht = 0)"),
        {a.IKNr, a.IKNr});
    r.inAccountSheets = exists(QStringLiteral("SELECT 1 FROM KONTENBLATT WHERE KontoNr = ?"), {a.IKNr});
    r.inInvoiceItems = exists(
        QStringLiteral("SELECT 1 FROM RECHNUNGSPOSTEN WHERE Einnahmenkontonr = ? OR Ausgabenkontonr = ?"),
        {a.IKNr, a.IKNr});
    r.inTaxKeys = exists(QStringLiteral("SELECT 1 FROM STEUERSCHLUESSEL WHERE KontonrIntern = ?"), {a.IKNr});
    // Payment steering names a number; payments resolve it in the year they are booked in,
    // which is never a closed year.
    const auto status = storage::readProgramStatus(db);
    // The probe runs when no program status can be read or the account's year is not below
    // Jahresabschluss. It matches KNr, not IKNr, unlike every other probe here.
    if (!status || a.Jahr >= status->Jahresabschluss)
        r.inPaymentSteering = exists(QStringLiteral("SELECT 1 FROM ZAHLUNGSSTEUERUNG WHERE KontoNr = ?"), {a.KNr});
    return r;
}

}  // namespace plvx::bookkeeping
