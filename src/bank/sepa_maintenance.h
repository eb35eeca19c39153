#pragma once
// The SEPA file of a year and kind once it exists: taking it back completely (to correct data and
// create it again), copying it elsewhere, the information printout and the transaction list with
// its printout. Each starts from the collective payment of the year and kind and its file number.

#include "bank/sepa_schema.h"
#include "common/money.h"
#include "storage/report_request.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace plvx::bank {

// "Zurück": the collective payment with its items, the message with its blocks and transactions,
// the register row and the XML file go; for a direct debit every mandate of the year is marked
// unused. The rows go in one transaction, the file after its commit: a file that cannot be
// deleted keeps everything. A file already booked as a collective payment is refused (its
// booking would lose its file).
[[nodiscard]] bool takeBackSepaFile(AppContext& app, int year, SepaKind kind);

// Asks for the target of a copy: the folder and file name proposed; nothing when cancelled.
using CopyTargetChooser = std::function<std::optional<QString>(const QString& folder, const QString& fileName)>;

// "Kopieren": the file, byte for byte, to the path `choose` gives. Problems are shown and
// written to the run protocol.
[[nodiscard]] bool copySepaFile(AppContext& app, int year, SepaKind kind, const CopyTargetChooser& choose);

// "Info": the register row, the group header and the blocks in the run protocol, for the print
// preview. False when the file was refused (message shown).
[[nodiscard]] bool sepaFileInfo(AppContext& app, int year, SepaKind kind);

// One transaction of a file as the list window and its printout show it.
struct SepaTransaction {
    QString PaymentID;
    QString NameZahler;
    int PNr = 0;
    Money InstructedAmount;
    QString MandatID;
    QString SignDate;  // dd.mm.yyyy
    QString IBAN;
    QString BIC;
    QString RemittanceInfo;
    bool First = false;
    bool AmendmentIndicator = false;
    QString OriginalMandatID;
    QString OriginalCreditorID;
    QString OriginalCreditorName;
    QString OriginalIBAN;
    QString OriginalBIC;
};

struct SepaTransactionList {
    int year = 0;
    SepaKind kind = SepaKind::DirectDebit;
    int DateiNr = 0;
    QString DateiName;         // empty when the register row is missing
    QString Erstellungsdatum;  // dd.mm.yyyy
    QString infoId1, infoId2;           // the blocks shown (the same one twice when there is one)
    std::vector<SepaTransaction> rows;  // by payer's name
    // The parameters of sepaTransactionsQuery().
    QVariantList params() const { return {QString::number(year), infoId1, infoId2}; }
};

// "Sätze Anz": the transactions of the file of the year and kind, or nothing after the message.
std::optional<SepaTransactionList> sepaTransactions(AppContext& app, int year, SepaKind kind);
// The query of the list window: every PAYMENT column of the year (Jahr) and the two blocks, in
// the order of the payers' names.
QString sepaTransactionsQuery();
SepaTransaction transactionFromRow(const storage::Row& r);
// "SEPA Lastschriftdatensätze" / "SEPA Gutschriftdatensätze".
QString transactionListCaption(SepaKind kind);
// The lines of "Liste".
QStringList transactionListLines(const SepaTransactionList& list);
// "Liste": the rows in the run protocol.
void writeTransactionList(AppContext& app, const SepaTransactionList& list);
// The transactions as a printed list (RvP_Bank.rav, "RepSepaLastschriften" /
// "RepSepaGutschriften"; `sepa show N --pdf`): the file's number, name, kind and date, the count
// and the sum as its heading, then the rows in the list's order with name, invoice number, amount,
// IBAN and BIC, and for a direct debit the mandate with its date and the sequence, for a credit
// transfer the remittance text.
reports::ReportRequest transactionListReport(storage::Database& db, const SepaTransactionList& list);

// A written file and its collective payment, for the command line.
struct SepaFileEntry {
    int DateiNr = 0;
    QString Jahr;
    QString Typ;
    QString Erstellungsdatum;  // dd.mm.yyyy
    int AnzahlSaetze = 0;
    QString DateiName;
    bool OK = false;
    bool booked = false;  // its collective payment is booked
};
std::vector<SepaFileEntry> sepaFiles(storage::Database& db);
std::optional<SepaFileEntry> sepaFileByNumber(storage::Database& db, int dateiNr);

}  // namespace plvx::bank
