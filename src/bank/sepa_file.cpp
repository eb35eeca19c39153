#include "bank/sepa_file.h"

#include "common/safe_output.h"

#include "bank/bank_check.h"
#include "bank/exchange_folder.h"
#include "common/sepa_format.h"
#include "bank/sepa_writer.h"
#include "billing/invoice_run.h"
#include "billing/invoiced_persons.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <future>

namespace plvx::bank {
namespace {

using storage::Row;
using storage::Values;
using storage::mv;

// Why a run stops: the message box (may be empty) and the protocol line (may be empty); or the
// user's "Abbrechen".
struct RunStop {
    QString message;
    QString protocol;
    bool cancelled = false;
};

QString yearText(int y) { return QString::number(y); }

// "Lastschriften" / "Gutschriften".
QString kindPlural(SepaKind kind) {
    return kind == SepaKind::DirectDebit ? QStringLiteral("Lastschriften") : QStringLiteral("Gutschriften");
}

// The columns of a mandate as the invoice query reads them under a prefix ("m", "p1", "p2").
const char* const kMandateColumns[] = {"PNr", "MandatID", "MandatDatum", "CreditorID", "CreditorName", "IBAN", "BIC"};
QString mandateColumns(const char* alias) {
    QString out;
    for (const char* c : kMandateColumns) out += QStringLiteral(", %1.%2 AS %1%2").arg(QLatin1String(alias), QLatin1String(c));
    return out;
}

// A payer's mandate as the invoice query gives it: this year's ("m"), or the one used last year
// or the year before ("p1", "p2").
struct MandateSeen {
    bool present = false;
    QString MandatID, CreditorID, CreditorName, IBAN, BIC;
    QVariant MandatDatum;
};

// An invoice to collect or pay out with its payer and the payer's mandates.
struct InvoiceToPay {
    QString Rechnungsnr, Rechnungsjahr, Bezeichnung, Ueberschrift, Name, Vorname;
    bool BezeichnungNull = true;
    int PNr = 0;
    Money Rechnungsbetrag;
    MandateSeen m, p1, p2;
};

// The invoice query's row at the statement: the invoice's columns, then seven per mandate.
InvoiceToPay invoiceAt(const storage::Statement& q) {
    InvoiceToPay inv;
    inv.Rechnungsnr = q.column(0).toString();
    inv.Rechnungsjahr = q.column(1).toString();
    const QVariant bezeichnung = q.column(2);
    inv.BezeichnungNull = bezeichnung.isNull();
    inv.Bezeichnung = bezeichnung.toString();
    inv.PNr = q.column(3).toInt();
    inv.Rechnungsbetrag = Money::fromUnits(q.column(4).toLongLong());
    inv.Ueberschrift = q.column(5).toString();
    inv.Name = q.column(6).toString();
    inv.Vorname = q.column(7).toString();
    int c = 8;
    for (MandateSeen* m : {&inv.m, &inv.p1, &inv.p2}) {
        m->present = !q.column(c).isNull();
        if (m->present) {
            m->MandatID = q.column(c + 1).toString();
            m->MandatDatum = q.column(c + 2);
            m->CreditorID = q.column(c + 3).toString();
            m->CreditorName = q.column(c + 4).toString();
            m->IBAN = q.column(c + 5).toString();
            m->BIC = q.column(c + 6).toString();
        }
        c += int(std::size(kMandateColumns));
    }
    return inv;
}

// First or recurrent collection and the amendment fields, from the mandate history: the payer's
// mandate used last year ("p1"), else the year before ("p2"), compared with this year's ("m").
// The fields go into `payment` in the order of the payment writer's columns.
void decideSequence(const InvoiceToPay& inv, const QString& creditorId, const QString& creditorName, QVariantList& payment,
                    bool& first) {
    const MandateSeen* prev = inv.p1.present ? &inv.p1 : inv.p2.present ? &inv.p2 : nullptr;
    QVariant originalMandatID, originalCreditorID, originalCreditorName, originalIBAN, originalBIC;
    bool amended = false;
    first = true;
    if (prev) {
        first = false;
        auto record = [&](QVariant& field, const QString& value) {
            field = value;
            amended = true;
        };
        if (inv.m.MandatID != prev->MandatID) record(originalMandatID, prev->MandatID);
        if (creditorId != prev->CreditorID) record(originalCreditorID, prev->CreditorID);
        if (creditorName != prev->CreditorName) record(originalCreditorName, bankName(prev->CreditorName));
        // IBAN and BIC compared as the bank reads them, so a blank or a small letter is no change.
        const QString iban = compactUpper(inv.m.IBAN), oldIban = compactUpper(prev->IBAN);
        const QString bic = compactUpper(inv.m.BIC), oldBic = compactUpper(prev->BIC);
        if (iban != oldIban && bic == oldBic) record(originalIBAN, oldIban);
        if (bic != oldBic) {
            // A change of the payer's bank starts a new first collection.
            record(originalBIC, QStringLiteral("SMNDA"));
            first = true;
        }
    }
    payment << amended << originalMandatID << originalCreditorID << originalCreditorName << originalIBAN << originalBIC;
}

bool mandateComplete(const InvoiceToPay& inv, SepaKind kind) {
    if (!inv.m.present || inv.m.IBAN.trimmed().isEmpty() || inv.m.BIC.trimmed().isEmpty()) return false;
    return kind == SepaKind::CreditTransfer || !inv.m.MandatDatum.toString().trimmed().isEmpty();
}

// The invoices (read in number order) in the order of their designations as a German reader sorts
// them (COLLATE DE), then by number: each designation's sort key is made once here, where the
// database would make both keys again for every comparison.
void sortByDesignation(std::vector<InvoiceToPay>& invoices) {
    struct Key {
        bool null;
        QString folded;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(invoices.size());
    for (size_t i = 0; i < invoices.size(); ++i)
        keys.push_back({invoices[i].BezeichnungNull, storage::germanSortKey(invoices[i].Bezeichnung), i});
    // Equal designations keep number order: the sort is stable over rows read by number.
    std::stable_sort(keys.begin(), keys.end(), [&invoices](const Key& a, const Key& b) {
        if (a.null != b.null) return a.null;
        if (const int c = a.folded.compare(b.folded)) return c < 0;
        return invoices[a.index].Bezeichnung.compare(invoices[b.index].Bezeichnung) < 0;
    });
    std::vector<InvoiceToPay> sorted;
    sorted.reserve(invoices.size());
    for (const Key& k : keys) sorted.push_back(std::move(invoices[k.index]));
    invoices = std::move(sorted);
}

// The folder "Datenaustausch", created when missing.
std::optional<RunStop> ensureFolder(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return RunStop{QStringLiteral("Fehler beim Anlegen des Verzeichnisses: ") + folder + QStringLiteral("!"), {}};
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
        return RunStop{QStringLiteral("Fehler beim Wechseln in das Verzeichnis: ") + folder + QStringLiteral("!"), {}};
    return std::nullopt;
}

// Everything between the due date and the written file, inside the run's transaction. Throws
// StorageError from a failed write; a refusal comes back as a RunStop. The file is left complete
// under its temporary name in `written`: it goes into place only after the run's commit.
std::optional<RunStop> runCreation(AppContext& app, storage::RunScope& run, SepaKind kind, const QDate& due,
                                   SepaOutcome& out, std::unique_ptr<SafeOutputFile>& written) {
    storage::Database& db = app.db;
    const bool dd = kind == SepaKind::DirectDebit;
    const auto status = storage::readProgramStatus(db);
    const int Y = status ? status->Jahresrechnung : 0;
    const QString typ = typLetter(kind);

    // 5.1 The invoices are posted: the first in the order of their designations is. Where all
    // the year's invoices agree, that one does too, and the database need not sort them.
    const Row posted = *db.selectOne(QStringLiteral("SELECT COUNT(*) AS n, MIN(Sollstellung <> 0) AS lowest,"
                                                    " MAX(Sollstellung <> 0) AS highest FROM JAHRESRECHNUNG"
                                                    " WHERE Rechnungsjahr = ?"),
                                     {yearText(Y)});
    bool firstPosted = posted.integer("highest") != 0;
    if (posted.integer("n") > 0 && posted.integer("lowest") != posted.integer("highest")) {
        const auto firstInvoice = db.selectOne(
            QStringLiteral("SELECT Sollstellung FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?"
                           " ORDER BY Rechnungsjahr, Bezeichnung COLLATE DE LIMIT 1"),
            {yearText(Y)});
        firstPosted = firstInvoice->boolean("Sollstellung");
    }
    if (posted.integer("n") > 0 && !firstPosted)
        return RunStop{QStringLiteral("Jahresrechnungen sind noch nicht sollgestellt!"), {}};

    // 5.2 The association's own account.
    const Row verein = db.selectOne(QStringLiteral("SELECT * FROM VEREIN LIMIT 1")).value_or(Row());
    const QString creditorId = verein.has(QStringLiteral("GlaeubigerID")) ? verein.text("GlaeubigerID").trimmed() : QString();
    if (!verein.has(QStringLiteral("IBAN")) || verein.text("IBAN").trimmed().isEmpty() ||
        verein.text("BIC").trimmed().isEmpty() || verein.text("Kurzname").trimmed().isEmpty() ||
        (dd && creditorId.isEmpty()))
        return RunStop{QStringLiteral("Bankverbindung Verein unvollständig gepflegt!"), {}};

    const int invoiced = billing::invoicedPersonCount(db);
    run.progress(dd ? QStringLiteral("Lastschriftdaten erstellen") : QStringLiteral("Gutschriftdaten erstellen"), 1);

    const QString A = bankName(verein.text("Kurzname"));
    const QDate today = app.clock.today();

    // The file number comes first: it is part of the message identifier. Register rows of
    // failed runs are gone with their runs, and any left by older versions are dropped here.
    storage::deleteRows(db, QStringLiteral("SEPADATEI"), QStringLiteral("OK = 0 OR OK IS NULL"), {});
    const int dateiNr = db.scalar(QStringLiteral("SELECT COALESCE(MAX(DateiNr), 0) + 1 FROM SEPADATEI")).toInt();
    const QString msgId = messageId(typ, Y, app.clock.now(), dateiNr);

    storage::insertRow(db, QStringLiteral("GROUPHEADER"),
                       {{"MessageID", msgId}, {"CreDate", today}, {"CreTime", app.clock.now().time()},
                        {"NumberOfTransactions", 0}, {"ControlSum", mv(Money())}, {"AuftraggeberName", A}});

    const QString firstBlock = (dd ? QStringLiteral("LFIRST") : QStringLiteral("GUT")) + yearText(Y);
    const QString rcurBlock = QStringLiteral("LRCUR") + yearText(Y);
    auto insertBlock = [&](const QString& infoId, const QString& seq) {
        Values v{{"InfoID", infoId}, {"MessageID", msgId}, {"PaymentMethod", dd ? QStringLiteral("DD") : QStringLiteral("TRF")},
                 {"BatchBooking", QStringLiteral("TRUE")}, {"NumberOfTransactions", 0}, {"ControlSum", mv(Money())},
                 {"ServiceLevelCode", QStringLiteral("SEPA")}, {"RequestedDate", due}, {"AuftraggeberName", A},
                 {"IBAN", compactUpper(verein.text("IBAN"))}, {"BIC", compactUpper(verein.text("BIC"))},
                 {"ChargeBearer", QStringLiteral("SLEV")}};
        if (dd) {
            v.emplace_back("LocalInstrumentCode", QStringLiteral("CORE"));
            v.emplace_back("SequenceType", seq);
            v.emplace_back("CreditorID", creditorId);
        }
        storage::insertRow(db, QStringLiteral("PAYMENTINFO"), v);
    };
    insertBlock(firstBlock, QStringLiteral("FRST"));
    if (dd) insertBlock(rcurBlock, QStringLiteral("RCUR"));

    storage::TFTabFunc creators(db, app.ui, app.log);
    storage::SammelzahlungNeu sz;
    sz.Typ = typ;
    sz.Jahr = Y;
    sz.Datum = formatDate(today);
    const storage::Created created = creators.Sammelzahlung_anlegen(sz);
    if (created.Fehler) return RunStop{};  // the creator has shown the storage error
    const int SZNr = created.number;

    run.setCaption(dd ? QStringLiteral("Lastschriftdatei") : QStringLiteral("Gutschriftdatei"));
    run.progress(dd ? QStringLiteral("Lastschriften erstellen") : QStringLiteral("Gutchriften erstellen"), invoiced);

    // The invoices with their payers' mandates of the year and of the two years before, in one
    // query: the history decides first or recurrent collection.
    storage::Statement query = db.prepare(
        QStringLiteral("SELECT j.Rechnungsnr, j.Rechnungsjahr, j.Bezeichnung, j.PNr, j.Rechnungsbetrag, j.Ueberschrift, p.Name, p.Vorname") +
        mandateColumns("m") + mandateColumns("p1") + mandateColumns("p2") +
        QStringLiteral(" FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr"
                       " LEFT JOIN MANDAT m ON m.PNr = j.PNr AND m.Jahr = ?"
                       " LEFT JOIN MANDAT p1 ON p1.PNr = j.PNr AND p1.Jahr = ? AND p1.Verwendet = 1"
                       " LEFT JOIN MANDAT p2 ON p2.PNr = j.PNr AND p2.Jahr = ? AND p2.Verwendet = 1"
                       " WHERE j.Rechnungsjahr = ? AND p.Geloescht = 0 AND p.Rechnung = 1"
                       "   AND p.Zahlungsartschluessel = 'l' AND COALESCE(m.Sperrgrund, '') = '' AND ") +
        (dd ? QStringLiteral("j.Rechnungsbetrag > 0") : QStringLiteral("j.Rechnungsbetrag < 0")) +
        QStringLiteral(" ORDER BY j.Rechnungsnr"));
    query.bindAll({yearText(Y), yearText(Y - 1), yearText(Y - 2), yearText(Y)});
    // A mandate held back after a returned debit (account closed, debtor deceased) is left out until
    // the member's bank data are corrected; the protocol names whom.
    if (dd)
        for (const Row& held : db.select(QStringLiteral("SELECT p.Name, p.Vorname, m.Sperrgrund FROM JAHRESRECHNUNG j"
                                                        " JOIN PERSON p ON p.PNr = j.PNr JOIN MANDAT m ON m.PNr = j.PNr AND m.Jahr = ?"
                                                        " WHERE j.Rechnungsjahr = ? AND p.Zahlungsartschluessel = 'l' AND p.Rechnung = 1"
                                                        " AND p.Geloescht = 0 AND j.Rechnungsbetrag > 0 AND COALESCE(m.Sperrgrund, '') <> ''"
                                                        " ORDER BY p.Name, p.Vorname"),
                                         {yearText(Y), yearText(Y)}))
            run.protocol(QStringLiteral("Nicht eingezogen, Mandat gesperrt: ") + held.text("Name") + QStringLiteral(", ") +
                         held.text("Vorname") + QStringLiteral(" – ") + held.text("Sperrgrund"));
    std::vector<InvoiceToPay> invoices;
    while (query.next()) invoices.push_back(invoiceAt(query));
    sortByDesignation(invoices);

    // The transactions are made in memory first. The file is written from them as the payment
    // rows will store them, and checked against the schema on a second thread while the same
    // rows go into the database.
    storage::RowInserter payments(db, QStringLiteral("PAYMENT"),
                                  {"PaymentID", "PNr", "Jahr", "InstructedAmount", "IBAN", "BIC", "RemittanceInfo",
                                   "NameZahler", "MandatID", "SignDate", "AmendmentIndicator", "OriginalMandatID",
                                   "OriginalCreditorID", "OriginalCreditorName", "OriginalIBAN", "OriginalBIC", "First",
                                   "InfoID"});
    std::vector<std::vector<QVariant>> stored;  // in the order of the file's items
    stored.reserve(invoices.size());
    QVariantList payment;
    for (const InvoiceToPay& inv : invoices) {
        const QString who = inv.Name + QStringLiteral(", ") + inv.Vorname;
        if (!mandateComplete(inv, kind))
            return RunStop{(dd ? QStringLiteral("Lastschriftmandat ") : QStringLiteral("Bankdaten im Lastschriftmandat ")) +
                               who + QStringLiteral("nicht gepflegt!"),
                           {}};
        const Money amount = dd ? inv.Rechnungsbetrag : -inv.Rechnungsbetrag;
        payment.clear();
        payment << inv.Rechnungsnr << inv.PNr << inv.Rechnungsjahr << QVariant::fromValue(amount)
                << compactUpper(inv.m.IBAN) << compactUpper(inv.m.BIC)
                << remittanceText(QStringLiteral("JAHRESRECHNUNG ") + inv.Ueberschrift) << bankName(who);
        bool first = true;
        if (dd) {
            payment << inv.m.MandatID << inv.m.MandatDatum;
            decideSequence(inv, creditorId, A, payment, first);
            payment << first << (first ? firstBlock : rcurBlock);
        } else {
            // No mandate reference nor history in a credit transfer: the flags keep their default.
            payment << QVariant() << QVariant() << false << QVariant() << QVariant() << QVariant() << QVariant()
                    << QVariant() << false << firstBlock;
        }
        stored.push_back(payments.storedForm(payment));
        if (!run.step()) return RunStop{{}, {}, true};
    }
    invoices.clear();
    const int n = int(stored.size());
    if (n == 0)
        return RunStop{dd ? QStringLiteral("Keine Lastschriften vorhanden!") : QStringLiteral("Keine Gutschriften vorhanden!"), {}};
    storage::updateRows(db, QStringLiteral("SAMMELZAHLUNG"), {{"Anzahl", n}}, QStringLiteral("SZNr = ?"), {SZNr});

    // The transactions as stored, with the counts and sums of the blocks and of the message; a
    // block without transactions goes.
    const QStringList columns = payments.fieldNames();
    const int infoColumn = int(columns.indexOf(QStringLiteral("InfoID")));
    const int amountColumn = int(columns.indexOf(QStringLiteral("InstructedAmount")));
    int count = 0;
    Money sum;
    for (const Row& block : db.select(QStringLiteral("SELECT InfoID FROM PAYMENTINFO WHERE MessageID = ?"), {msgId})) {
        const QString infoId = block.text("InfoID");
        int blockCount = 0;
        qint64 units = 0;
        for (const auto& p : stored)
            if (p[size_t(infoColumn)].toString() == infoId) {
                ++blockCount;
                units += p[size_t(amountColumn)].toLongLong();
            }
        count += blockCount;
        sum += Money::fromUnits(units);
        if (blockCount == 0)
            storage::deleteRows(db, QStringLiteral("PAYMENTINFO"), QStringLiteral("InfoID = ?"), {infoId});
        else
            storage::updateRows(db, QStringLiteral("PAYMENTINFO"),
                                {{"NumberOfTransactions", blockCount}, {"ControlSum", mv(Money::fromUnits(units))}},
                                QStringLiteral("InfoID = ?"), {infoId});
    }
    storage::updateRows(db, QStringLiteral("GROUPHEADER"), {{"NumberOfTransactions", count}, {"ControlSum", mv(sum)}},
                        QStringLiteral("MessageID = ?"), {msgId});

    // Register the file and write it.
    const QString folder = app.paths.exchangeDir();
    if (auto stop = ensureFolder(folder)) return stop;
    const QString fileName = sepaFileName(dateiNr, typ);
    storage::insertRow(db, QStringLiteral("SEPADATEI"),
                       {{"DateiNr", dateiNr}, {"Jahr", yearText(Y)}, {"Typ", typ}, {"Erstellungsdatum", today},
                        {"OK", false}, {"AnzahlSaetze", 0}, {"DateiName", fileName}});
    run.protocol(QStringLiteral("SEPA-Datei Nr: ") + QString::number(dateiNr));

    auto message = readSepaHeader(db, msgId, kind);
    if (!message) return RunStop{{}, QStringLiteral("Fehler Schreiben XML-GroupHeader")};
    for (size_t b = 0; b < message->blocks.size(); ++b) {
        const QString infoId = message->blocks[b].text("InfoID");
        SepaPayments& into = message->payments[b];
        into.columns = columns;
        for (const auto& p : stored)
            if (p[size_t(infoColumn)].toString() == infoId) into.rows.push_back(p);
        sortByPaymentId(into);
    }
    const SepaXml file = writeSepaXml(*message, kind);
    message.reset();
    for (const QString& line : file.protocol) run.protocol(line);

    prepareSepaCheck(kind);
    auto checking = std::async(std::launch::async, [&xml = file.xml, kind] { return validateSepa(xml, kind); });
    // This run's payments are the rows after the last one there now.
    const qint64 lastPayment = db.scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM PAYMENT")).toLongLong();
    for (const auto& p : stored) payments.insertStored(p);
    // The collective payment's items, one per invoice in the order of the file.
    db.exec(QStringLiteral("INSERT INTO ZAHLUNGSPOSTEN (SZNr, JRNr, PNr) SELECT ?, CAST(PaymentID AS INTEGER), PNr"
                           " FROM PAYMENT WHERE rowid > ? ORDER BY rowid"),
            {SZNr, lastPayment});
    // The mandates of this year's payers are marked used, with the association's creditor data.
    if (dd)
        storage::updateRows(db, QStringLiteral("MANDAT"),
                            {{"CreditorID", creditorId}, {"CreditorName", A}, {"Verwendet", true}},
                            QStringLiteral("Jahr = ? AND PNr IN (SELECT PNr FROM ZAHLUNGSPOSTEN WHERE SZNr = ?)"),
                            {yearText(Y), SZNr});

    const auto problems = checking.get();
    if (!problems.empty()) {
        run.protocol(QStringLiteral("Die Datei entspricht nicht dem Schema pain.") + schemeVersion(kind) + QLatin1Char(':'));
        for (const auto& p : problems) run.protocol(QStringLiteral("  ") + problemText(p));
        return RunStop{QStringLiteral("Die SEPA-Datei entspricht nicht dem Schema und wurde nicht geschrieben."),
                       QStringLiteral("Datei konnte nicht ordnungsgemäß geschrieben werden!")};
    }
    if (file.transactions != n)
        return RunStop{QStringLiteral("Die SEPA-Datei wurde nicht vollständig erstellt."),
                       QStringLiteral("Datei konnte nicht ordnungsgemäß geschrieben werden!")};

    const QString path = QDir(folder).filePath(fileName);
    written = std::make_unique<SafeOutputFile>(path);
    if (!written->open() || !written->write(file.xml) || !written->complete())
        return RunStop{QStringLiteral("Die SEPA-Datei konnte nicht geschrieben werden.\n") + written->errorMessage(),
                       fileName + QStringLiteral(":Datei kann nicht angelegt werden")};
    out.path = path;

    storage::updateRows(db, QStringLiteral("SEPADATEI"), {{"OK", true}, {"AnzahlSaetze", file.transactions}},
                        QStringLiteral("DateiNr = ?"), {dateiNr});
    storage::updateRows(db, QStringLiteral("SAMMELZAHLUNG"), {{"DateiNr", dateiNr}}, QStringLiteral("SZNr = ?"), {SZNr});
    storage::updateRows(db, QStringLiteral("GROUPHEADER"), {{"DateiNr", dateiNr}}, QStringLiteral("MessageID = ?"), {msgId});
    run.protocol(QStringLiteral("Anzahl der %1: %2").arg(kindPlural(kind)).arg(file.transactions));
    run.protocol(QStringLiteral("Summe: ") + sum.toGerman() + QStringLiteral(" EUR"));
    run.protocol(QStringLiteral("Datei ") + fileName + QStringLiteral(" erstellt."));
    run.protocol(QStringLiteral("Verzeichnis: ") + folder);

    out.ok = true;
    out.folder = folder;
    out.total = sum;
    out.DateiNr = dateiNr;
    out.DateiName = fileName;
    out.transactions = file.transactions;
    return std::nullopt;
}

}  // namespace

QString typLetter(SepaKind kind) { return kind == SepaKind::DirectDebit ? QStringLiteral("L") : QStringLiteral("G"); }
QString sepaOutcomeSummary(const SepaOutcome& outcome, SepaKind kind) {
    const QString what = outcome.transactions == 1 ? kindWord(kind) : kindPlural(kind);
    return QStringLiteral("%1datei %2 erstellt: %3 %4, Summe %5 EUR\nVerzeichnis: %6")
        .arg(kindWord(kind), outcome.DateiName)
        .arg(outcome.transactions)
        .arg(what, outcome.total.toGerman(), QDir::toNativeSeparators(outcome.folder));
}

QString kindWord(SepaKind kind) {
    return kind == SepaKind::DirectDebit ? QStringLiteral("Lastschrift") : QStringLiteral("Gutschrift");
}

SepaPrecheck sepaPrecheck(AppContext& app, SepaKind kind) {
    const auto status = storage::readProgramStatus(app.db);
    const int Y = status ? status->Jahresrechnung : 0;
    if (!status || status->JErstellung < Y) {
        app.ui.error(QStringLiteral("Jahresrechnungen noch nicht erstellt!"));
        return SepaPrecheck::Refused;
    }
    if (app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM SAMMELZAHLUNG WHERE Jahr = ? AND Typ = ?"),
                      {Y, typLetter(kind)})
            .toInt() > 0) {
        app.ui.error(kind == SepaKind::DirectDebit ? QStringLiteral("Lastschriftdatei wurde bereits erstellt!")
                                                   : QStringLiteral("Gutschriftdatei wurde bereits erstellt!"));
        return SepaPrecheck::Refused;
    }
    const auto errors = Bankverbindungen_pruefen(app);
    if (!errors) return SepaPrecheck::Refused;
    return *errors > 0 ? SepaPrecheck::BankDataErrors : SepaPrecheck::Ok;
}

QDate earliestDueDate(const Clock& clock) { return clock.today().addDays(9); }

std::optional<QDate> acceptDueDate(QString& text, const Clock& clock, Interaction& ui) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    if (!checkDate(text, ui)) return std::nullopt;
    const auto d = parseDate(text);
    if (!d) return std::nullopt;
    const QDate earliest = earliestDueDate(clock);
    if (*d < earliest) {
        ui.error(QStringLiteral("Fälligkeitsdatum kann frühestens ") + formatDate(earliest) + QStringLiteral(" sein. "));
        text = formatDate(earliest);
        return std::nullopt;
    }
    return d;
}

SepaOutcome createSepaFile(AppContext& app, SepaKind kind, const QDate& due) {
    const bool dd = kind == SepaKind::DirectDebit;
    // A file of an earlier, unfinished run under the name this run may take is moved aside first.
    (void)reconcileExchangeFolder(app);
    // One transaction: the rows, the mandates' marks and the register row stay only with a file
    // written complete. The protocol is the writer's, kept also when the run is undone.
    storage::RunScope run(app, {.caption = dd ? QStringLiteral("Lastschriftdatendatei") : QStringLiteral("Gutschriftdatendatei"),
                                .clearProtocol = true,
                                .errorContext = QStringLiteral("SEPA-Datei")});
    if (!run.started()) return {};
    SepaOutcome outcome;
    // Until the commit the file lies under its temporary name; whatever ends the run before
    // removes it with this object.
    std::unique_ptr<SafeOutputFile> written;
    std::optional<RunStop> stop;
    try {
        stop = runCreation(app, run, kind, due, outcome, written);
    } catch (const storage::StorageError& e) {
        run.protocol(QStringLiteral("Datei konnte nicht ordnungsgemäß geschrieben werden!"));
        (void)run.fail(e);
        return {};
    }
    if (stop) {
        if (stop->cancelled) {
            (void)run.cancel(billing::runCancelledText());
            return {};
        }
        if (!stop->protocol.isEmpty()) run.protocol(stop->protocol);
        (void)run.fail(stop->message);
        return {};
    }
    if (!run.finish()) return {};  // the rows are gone with the failed commit: so is the file
    if (!written->publish()) {
        // The books hold the file: its complete copy stays for the next start to put in place.
        written->leaveForRecovery();
        app.ui.error(written->errorMessage() +
                     QStringLiteral("\nDie SEPA-Datei ist vollständig erstellt; sie wird beim nächsten Start in den Ordner "
                                    "Datenaustausch gelegt."));
        return {};
    }
    return outcome;
}

}  // namespace plvx::bank
