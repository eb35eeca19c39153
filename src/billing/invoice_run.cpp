/*
 * Runs the yearly invoice run: a backup, the program status check and the choice of an invoice
 * date, then refreshing insurance fees, marking the persons to invoice, filling the print texts,
 * writing one invoice per person, dropping empty invoices, checking payment types and posting.
 * InvoiceWriter builds each invoice: the fixed field order of invoiceFields() links its value
 * list, its index map and a prepared inserter. Per person it resets the values from a blank
 * template, gathers bookkeeping lines in pending_ and a running total_, and then inserts the
 * invoice and its lines. The whole run shares one RunScope transaction; the postings get a nested
 * Transaction so they can be taken back while the invoices stay.
 */
#include "billing/invoice_run.h"

#include "billing/invoice_run_loader.h"
#include "billing/invoiced_persons.h"
#include "billing/item_blocks.h"
#include "billing/yearly_items.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/transaction.h"
#include "storage/backup.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "storage/run_scope.h"

#include <array>
#include <set>
#include <cmath>
#include <unordered_map>

namespace plvx::billing {

namespace {

// The one table name used by the invoice inserter, by the field-type lookup in tableDef() and by
// dropEmptyInvoices, so all three always address the same table.
const QString kInvoiceTable = QStringLiteral("JAHRESRECHNUNG");

// A line or an invoice beyond the largest amount a payment can be typed for could never be paid
// or booked against: the person's invoice fails (MoneyOverflow) instead of going out.
Money withinInvoiceLimit(Money m) {
    // The bound is symmetric because lines may be negative (a work credit larger than the share, a
    // negative settlement or individual amount), but never by more than a payment could be typed
    // for.
    if (m > kLargestTypedAmount || m < -kLargestTypedAmount) throw MoneyOverflow();
    return m;
}

// price × area to money: the product to the nearest ten-thousandth (ties to even), then to cents
// with halves away from zero. A product beyond the invoice limit throws MoneyOverflow rather than
// wrapping round into a negative line that would be left out.
Money priceTimesArea(double area, double price) {
    // Written as !(x > 0) so that NaN also gives zero, since every comparison with NaN is false; a
    // zero result makes the callers skip the line because they only book amounts above 0.00.
    if (!(area > 0) || !(price > 0)) return Money();
    // Scaled to Money's internal units before rounding, so float noise is removed first: 250.5 m²
    // at 0.35 gives 87.675, which llrint holds at 876750 ten-thousandths even if the double is
    // 87.67499…, and roundedToCents then gives 87.68.
    const double units = area * price * double(Money::kScale);
    // Checked before llrint, since llrint gives no usable result for a value beyond the range of
    // long long; an infinite product from huge inputs is caught by isfinite.
    if (!std::isfinite(units) || units > double(kLargestTypedAmount.units())) throw MoneyOverflow();
    return Money::fromUnits(std::llrint(units)).roundedToCents();
}

// The year in memory, read by invoice_run_loader.cpp.
using invoice_year::Assignment;
using invoice_year::Garden;
using invoice_year::Settlement;
using invoice_year::YearData;
using invoice_year::loadYear;

// The invoice fields in one fixed order, so that one prepared statement writes every invoice.
const QStringList& invoiceFields() {
    // Built once (a function-local static); the position of a name in this list is its index in
    // values_ and blank_ and its column in the prepared insert.
    static const QStringList fields = [] {
        QStringList f{"Rechnungsnr", "PNr", "Ueberschrift", "Rechnungsdatum", "Rechnungsjahr", "Rechnungsbetrag",
                      "Sollstellung", "Restbetrag", "Zahlungsdatum", "Gedruckt", "Bezeichnung", "Anrede", "Name",
                      "Vorname", "AdrZusatz", "Strasse", "LKZ", "PLZ", "Ort", "Wasser", "Strom", "Pacht", "QmGarten",
                      "Wohn", "QmWohn", "PauschWohn", "QmGrundst", "Grundsteuer", "PauschGrundst", "BeitragV",
                      "BeitragL", "Beitrag1", "Beitrag2", "BeitragEPV", "BeitragEPL", "BeitragEP1", "BeitragEP2",
                      "BeitragSumme", "VersSumme", "Stromgeld", "Wassergeld", "UmlSumme", "GutGemArb", "AntGemArb",
                      "GemArb", "NamePartner", "Pachtpreis", "Gartenbezeichnung", "WRNr", "SRNr"};
        // The numbered fields are appended after the fixed ones: VersText/Vers 1–10 paired, then
        // Um1–Um10, then TextInd/BetragInd 1–5.
        for (int i = 1; i <= 10; ++i) f << QStringLiteral("VersText%1").arg(i) << QStringLiteral("Vers%1").arg(i);
        for (int i = 1; i <= 10; ++i) f << QStringLiteral("Um%1").arg(i);
        for (int i = 1; i <= 5; ++i) f << QStringLiteral("TextInd%1").arg(i) << QStringLiteral("BetragInd%1").arg(i);
        return f;
    }();
    return fields;
}

// Builds and writes the invoice of one person; throws on any failure (the caller's savepoint
// undoes the person).
class InvoiceWriter {
public:
    // The YearData is held by reference and must outlive the writer; createInvoices keeps it as a
    // local that lives through every write.
    InvoiceWriter(storage::Database& db, const YearData& d)
        : d_(d), invoices_(db, kInvoiceTable, invoiceFields()),
          lines_(db, QStringLiteral("RECHNUNGSDETAIL"), {"Rechnungsnr", "PostenINr", "Betrag"}) {
        // index_ turns a field name into its slot; set() uses at(), so a name missing from
        // invoiceFields() throws instead of writing a wrong slot.
        for (int i = 0; i < invoiceFields().size(); ++i) index_[invoiceFields().at(i)] = i;
        // Every amount of an invoice starts at 0.00.
        values_ = QVariantList(invoiceFields().size());
        for (const QString& f : invoiceFields())
            if (tableDef().field(f)->type == storage::FieldType::Money) set(f, Money());
        blank_ = values_;
    }

    // The invoice total.
    Money write(const storage::Row& p) {
        // Writes one invoice and its lines and returns the total; a MoneyOverflow or StorageError
        // thrown on the way leaves pending_ filled, which the next write clears.
        const int pnr = p.toInt("PNr");
        const QString pnrText = QString::number(pnr);
        // The invoice number is the year's digits followed by the person's; from seven digits on
        // it no longer fits the field.
        if (pnr <= 0 || pnrText.size() >= 7)
            throw storage::StorageError(QStringLiteral("Personennummer %1 passt nicht in die Rechnungsnummer").arg(pnr));
        const QString yearText = QString::number(d_.year);
        // Plain digit concatenation, e.g. year 2024 and PNr 815 give 2024815.
        rnr_ = QString(yearText + pnrText).toLongLong();
        // Every person starts from the blank template and a zero total, so nothing of the previous
        // invoice carries over.
        values_ = blank_;
        total_ = Money();
        pending_.clear();  // nothing left of a person that failed halfway

        // Salutation from the gender code: "w" gives Frau, "m" gives Herrn, "a" gives An, any
        // other value leaves it empty.
        const QString g = p.text("Geschlecht");
        set("Anrede", g == u"w" ? QStringLiteral("Frau") : g == u"m" ? QStringLiteral("Herrn")
                                                         : g == u"a" ? QStringLiteral("An") : QString());
        set("Rechnungsnr", rnr_);
        set("PNr", pnr);
        set("Rechnungsdatum", d_.date);
        set("Rechnungsjahr", yearText);
        set("Sollstellung", false);
        set("Zahlungsdatum", QString());
        set("Gedruckt", false);
        set("Wasser", false);
        set("Strom", false);
        for (const char* f : {"Name", "Vorname", "AdrZusatz", "Strasse", "LKZ", "PLZ", "Ort"}) set(f, p.text(f));

        // Membership only gates community work and individual amounts; contributions, insurances,
        // consumption and levies are charged to every invoiced person.
        const bool member = p.boolean("Mitglied");
        const Garden* garden = nullptr;
        // Only the one garden that firstGarden names for the person is charged; a key without a
        // matching garden leaves the invoice without any garden charges.
        if (const auto t = d_.firstGarden.find(pnr); t != d_.firstGarden.end())
            if (const auto gi = d_.gardens.find(t->second); gi != d_.gardens.end()) garden = &gi->second;
        if (garden) {
            // With year 2024, colony 3 and garden "12a" the heading reads "2024/3/12a" and the
            // label "<Name> 2024 Kol. 3 GNr. 12a".
            const QString colony = QString::number(garden->Kolonie);
            set("Ueberschrift", yearText + u'/' + colony + u'/' + garden->GBez);
            set("Bezeichnung", p.text("Name") + u' ' + yearText + QStringLiteral(" Kol. ") + colony +
                                   QStringLiteral(" GNr. ") + garden->GBez);
            const auto ct = d_.colonyText.find(garden->Kolonie);
            // An empty or missing colony text falls back to the colony number.
            const QString colonyName = ct != d_.colonyText.end() && !ct->second.isEmpty() ? ct->second : colony;
            set("Gartenbezeichnung", QStringLiteral("Kol. ") + colonyName + QStringLiteral(" / GNr: ") + garden->GBez);
            chargesOfGarden(*garden);
        } else {
            set("Ueberschrift", yearText);
            set("Bezeichnung", p.text("Name") + u' ' + yearText);
            set("Gartenbezeichnung", QString());
        }

        // The call order fixes the order of the bookkeeping lines, and with it where a
        // MoneyOverflow is first thrown for the person.
        contributions(p);
        insurances(pnr);
        consumption(pnr, d_.electricityOnInvoice, d_.electricity, "s", "Strom", "SRNr", "Stromgeld");
        consumption(pnr, d_.waterOnInvoice, d_.water, "w", "Wasser", "WRNr", "Wassergeld");
        levies(pnr);
        if (member) communityWork(pnr);
        if (member) individualAmounts(pnr);

        set("Rechnungsbetrag", total_);
        set("Restbetrag", total_);
        // The invoice row goes in before its lines, and each line carries the invoice number rnr_.
        invoices_.insert(values_);
        std::vector<QVariantList> lines;
        lines.reserve(pending_.size());
        for (const auto& [item, amount] : pending_) lines.push_back({rnr_, item, storage::mv(amount)});
        lines_.insertRows(lines);
        // Cleared after a successful insert, so the next person's lines start empty.
        pending_.clear();
        return total_;
    }

private:
    static const storage::TableDef& tableDef() { return storage::tableDef(kInvoiceTable); }
    void set(const QString& field, const QVariant& v) { values_[index_.at(field)] = v; }
    void set(const QString& field, const QString& v) { values_[index_.at(field)] = v; }
    void set(const QString& field, Money m) { values_[index_.at(field)] = storage::mv(m); }
    // Adds one bookkeeping line: the item comes from d_.item for the code and the running number
    // (1 unless insurances or levies pass theirs). Both the line and the new total are checked
    // against the limit before the line is kept.
    void line(const QString& code, Money amount, int running = 1) {
        pending_.emplace_back(d_.item(code, running), withinInvoiceLimit(amount));
        total_ = withinInvoiceLimit(total_ + amount);
    }

    void chargesOfGarden(const Garden& g) {
        const int level = g.Pachtpreis;
        // Lease levels 1–5 select leasePrice[0]–[4], e.g. level 3 uses leasePrice[2]; any other
        // level gives price 0, a zero lease, and no lease line or fields.
        const double price = level >= 1 && level <= 5 ? d_.leasePrice[size_t(level - 1)] : 0.0;
        const Money lease = priceTimesArea(g.Flaeche, price);
        if (lease > Money()) {
            line("p", lease);
            set("Pacht", lease);
            set("Pachtpreis", price);
            set("QmGarten", g.Flaeche);
        }
        // Only "q" charges by area with Wohnpreis; otherwise the flat Wohnpauschal counts only
        // when positive, rounded to cents, and QmWohn is then 0.
        const bool residentialByArea = g.WGBerechnung == u"q";
        const Money residential = residentialByArea ? priceTimesArea(g.Wohnflaeche, d_.Wohnpreis)
                                                    : (g.Wohnpauschal > Money() ? g.Wohnpauschal.roundedToCents() : Money());
        if (residential > Money()) {
            line("n", residential);
            set(residentialByArea ? "Wohn" : "PauschWohn", residential);
            set("QmWohn", residentialByArea ? g.Wohnflaeche : 0.0);
        }
        // The same rule for property charges: "q" uses Grundflaeche × Grundsteuerpreis, and
        // otherwise a positive GrundPauschal is used and QmGrundst is 0.
        const bool chargesByArea = g.GBerechnung == u"q";
        const Money charges = chargesByArea ? priceTimesArea(g.Grundflaeche, d_.Grundsteuerpreis)
                                            : (g.GrundPauschal > Money() ? g.GrundPauschal.roundedToCents() : Money());
        if (charges > Money()) {
            line("r", charges);
            set(chargesByArea ? "Grundsteuer" : "PauschGrundst", charges);
            set("QmGrundst", chargesByArea ? g.Grundflaeche : 0.0);
        }
    }

    void contributions(const storage::Row& p) {
        Money sum;
        // Only positive fees give a line, a field and a share of BeitragSumme. The person's fees 1
        // and 2 are booked under code "l" like the land fee, and so are the partner's.
        auto add = [&](const QString& code, const char* field, Money m) {
            if (m > Money()) {
                line(code, m);
                set(field, m);
                sum += m;
            }
        };
        // An unknown fee key gives no fee lines, but NamePartner and BeitragSumme are still set
        // below.
        const auto own = d_.fees.find(p.text("Beitragsschluessel"));
        if (own != d_.fees.end()) {
            add("l", "BeitragL", own->second.land);
            add("b", "BeitragV", own->second.verein);
            add("l", "Beitrag1", own->second.b1);
            add("l", "Beitrag2", own->second.b2);
        }
        QString partnerName;
        // The partner's fees land on this invoice only when the partner is not invoiced themselves
        // (Rechnung false), so a partner with an own invoice is never charged twice; BeitragSumme
        // then includes the partner's fees.
        if (p.boolean("Partner")) {
            const auto q = d_.partnerOf.find(p.toInt("PNr"));
            const auto info = q != d_.partnerOf.end() ? d_.persons.find(q->second) : d_.persons.end();
            if (info != d_.persons.end() && !info->second.Rechnung) {
                partnerName = info->second.Vorname + u' ' + info->second.Name;
                const auto fees = d_.fees.find(info->second.key);
                if (fees != d_.fees.end()) {
                    add("e", "BeitragEPV", fees->second.verein);
                    add("f", "BeitragEPL", fees->second.land);
                    add("l", "BeitragEP1", fees->second.b1);
                    add("l", "BeitragEP2", fees->second.b2);
                }
            }
        }
        set("NamePartner", partnerName);
        set("BeitragSumme", sum);
    }

    // Each positive assignment of a known insurance becomes one line under that insurance's VRNr.
    // Only positions 1–10 get a Vers/VersText column, but every billed amount counts toward
    // VersSumme.
    void insurances(int pnr) {
        const auto a = d_.insured.find(pnr);
        if (a == d_.insured.end()) return;
        Money sum;
        for (const Assignment& x : a->second) {
            if (!(x.Betrag > Money())) continue;
            const auto ins = d_.insurances.find(x.nr);
            if (ins == d_.insurances.end()) continue;  // an assignment of another year's insurance
            line("v", x.Betrag, ins->second.VRNr);
            const int pos = ins->second.Nummer;
            if (pos >= 1 && pos <= 10) {
                set(QStringLiteral("Vers%1").arg(pos), x.Betrag);
                const auto step = x.StaffelNr > 0 ? d_.stepName.find(x.StaffelNr) : d_.stepName.end();
                set(QStringLiteral("VersText%1").arg(pos), step != d_.stepName.end() ? step->second : QString());
            }
            sum += x.Betrag;
        }
        set("VersSumme", sum);
    }

    // Shared by electricity ("s") and water ("w"). When the year puts them on invoices and a
    // settlement exists, the flag, number and amount are set even for 0.00, but a line is booked
    // only for a non-zero amount, which may be a negative credit.
    void consumption(int pnr, bool onInvoice, const std::unordered_map<int, Settlement>& settlements, const char* code,
                     const char* flag, const char* number, const char* amount) {
        if (!onInvoice) return;
        const auto s = settlements.find(pnr);
        if (s == settlements.end()) return;
        set(flag, true);
        set(number, s->second.RNr);
        set(amount, s->second.RBetrag);
        if (!s->second.RBetrag.isZero()) line(code, s->second.RBetrag);
    }

    // The amount comes from the levy itself, not from the assignment; levies of 0.00 or unknown
    // numbers are skipped, and the line uses the levy's URNr as running number.
    void levies(int pnr) {
        const auto a = d_.levied.find(pnr);
        if (a == d_.levied.end()) return;
        Money sum;
        for (const Assignment& x : a->second) {
            const auto levy = d_.levies.find(x.nr);
            if (levy == d_.levies.end() || levy->second.Betrag.isZero()) continue;
            line("u", levy->second.Betrag, levy->second.URNr);
            const int pos = levy->second.Nummer;
            if (pos >= 1 && pos <= 10) set(QStringLiteral("Um%1").arg(pos), levy->second.Betrag);
            sum += levy->second.Betrag;
        }
        set("UmlSumme", sum);
    }

    // Share minus work done: a share of 60.00 and 80.00 done give a credit line of −20.00. Equal
    // non-zero values give a 0.00 line and keep GutGemArb/AntGemArb, which keeps dropEmptyInvoices
    // from deleting the invoice.
    void communityWork(int pnr) {
        const auto w = d_.work.find(pnr);
        if (w == d_.work.end() || (w->second.Anteil.isZero() && w->second.Geleistet.isZero())) return;
        const Money charge = w->second.Anteil - w->second.Geleistet;
        line("g", charge);
        set("GemArb", charge);
        set("GutGemArb", w->second.Geleistet);
        set("AntGemArb", w->second.Anteil);
    }

    // Up to five non-zero amounts, negative ones included, fill their own columns but are booked
    // as one "x" line of their sum: 10.00 and −4.00 give one line of 6.00.
    void individualAmounts(int pnr) {
        const auto ind = d_.individual.find(pnr);
        if (ind == d_.individual.end()) return;
        Money sum;
        bool any = false;
        for (int i = 0; i < 5; ++i) {
            const Money m = ind->second.amount[size_t(i)];
            if (m.isZero()) continue;
            any = true;
            set(QStringLiteral("BetragInd%1").arg(i + 1), m);
            set(QStringLiteral("TextInd%1").arg(i + 1), ind->second.text[size_t(i)]);
            sum += m;
        }
        if (any) line("x", sum);
    }

    const YearData& d_;
    storage::RowInserter invoices_;
    storage::RowInserter lines_;
    // Field name to slot in values_, filled once in the constructor.
    std::unordered_map<QString, int> index_;
    QVariantList blank_, values_;
    // The lines of the current person (item number, amount), held back until the invoice row has
    // been inserted.
    std::vector<std::pair<int, Money>> pending_;
    Money total_;
    qint64 rnr_ = 0;
};

// The invoices of the year with their count and total.
std::pair<int, Money> invoiceSummary(storage::Database& db, int year) {
    // Rechnungsjahr is compared as text, so the year is bound as a string; coalesce makes a year
    // without invoices give a total of 0 rather than NULL.
    const auto r = db.selectOne(QStringLiteral("SELECT count(*) AS n, coalesce(sum(Rechnungsbetrag), 0) AS t "
                                               "FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?"),
                                {QString::number(year)});
    return {r ? r->toInt("n") : 0, r ? r->money("t") : Money()};
}


// The invoice date: typed on the command line, or today after "Rechnungsdatum <today>", or the
// date typed into "Jahresrechnungen: Datum". A date that cannot date the year's postings is
// refused; the window then asks again. Nothing when refused or cancelled: a window nobody
// answers (the command line) cancels, so "Nein" never runs on with a date nobody chose.
std::optional<QString> invoiceDate(AppContext& app, const std::optional<QString>& typed, int year, int calendarYear) {
    // checkDate takes the text by reference and may rewrite it, so the checked form is what gets
    // returned; a year problem is shown and counts as a refusal.
    auto acceptable = [&](QString& text) {
        if (!checkDate(text, app.ui)) return false;
        const QString problem = invoiceDateProblem(text, year, calendarYear);
        if (problem.isEmpty()) return true;
        app.ui.error(problem);
        return false;
    };
    // A date given on the command line gets no second try: a refusal ends with nothing.
    if (typed) {
        QString text = *typed;
        if (!acceptable(text)) return std::nullopt;
        return text;
    }
    QString preset = formatDate(app.clock.today());
    // Declining today's date, or having it refused, moves on to the input window with today as its
    // preset.
    if (app.ui.confirmYesNo(QStringLiteral("Rechnungsdatum ") + preset)) {
        QString today = preset;
        if (acceptable(today)) return today;
    }
    // Asks until a date is accepted or the window is cancelled; a refused entry becomes the next
    // preset, so the user corrects it instead of typing it again.
    for (;;) {
        auto text = app.ui.askText(QStringLiteral("Jahresrechnungen: Datum"), QStringLiteral("Neues Rechnungsdatum eingeben:"),
                                   preset);
        if (!text) return std::nullopt;
        if (acceptable(*text)) return *text;
        preset = *text;
    }
}

}  // namespace

QString invoicesCreatedText() { return QStringLiteral("Jahresrechnungen bereits erstellt"); }

QString runCancelledText() { return QStringLiteral("Abgebrochen: es wurde nichts geändert."); }

// Inside a nested transaction, a uniform fee is copied to every assignment of the insurance, and a
// graduated one per step (ENr matched to StaffelNr); other kinds are left alone.
bool refreshInsuranceFees(AppContext& app, int year) {
    storage::Database& db = app.db;
    try {
        storage::Transaction step(db);
        for (const storage::Row& v : db.select(QStringLiteral("SELECT VNr, Beitragsart, Beitrag FROM VERSICHERUNG "
                                                              "WHERE Jahr = ? ORDER BY Nummer"),
                                               {year})) {
            const QString kind = v.text("Beitragsart");
            if (kind == kFeeUniform) {
                storage::updateRows(db, QStringLiteral("MITGLIED_VERSICHERUNG"), {{"Betrag", storage::mv(v.money("Beitrag"))}},
                                    QStringLiteral("VNr = ?"), {v.integer("VNr")});
            } else if (kind == kFeeGraduated) {
                for (const storage::Row& s : db.select(QStringLiteral("SELECT ENr, Betrag FROM STAFFELBEITRAG WHERE VNr = ?"),
                                                       {v.integer("VNr")}))
                    storage::updateRows(db, QStringLiteral("MITGLIED_VERSICHERUNG"), {{"Betrag", storage::mv(s.money("Betrag"))}},
                                        QStringLiteral("VNr = ? AND StaffelNr = ?"), {v.integer("VNr"), s.integer("ENr")});
            }
        }
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        // When the enclosing transaction itself is gone, the error goes up to the run's handler;
        // otherwise only this refresh is undone and the message is shown.
        if (e.transactionLost()) throw;  // the run has failed as a whole
        app.ui.error(QStringLiteral("Die Beitragsätze konnten nicht vollständig aktualisiert werden!"));
        return false;
    }
}

// Calls the database overload by its qualified name, so this AppContext overload does not call
// itself; the nested transaction makes the marking all or nothing.
bool markInvoicedPersons(AppContext& app) {
    storage::Database& db = app.db;
    try {
        storage::Transaction step(db);
        billing::markInvoicedPersons(db);
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Person"), e.messages(), e.technical());
        return false;
    }
}

// Deletes and then inserts the year's row, so a repeated call replaces it. Without a VEREIN row
// the prices are 0 and the texts are empty or use the given fallbacks; only the community-work
// texts have no fallback.
void fillInvoiceData(storage::Database& db, int year) {
    storage::deleteRows(db, QStringLiteral("RECHNUNGSDATEN"), QStringLiteral("Jahr = ?"), {year});
    const auto v = db.selectOne(QStringLiteral("SELECT * FROM VEREIN ORDER BY rowid LIMIT 1"));
    auto text = [&](const char* field, const char* fallback) {
        const QString t = v ? v->text(QString::fromLatin1(field)) : QString();
        return t.isEmpty() && fallback ? QString::fromUtf8(fallback) : t;
    };
    storage::Values values{{"Jahr", year},
                           {"Wohnpreis", storage::mv(Money::fromDouble(v ? v->real("Wohnpreis") : 0))},
                           {"Grundsteuerpreis", storage::mv(Money::fromDouble(v ? v->real("Grundsteuerpreis") : 0))},
                           {"TextGemArb", text("TextGemArbeit", nullptr)},
                           {"KurztextGemArb", text("KurztextGemArbeit", nullptr)},
                           {"TextBeitrag1", text("TextBeitrag1", "Beitrag 1")},
                           {"TextBeitrag2", text("TextBeitrag2", "Beitrag 2")},
                           {"KurztextBeitrag1", text("KurztextBeitrag1", "Beitr. 1")},
                           {"KurztextBeitrag2", text("KurztextBeitrag2", "Beitr. 2")}};
    // Insurance and levy names go to per-position columns: UMLAGE number 3 fills TextU3 and
    // KurztextU3. Rows numbered outside 1–10 are skipped.
    const std::pair<const char*, const char*> kinds[] = {{"VERSICHERUNG", "V"}, {"UMLAGE", "U"}};
    for (const auto& [table, letter] : kinds)
        for (const storage::Row& r : db.select(QStringLiteral("SELECT Nummer, Bezeichnung, Kurzbezeichnung FROM ") +
                                                   QString::fromLatin1(table) + QStringLiteral(" WHERE Jahr = ?"),
                                               {year})) {
            const int pos = r.toInt("Nummer");
            if (pos < 1 || pos > 10) continue;
            values.push_back({QStringLiteral("Text%1%2").arg(QString::fromLatin1(letter)).arg(pos), r.text("Bezeichnung")});
            values.push_back(
                {QStringLiteral("Kurztext%1%2").arg(QString::fromLatin1(letter)).arg(pos), r.text("Kurzbezeichnung")});
        }
    storage::insertRow(db, QStringLiteral("RECHNUNGSDATEN"), values);
}

// The RunScope here opens no transaction of its own and works inside the caller's. A failed fill
// ends the step at once with one counted error.
StepOutcome createInvoices(AppContext& app, int year, const QString& date) {
    storage::Database& db = app.db;
    StepOutcome out;
    out.protocol << QStringLiteral("Erstellung der Jahresrechnungen für ") + QString::number(year);
    storage::RunScope run(app, {.caption = QStringLiteral("Jahresrechnungen"), .transaction = false});
    run.progress(QStringLiteral("Erstellen - Vorbereitungen"), 4);
    try {
        storage::Transaction step(db);
        fillInvoiceData(db, year);
        step.commit();
    } catch (const storage::StorageError&) {
        out.protocol << QStringLiteral("Fehler beim Füllen der allgemeinen Rechnungsdaten.");
        ++out.errors;
        return out;
    }
    const YearData data = loadYear(db, year, date);
    // Persons who already have an invoice for the year are left out, so no second invoice is made;
    // German collation with PNr as the tie-breaker fixes the order.
    const auto persons = db.select(QStringLiteral("SELECT PNr, Name, Vorname, Geschlecht, AdrZusatz, Strasse, LKZ, PLZ, Ort, "
                                                  "Mitglied, Partner, Beitragsschluessel FROM PERSON "
                                                  "WHERE coalesce(Geloescht, 0) = 0 AND Rechnung = 1 "
                                                  "AND NOT EXISTS (SELECT 1 FROM JAHRESRECHNUNG j WHERE j.PNr = PERSON.PNr "
                                                  "AND j.Rechnungsjahr = ?) "
                                                  "ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"),
                                   {QString::number(year)});
    InvoiceWriter writer(db, data);
    const int n = int(persons.size());
    // The persons whose invoice came out beyond what the money type and a payment can hold.
    std::set<int> overflowing;
    run.progress(QStringLiteral("Erstellen für %1 Personen").arg(n), n);
    const ItemOutcome done = eachItemPosted(
        run, n,
        [&](int i) {
            try {
                writer.write(persons[size_t(i)]);
            } catch (const MoneyOverflow&) {
                // Only MoneyOverflow is caught here, so the protocol line can name the reason; the
                // person then counts as failed.
                overflowing.insert(i);
                return false;
            }
            return true;
        },
        [](bool) {},
        [&](int i) {
            const storage::Row& p = persons[size_t(i)];
            QString line = QStringLiteral("Fehler: ") + p.text("PNr") + u':' + p.text("Name") + u',' + p.text("Vorname");
            if (overflowing.count(i)) line += QStringLiteral(": ") + QString::fromUtf8(MoneyOverflow().what());
            out.protocol << line;
        });
    out.done = done.done;
    out.errors += done.errors;
    out.cancelled = done.cancelled;
    (void)run.finish();  // the window closes before the messages (a phase leaves it to its run)
    for (int i : overflowing) {
        const storage::Row& p = persons[size_t(i)];
        app.ui.error(QStringLiteral("Die Jahresrechnung für %1, %2 (Person %3) übersteigt den Höchstbetrag von %4 €. "
                                    "Bitte Preise, Beiträge und Flächen prüfen.")
                         .arg(p.text("Name"), p.text("Vorname"), p.text("PNr"), kLargestTypedAmount.toGerman()));
    }
    return out;
}

// An invoice is dropped only when every listed amount is 0 or NULL; the columns not listed here do
// not keep an invoice.
int dropEmptyInvoices(storage::Database& db, int year) {
    QStringList zero{"Rechnungsbetrag", "Pacht", "Wohn", "PauschWohn", "Grundsteuer", "BeitragV", "BeitragL",
                     "BeitragEPV", "BeitragEPL", "Stromgeld", "Wassergeld", "GutGemArb", "AntGemArb"};
    for (int i = 1; i <= 10; ++i) zero << QStringLiteral("Vers%1").arg(i) << QStringLiteral("Um%1").arg(i);
    for (int i = 1; i <= 5; ++i) zero << QStringLiteral("BetragInd%1").arg(i);
    QString condition = QStringLiteral("Rechnungsjahr = ?");
    for (const QString& f : zero) condition += QStringLiteral(" AND coalesce(") + f + QStringLiteral(", 0) = 0");
    const QVariantList year_{QString::number(year)};
    // The lines go first: once the invoices are deleted, the subquery would find nothing and the
    // lines would remain.
    db.exec(QStringLiteral("DELETE FROM RECHNUNGSDETAIL WHERE Rechnungsnr IN (SELECT Rechnungsnr FROM JAHRESRECHNUNG "
                           "WHERE ") + condition + u')',
            year_);
    storage::deleteRows(db, kInvoiceTable, condition, year_);
    // changes() counts the last statement, the invoice deletion, not the deleted lines.
    return db.changes();
}

// Refused before any change when the backup fails, the status is missing, JErstellung already
// reaches the billing year, or no date is chosen.
std::optional<InvoiceRunResult> runInvoiceCreation(AppContext& app, const std::optional<QString>& date) {
    storage::Database& db = app.db;
    if (!storage::automaticBackup(app, QString::fromUtf8(kInvoiceRunBackup))) return std::nullopt;
    const auto status = storage::readProgramStatus(db);
    if (!status) return std::nullopt;
    const int year = status->Jahresrechnung;
    if (status->JErstellung >= year) {
        app.ui.information(invoicesCreatedText());
        return std::nullopt;
    }
    const auto day = invoiceDate(app, date, year, status->Kalenderjahr);
    if (!day) return std::nullopt;

    // One transaction for the whole run, every person whole or not at all inside it; the
    // protocol lists the last step and outlives a rollback.
    storage::RunScope run(app, {.caption = QStringLiteral("Jahresrechnungen"),
                                .clearProtocol = true,
                                .errorContext = QStringLiteral("Jahresrechnung")});
    if (!run.started()) return std::nullopt;
    InvoiceRunResult result;
    QStringList protocol;
    // Copies the step's protocol into the run protocol just before each cancel, fail or finish, so
    // it survives a rollback.
    auto keepProtocol = [&] {
        for (const QString& line : protocol) run.protocol(line);
    };
    try {
        (void)refreshInsuranceFees(app, year);  // a failure was shown; the run goes on
        // Unlike the fee refresh, a failed marking stops the run.
        if (!markInvoicedPersons(app)) return std::nullopt;

        StepOutcome created = createInvoices(app, year, *day);
        // Each step replaces the protocol, so the run protocol lists only the last step.
        protocol = created.protocol;
        if (created.cancelled) {
            keepProtocol();
            (void)run.cancel(runCancelledText());
            return std::nullopt;
        }
        if (created.errors > 0) {
            // Nothing of the run stays: no invoice, JErstellung as it was.
            keepProtocol();
            (void)run.fail(QStringLiteral("Fehler bei der Erstellung der Jahresrechnungen!"));
            result.showProtocol = true;
            return result;
        }
        // No WHERE clause: every row of PROGRAMMSTATUS gets the year.
        db.exec(QStringLiteral("UPDATE PROGRAMMSTATUS SET JErstellung = ?"), {year});
        // Runs before the payment-type check, so persons whose invoice is dropped do not block the
        // run.
        dropEmptyInvoices(db, year);
        // An invoice without a payment type would be in no SEPA file, get no payment code and be
        // picked by no print filter: nobody would ever be asked to pay it.
        if (const auto unpaid = invoicesWithoutPaymentType(db, year); !unpaid.empty()) {
            QStringList names;
            for (const auto& p : unpaid) {
                names << QStringLiteral("%1, %2 (%3)").arg(p.Name, p.Vorname).arg(p.PNr);
                protocol << QStringLiteral("Fehler: %1:%2,%3: keine Zahlungsart").arg(p.PNr).arg(p.Name, p.Vorname);
            }
            keepProtocol();
            // Singular or plural wording for one person or many.
            const QString who = unpaid.size() == 1 ? QStringLiteral("1 Person mit einer Rechnung hat")
                                                   : QStringLiteral("%1 Personen mit einer Rechnung haben").arg(unpaid.size());
            (void)run.fail(QStringLiteral("Die Jahresrechnungen wurden nicht erstellt: ") + who +
                           QStringLiteral(" keine Zahlungsart (Lastschrift, Überweisung oder Bar). Bitte eine Zahlungsart "
                                          "eintragen bei:\n") +
                           names.join(u'\n'));
            result.showProtocol = true;
            return result;
        }
        // Set before posting, so a posting that is taken back still reports the invoices as
        // created.
        result.created = true;

        // The postings share this nested transaction, which lets their rollback keep the invoices.
        storage::Transaction posting(db);
        StepOutcome posted = postAllInvoices(app, year);
        protocol = posted.protocol;
        if (posted.cancelled) {
            keepProtocol();
            (void)run.cancel(runCancelledText());
            return std::nullopt;
        }
        if (posted.errors == 0) {
            posting.commit();
            result.posted = true;
        } else {
            // The savepoint takes every posting back exactly; the unposted invoices stay.
            posting.rollback();
        }
    } catch (const storage::StorageError& e) {
        keepProtocol();
        (void)run.fail(e);
        return std::nullopt;
    }
    keepProtocol();
    // The run transaction is committed here; when finishing fails, nothing is reported.
    if (!run.finish()) return std::nullopt;
    if (!result.posted) {
        app.ui.error(QStringLiteral("Fehler bei der Sollstellung der Jahresrechnungen!"));
        result.showProtocol = true;
    }
    // Count and total are read after the commit, over every invoice of the year in the database.
    std::tie(result.invoices, result.total) = invoiceSummary(db, year);
    return result;
}

}  // namespace plvx::billing
