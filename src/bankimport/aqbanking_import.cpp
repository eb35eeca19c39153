/*
 * Reads bank statements through AqBanking. importWithAqBanking feeds the text and a profile to a
 * named importer and copies each account's transactions into AqTransaction values. entryOf turns
 * one of them into a StatementEntry with field-length limits. The library is started once per
 * process by the Library singleton, and its mutex lets only one import run at a time. An amount
 * that is not euro or cannot be converted ends the import with an error naming its position.
 */
#include "bankimport/aqbanking_import.h"

#include "bankimport/statement_amounts.h"

#include <aqbanking/banking.h>
#include <aqbanking/banking_imex.h>
#include <gwenhywfar/db.h>
#include <gwenhywfar/gui.h>
#include <gwenhywfar/gwenhywfar.h>
#include <gwenhywfar/logger.h>

#include <QTemporaryDir>
#include <mutex>

namespace plvx::bankimport {

namespace {

// The library's log goes to stderr, where the command line's messages are: it is kept quiet.
void quieten() {
    // Sets the level for each named log domain, then for the default logger.
    for (const char* domain : {"default", "gwenhywfar", "aqbanking"}) GWEN_Logger_SetLevel(domain, GWEN_LoggerLevel_Emergency);
    GWEN_Logger_SetLevel(nullptr, GWEN_LoggerLevel_Emergency);
}

// A null pointer gives an empty string. Inner runs of whitespace collapse to one space, and the
// ends are trimmed.
QString str(const char* s) { return s ? QString::fromUtf8(s).simplified() : QString(); }

// A missing date gives an invalid QDate, which entryOf checks.
QDate dateOf(const GWEN_DATE* d) {
    return d ? QDate(GWEN_Date_GetYear(d), GWEN_Date_GetMonth(d), GWEN_Date_GetDay(d)) : QDate();
}

// A missing or empty currency counts as euro; any other currency fails. The value is written as a
// fraction string and converted by rationalAmount. A failed write into the 64-byte buffer, or a
// failed conversion, returns false and leaves out unchanged.
bool valueOf(const AB_VALUE* v, Money& out) {
    if (!v) return false;
    const char* currency = AB_Value_GetCurrency(v);
    if (currency && *currency && qstrcmp(currency, "EUR") != 0) return false;
    char buffer[64];
    if (AB_Value_GetNumDenomString(v, buffer, sizeof buffer) != 0) return false;
    const auto m = rationalAmount(QString::fromLatin1(buffer));
    if (!m) return false;
    out = *m;
    return true;
}

// The library, started once for the program's run: it keeps global state (its log, its user
// interface), and a second start after an end brings its log back to the console. Its settings
// live in a temporary folder removed when the program ends.
class Library {
public:
    // A function-local static: built on first use, with thread-safe initialisation, and destroyed
    // at program exit.
    static Library& instance() {
        static Library library;
        return library;
    }
    // Null when the temporary folder, creation or initialisation failed; importWithAqBanking
    // reports that as an error.
    AB_BANKING* banking() const { return initialised_ ? ab_ : nullptr; }
    std::mutex& lock() { return lock_; }

private:
    Library() {
        GWEN_Init();
        quieten();
        // The importers report progress to a user interface; this one shows nothing and asks nothing.
        GWEN_Gui_SetGui(GWEN_Gui_new());
        // Without a temporary folder, ab_ stays null and banking() returns null.
        if (!folder_.isValid()) return;
        ab_ = AB_Banking_new("plvx", QFile::encodeName(folder_.path()).constData(), 0);
        quieten();
        initialised_ = ab_ && AB_Banking_Init(ab_) == 0;
    }
    // Fini runs only after a successful Init, but the object is freed whenever it was created.
    ~Library() {
        if (initialised_) AB_Banking_Fini(ab_);
        if (ab_) AB_Banking_free(ab_);
    }
    QTemporaryDir folder_;
    AB_BANKING* ab_ = nullptr;
    bool initialised_ = false;
    std::mutex lock_;
};

}  // namespace

// The booking date falls back to the value date; if neither is valid, no entry is made. Names are
// cut to 70 characters, booking text to 100 and references to 35. "NOTPROVIDED" in any letter case
// becomes empty. Transaction code 0 becomes an empty string.
std::optional<StatementEntry> entryOf(const AqTransaction& t) {
    auto reference = [](const QString& r) {
        return r.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) == 0 ? QString() : r.left(35);
    };
    StatementEntry e;
    e.bookingDate = t.date.isValid() ? t.date : t.valutaDate;
    e.valueDate = t.valutaDate;
    if (!e.bookingDate.isValid()) return std::nullopt;
    e.amount = t.value;
    e.name = t.remoteName.left(70);
    e.iban = t.remoteIban;
    e.bic = t.remoteBic;
    e.remittance = t.purpose;
    e.bookingText = t.transactionText.left(100);
    e.transactionCode = t.transactionCode ? QString::number(t.transactionCode) : QString();
    e.endToEndId = reference(t.endToEnd);
    e.mandateId = t.mandateId.left(35);
    e.creditorId = t.creditorId.left(35);
    e.bankReference = t.bankReference.left(35);
    e.paymentInfoId = reference(t.customerReference);
    return e;
}

AqImport importWithAqBanking(const char* importer, const QByteArray& profile, const QString& text) {
    // Characters that Latin-1 cannot hold become '?'.
    const QByteArray bytes = text.toLatin1();
    AqImport out;
    Library& library = Library::instance();
    // The lock is held for the whole import, including the conversion of results.
    const std::lock_guard<std::mutex> one(library.lock());
    if (!library.banking()) {
        out.error = QStringLiteral("Die Bibliothek für Kontoauszüge (AqBanking) lässt sich nicht starten.");
        return out;
    }
    GWEN_DB_NODE* settings = GWEN_DB_Group_new("profile");
    const int read = GWEN_DB_ReadFromString(settings, profile.constData(), int(profile.size()), GWEN_DB_FLAGS_DEFAULT);
    AB_IMEXPORTER_CONTEXT* ctx = AB_ImExporterContext_new();
    // A profile that cannot be parsed skips the import, and its return code is reported as the
    // error.
    const int rv = read == 0 ? AB_Banking_ImportFromBuffer(library.banking(), importer, ctx,
                                                           reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                           uint32_t(bytes.size()), settings)
                             : read;
    if (rv != 0) {
        out.error = QStringLiteral("Die Datei lässt sich nicht als Kontoauszug lesen (Fehler %1).").arg(rv);
    } else {
        // Once an error is set, no further account is read. The account with the failing
        // transaction is still appended, holding the transactions read before it.
        for (AB_IMEXPORTER_ACCOUNTINFO* ai = AB_ImExporterContext_GetFirstAccountInfo(ctx); ai && out.error.isEmpty();
             ai = AB_ImExporterAccountInfo_List_Next(ai)) {
            AqAccount account;
            // Example: "de12 3456 7890" becomes "DE1234567890".
            account.iban = str(AB_ImExporterAccountInfo_GetIban(ai)).remove(u' ').toUpper();
            account.bankCode = str(AB_ImExporterAccountInfo_GetBankCode(ai));
            account.accountNumber = str(AB_ImExporterAccountInfo_GetAccountNumber(ai));
            for (const AB_TRANSACTION* t = AB_ImExporterAccountInfo_GetFirstTransaction(ai, 0, 0); t;
                 t = AB_Transaction_List_Next(t)) {
                AqTransaction x;
                x.date = dateOf(AB_Transaction_GetDate(t));
                x.valutaDate = dateOf(AB_Transaction_GetValutaDate(t));
                if (!valueOf(AB_Transaction_GetValue(t), x.value)) {
                    out.error = QStringLiteral("Buchung %1: Der Betrag ist kein Euro-Betrag auf den Cent.")
                                    .arg(account.transactions.size() + 1);
                    break;
                }
                // Fees that cannot be converted are ignored, and x.fees keeps its default.
                if (const AB_VALUE* fees = AB_Transaction_GetFees(t)) valueOf(fees, x.fees);
                x.remoteName = str(AB_Transaction_GetRemoteName(t));
                x.remoteIban = str(AB_Transaction_GetRemoteIban(t)).remove(u' ').toUpper();
                x.remoteBic = str(AB_Transaction_GetRemoteBic(t));
                // Purpose lines continue one another (the bank cuts a long text where a line is full).
                x.purpose = QString::fromUtf8(AB_Transaction_GetPurpose(t)).remove(u'\n').simplified();
                x.transactionText = str(AB_Transaction_GetTransactionText(t));
                x.endToEnd = str(AB_Transaction_GetEndToEndReference(t));
                x.mandateId = str(AB_Transaction_GetMandateId(t));
                x.creditorId = str(AB_Transaction_GetCreditorSchemeId(t));
                x.bankReference = str(AB_Transaction_GetBankReference(t));
                x.customerReference = str(AB_Transaction_GetCustomerReference(t));
                x.transactionCode = AB_Transaction_GetTransactionCode(t);
                account.transactions.push_back(std::move(x));
            }
            out.accounts.push_back(std::move(account));
        }
    }
    // Both objects are freed on every path once they were created, including after an error.
    AB_ImExporterContext_free(ctx);
    GWEN_DB_Group_free(settings);
    return out;
}

}  // namespace plvx::bankimport
