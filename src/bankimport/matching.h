#pragma once
// Sorting the lines of a statement into four groups, each with the reason a treasurer can check:
//  - matched (z): a credit that names one invoice by its reference (the structured creditor
//    reference RF…, the end-to-end id, the invoice number in the remittance) and pays it whole,
//    in part or more; the batch credit of our own direct-debit file;
//  - returned (r): a returned direct debit whose end-to-end id is an invoice of our files;
//  - suggested (v): one invoice found through the payer: the IBAN of a mandate or of an earlier
//    confirmed payment (also the partner's), the member number or the name, the amount deciding
//    between several open invoices of that person;
//  - other (s): everything else, with a counter account proposed by the rules (a payee's IBAN or
//    a text pattern), which the treasurer's assignments teach.
// The context is read once per statement; each line is then matched by look-ups only, so the work
// grows with the lines and the invoices, not with their product.

#include "common/money.h"
#include "storage/database.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace plvx::bankimport {

inline constexpr char kMatched = 'z';
inline constexpr char kReturned = 'r';
inline constexpr char kSuggested = 'v';
inline constexpr char kOther = 's';

// A line as matching sees it (the stored AUSZUGSZEILE with its listed transactions).
struct LineToMatch {
    int AZNr = 0;
    Money amount;  // + credit, − debit
    QString name, iban, remittance, bookingText, endToEndId, creditorReference, messageId, paymentInfoId, returnReason;
    Money charges, originalAmount;
    struct Detail {
        int APNr = 0;
        QString endToEndId;
        Money amount;
    };
    std::vector<Detail> details;
};

struct Proposal {
    char group = kOther;
    QString reason;
    qint64 invoice = 0;    // RNr: the invoice paid or returned
    int person = 0;        // PNr
    int collective = 0;    // SZNr: our direct-debit file credited as a batch
    int account = 0;       // KNr: the counter account of an other line (0: none proposed)
    QString taxKey;        // with the account
    std::vector<std::pair<int, qint64>> detailInvoices;  // APNr → invoice of a batch's transactions
};

// Everything matching looks up, read from the database once.
class MatchContext {
public:
    explicit MatchContext(storage::Database& db);
    Proposal match(const LineToMatch& line) const;

    struct Invoice {
        qint64 number = 0;
        int person = 0;
        int year = 0;
        QString name;  // Bezeichnung
        Money amount, rest;
    };
    struct SepaItem {
        QString infoId;
        Money amount;
    };
    struct Collective {
        int szNr = 0;
        bool booked = false;
        QString label;
    };
    struct Rule {
        QString iban, pattern;
        int account = 0;
        QString taxKey;
    };

private:
    std::optional<Proposal> matchReturn(const LineToMatch& line) const;
    std::optional<Proposal> matchBatch(const LineToMatch& line) const;
    std::optional<Proposal> matchReference(const LineToMatch& line) const;
    std::optional<Proposal> matchPayer(const LineToMatch& line) const;
    Proposal other(const LineToMatch& line, const QString& why) const;
    QString invoiceText(const Invoice& i) const;
    QString paymentKind(const Invoice& i, Money amount) const;
    QString personName(int pnr) const;

    QHash<qint64, Invoice> invoices_;
    QHash<int, std::vector<qint64>> openByPerson_;  // open invoices (rest > 0), oldest first
    QHash<qint64, std::vector<qint64>> openByRest_;  // rest in units → open invoices
    QHash<qint64, SepaItem> sepaItems_;           // invoice → its collection in a direct-debit file
    QSet<qint64> collectedBooked_;                // invoices whose collection is booked (not reversed)
    QHash<QString, int> collectiveByInfo_;        // payment-information id → SZNr
    QHash<QString, int> collectiveByMessage_;     // message id → SZNr
    QHash<int, Collective> collectives_;
    QHash<qint64, QList<int>> collectivesBySum_;  // a file's total in units → its collective payments
    QHash<QString, QList<int>> personsByIban_;
    QHash<int, QList<int>> partners_;
    QHash<QString, QList<int>> personsByName_;     // normalized "SURNAME|FIRSTNAME" → persons
    QHash<QString, QList<int>> personsBySurname_;  // normalized surname → persons (only where one bears it)
    QHash<QString, int> surnameCount_;
    QHash<int, QString> names_;                    // person → "Name, Vorname"
    QHash<int, int> personByMemberNumber_;
    std::vector<Rule> rules_;
    int calendarYear_ = 0;
};

// Words of a name or text as matching compares them: upper case, umlauts written out (Ä → AE,
// ß → SS), accents dropped, everything else that is no letter or digit a blank.
QStringList matchWords(const QString& text);

// Reads the lines of statement `kaNr` (all, or only those not decided by hand nor booked) with
// their transactions.
std::vector<LineToMatch> linesOf(storage::Database& db, int kaNr, bool undecidedOnly);

// Matches the lines of statement `kaNr` that the treasurer has not decided and that are not
// booked, and stores each proposal with its reason (inside the caller's transaction). Matched and
// returned lines and other lines with a proposed account are confirmed; suggestions and other
// lines without an account wait for the treasurer. Returns how many lines landed in each group.
struct GroupCounts {
    int matched = 0, returned = 0, suggested = 0, other = 0;
};
GroupCounts matchStatement(storage::Database& db, int kaNr);

}  // namespace plvx::bankimport
