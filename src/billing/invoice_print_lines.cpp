/*
 * Turns one booked invoice row into the lines of its letter. A Composer walks the sections in a
 * fixed order: plot, contributions, insurances, electricity, water, levies, community work,
 * individual items and the closing. Each section with something to print opens a PrintBlock and
 * appends PrintLines under its own ZNr base (100, 200 … 800, 1000, 1500, 1600, 1700), so sorting
 * by ZNr keeps that order. Every line stores the index of the block that was current when it was
 * added. Every block stores the running total before and after its amount. The text-block, page
 * and number helpers serve the Composer and are exported as well.
 */
#include "billing/invoice_print_lines.h"

#include "storage/invoice_text_blocks.h"

#include <QLocale>

namespace plvx::billing {

// Only trailing lines that are empty after trimming are dropped, one at a time from the end; a
// blank line between text lines stays, and a list of only blank lines becomes empty.
QStringList keptTextLines(const QStringList& lines) {
    QStringList kept = lines;
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty()) kept.removeLast();
    return kept;
}

// The thresholds are strict: 30 lines give 0 (one page), 31 give 2, 61 give 3, and 91 or more give
// 4, with no higher count.
int pagesForLines(int n) {
    if (n > 90) return 4;
    if (n > 60) return 3;
    if (n > 30) return 2;
    return 0;
}

// The sign is taken off first so that both the integral part (units / kScale) and the zero-padded
// four-digit fraction (units % kScale) stay non-negative, then it is put back in front; with a
// scale of 10000, −3500 units give "-0,3500 €".
QString priceText(Money price, const QString& currency) {
    const qint64 u = price.units();
    const qint64 a = u < 0 ? -u : u;
    QString s = QStringLiteral("%1,%2").arg(a / Money::kScale).arg(a % Money::kScale, 4, 10, QChar(u'0'));
    if (u < 0) s.prepend(u'-');
    return s + u' ' + currency;
}

QString areaText(double area) {
    // German formatting gives a comma and four decimals; trailing zeros and then a bare comma are
    // cut: 12.5 → "12,5000" → "12,5", and 350 → "350,0000" → "350," → "350".
    QString s = QLocale(QLocale::German).toString(area, 'f', 4);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u',')) s.chop(1);
    return s;
}

namespace {

// A column the row lacks gives an empty text instead of a read; used for the RECHNUNGSDATEN row
// and for invoice fields that may be absent.
QString textOf(const storage::Row& row, const QString& column) {
    return row.has(column) ? row.text(column) : QString();
}

// Holds the state of one letter: references to the invoice row and the texts, which must outlive
// it, the lines and blocks built so far, and the running total of the blocks.
class Composer {
public:
    Composer(const storage::Row& inv, const QString& paymentKey, const InvoicePrintTexts& t)
        : inv_(inv), key_(paymentKey), t_(t) {}

    // The call order fixes both the order of the blocks and their running totals; it matches the
    // rising ZNr bases. The page count is taken over every line, empty lines included. The result
    // is moved out, so run is meant to be called once.
    InvoicePrint run() {
        plot();
        contributions();
        // An insurance line joins the name TextV<i> from RECHNUNGSDATEN with the invoice's own
        // VersText<i>.
        itemGroup(300, QStringLiteral("Versicherungen"), QStringLiteral("Vers"), QStringLiteral("VersSumme"),
                  [&](int i) -> QString {
                      return QStringLiteral("  ") + textOf(t_.data, QStringLiteral("TextV%1").arg(i)) + u' ' +
                             inv_.text(QStringLiteral("VersText%1").arg(i));
                  });
        // Electricity and water print only when the invoice's flag is set, and then even when the
        // amount is zero.
        settlement(400, QStringLiteral("Strom"), QStringLiteral("Stromgeld   (s. Anlage)"), QStringLiteral("Stromgeld"));
        settlement(500, QStringLiteral("Wasser"), QStringLiteral("Wassergeld   (s. Anlage)"), QStringLiteral("Wassergeld"));
        itemGroup(600, QStringLiteral("Umlagen"), QStringLiteral("Um"), QStringLiteral("UmlSumme"),
                  [&](int i) -> QString { return QStringLiteral("  ") + textOf(t_.data, QStringLiteral("TextU%1").arg(i)); });
        communityWork();
        individual();
        closing();
        out_.AnzahlSeiten = pagesForLines(int(out_.lines.size()));
        return std::move(out_);
    }

private:
    Money m(const QString& field) const { return inv_.money(field); }

    // Lines added after this call belong to the new block until the next call. Vorher/Nachher:
    // with 120 before and 45 added, the block shows 120 and 165.
    void startBlock(Money amount) {
        PrintBlock b;
        b.Vorher = running_;
        running_ += amount;
        b.Nachher = running_;
        out_.blocks.push_back(b);
    }
    // The returned reference is invalidated by the next push_back, so each caller finishes with a
    // line before adding another.
    PrintLine& add(int znr, const QString& left = QString()) {
        PrintLine l;
        l.ZNr = znr;
        l.TextLinks = left;
        l.block = int(out_.blocks.size()) - 1;
        out_.lines.push_back(l);
        return out_.lines.back();
    }
    void empty(int znr) { add(znr).Leerzeile = true; }

    // All five plot amounts form one block. Lines count up from 100: with rent and land charges
    // only, 100 rent, 101 garden name, 102 empty, 103 charges, 104 empty.
    void plot() {
        const Money pacht = m(QStringLiteral("Pacht")), wohn = m(QStringLiteral("Wohn")),
                    pauschWohn = m(QStringLiteral("PauschWohn")), grund = m(QStringLiteral("Grundsteuer")),
                    pauschGrund = m(QStringLiteral("PauschGrundst"));
        if (pacht.isZero() && wohn.isZero() && pauschWohn.isZero() && grund.isZero() && pauschGrund.isZero()) return;
        startBlock(pacht + wohn + pauschWohn + grund + pauschGrund);
        int z = 100;
        auto pair = [&](const QString& left, const QString& middle, Money amount) {
            PrintLine& l = add(z++, left);
            l.TextMitte = middle;
            l.BetragRechts = amount;
            l.ErsteZeile = true;
            l.Folgezeilen = 1;
        };
        // The rent price is stored as a real on the invoice; the dwelling and land-tax prices come
        // from RECHNUNGSDATEN and print as zero when that row lacks them.
        if (!pacht.isZero()) {
            pair(QStringLiteral("Pacht "),
                 areaText(inv_.real(QStringLiteral("QmGarten"))) + QStringLiteral(" qm  (") +
                     priceText(Money::fromDouble(inv_.real(QStringLiteral("Pachtpreis"))), t_.currency) + QStringLiteral("/qm)"),
                 pacht);
            add(z++, QStringLiteral("  ") + inv_.text(QStringLiteral("Gartenbezeichnung")));
            empty(z++);
        }
        if (!wohn.isZero()) {
            pair(QStringLiteral("Wohnnutzungsentgelt "),
                 areaText(inv_.real(QStringLiteral("QmWohn"))) + QStringLiteral(" qm  (") +
                     priceText(t_.data.has(QStringLiteral("Wohnpreis")) ? t_.data.money(QStringLiteral("Wohnpreis")) : Money(),
                               t_.currency) +
                     QStringLiteral("/qm)"),
                 wohn);
            empty(z++);
        }
        if (!pauschWohn.isZero()) {
            pair(QStringLiteral("Wohnnutzungsentgelt  "), QString(), pauschWohn);
            empty(z++);
        }
        if (!grund.isZero()) {
            pair(QStringLiteral("öffentl. rechtl. Lasten  "),
                 areaText(inv_.real(QStringLiteral("QmGrundst"))) + QStringLiteral(" qm  (") +
                     priceText(t_.data.has(QStringLiteral("Grundsteuerpreis")) ? t_.data.money(QStringLiteral("Grundsteuerpreis"))
                                                                             : Money(),
                               t_.currency) +
                     QStringLiteral("/qm)"),
                 grund);
            empty(z++);
        }
        if (!pauschGrund.isZero()) {
            pair(QStringLiteral("öffentl. rechtl. Lasten    "), QString(), pauschGrund);
            empty(z++);
        }
    }

    // A heading, detail lines with indent 10 and the left amount, a closing sum and an empty
    // line; the heading counts the lines after it.
    void detailGroup(int base, const QString& heading, const std::vector<PrintLine>& details, const QString& sumText,
                     Money sum) {
        // The block adds the stored sum, not the sum of the detail lines. The details are copied
        // by value so that ZNr, indent and block can be set. Two details give base+1 and base+2,
        // the sum base+3, the empty line base+4 and Folgezeilen 4.
        startBlock(sum);
        const size_t head = out_.lines.size();
        PrintLine& h = add(base, heading);
        h.ErsteZeile = true;
        int k = 0;
        for (PrintLine d : details) {
            d.ZNr = base + ++k;
            d.PosTL = 10;
            d.block = int(out_.blocks.size()) - 1;
            out_.lines.push_back(d);
        }
        add(base + ++k, sumText).BetragRechts = sum;
        empty(base + ++k);
        // The heading is reached by its stored index because the reference h no longer holds after
        // the later push_backs.
        out_.lines[head].Folgezeilen = k;
    }

    void contributions() {
        const Money sum = m(QStringLiteral("BeitragSumme"));
        if (sum.isZero()) return;
        // The member's own name goes in the middle column only when some partner contribution is
        // non-zero, so that the member and partner lines can be told apart.
        const bool partner = !m(QStringLiteral("BeitragEPV")).isZero() || !m(QStringLiteral("BeitragEPL")).isZero() ||
                             !m(QStringLiteral("BeitragEP1")).isZero() || !m(QStringLiteral("BeitragEP2")).isZero();
        const QString own = partner ? inv_.text(QStringLiteral("Vorname")) + u' ' + inv_.text(QStringLiteral("Name")) : QString();
        const QString partnerName = inv_.text(QStringLiteral("NamePartner"));
        std::vector<PrintLine> details;
        auto line = [&](const QString& left, const QString& middle, const QString& field) {
            const Money a = m(field);
            if (a.isZero()) return;
            PrintLine l;
            l.TextLinks = left;
            l.TextMitte = middle;
            l.BetragLinks = a;
            details.push_back(l);
        };
        // Each own line is followed by the partner's line of the same kind; the line lambda leaves
        // out zero amounts.
        line(QStringLiteral("  Verein"), own, QStringLiteral("BeitragV"));
        line(QString(), partnerName, QStringLiteral("BeitragEPV"));
        line(QStringLiteral("  Verband"), own, QStringLiteral("BeitragL"));
        line(QString(), partnerName, QStringLiteral("BeitragEPL"));
        line(QStringLiteral("  ") + t_.TextBeitrag1, own, QStringLiteral("Beitrag1"));
        line(QString(), partnerName, QStringLiteral("BeitragEP1"));
        line(QStringLiteral("  ") + t_.TextBeitrag2, own, QStringLiteral("Beitrag2"));
        line(QString(), partnerName, QStringLiteral("BeitragEP2"));
        detailGroup(200, QStringLiteral("Beitrag"), details, QStringLiteral("Gesamtbeitrag"), sum);
    }

    template <typename Name>
    void itemGroup(int base, const QString& heading, const QString& prefix, const QString& sumField, Name name) {
        const Money sum = m(sumField);
        if (sum.isZero()) return;
        std::vector<PrintLine> details;
        // Ten numbered fields per group; zero fields are skipped, while the heading and sum print
        // whenever the stored sum is non-zero.
        for (int i = 1; i <= 10; ++i) {
            const Money a = m(prefix + QString::number(i));
            if (a.isZero()) continue;
            PrintLine l;
            l.TextLinks = name(i);
            l.BetragLinks = a;
            details.push_back(l);
        }
        detailGroup(base, heading, details, QStringLiteral("Summe"), sum);
    }

    void settlement(int base, const QString& flag, const QString& text, const QString& field) {
        if (!inv_.boolean(flag)) return;
        startBlock(m(field));
        PrintLine& l = add(base, text);
        l.BetragRechts = m(field);
        l.ErsteZeile = true;
        l.Folgezeilen = 1;
        empty(base + 1);
    }

    void communityWork() {
        const Money sum = m(QStringLiteral("GemArb")), credit = m(QStringLiteral("GutGemArb")),
                    share = m(QStringLiteral("AntGemArb"));
        if (sum.isZero() && credit.isZero() && share.isZero()) return;
        startBlock(sum);
        PrintLine& h = add(700, textOf(t_.data, QStringLiteral("TextGemArb")));
        h.ErsteZeile = true;
        h.Folgezeilen = 4;
        PrintLine& a = add(701, QStringLiteral("  Anteil"));
        a.BetragLinks = share;
        a.PosTL = 10;
        a.NullL = true;
        PrintLine& g = add(702, QStringLiteral("  Guthaben"));
        g.BetragLinks = credit;
        g.PosTL = 10;
        g.NullL = true;
        PrintLine& s = add(703, QStringLiteral("Summe"));
        s.BetragRechts = sum;
        s.NullR = true;
        empty(704);
    }

    // Every non-zero item is its own block. Numbers count from 800 over the printed items only:
    // items 1 and 3 take 800 (801 empty) and 802 (803 empty). Items 1 and 2 add 2 closing lines
    // and items 3 to 5 add 3, so items 1 and 4 add 5.
    void individual() {
        int z = 800;
        for (int i = 1; i <= 5; ++i) {
            const Money a = m(QStringLiteral("BetragInd%1").arg(i));
            if (a.isZero()) continue;
            startBlock(a);
            PrintLine& l = add(z++, inv_.text(QStringLiteral("TextInd%1").arg(i)));
            l.BetragRechts = a;
            if (i == 1) {
                l.ErsteZeile = true;
                l.Folgezeilen = 1;
            }
            empty(z++);
            out_.Schlusszeilen += i >= 3 ? 3 : 2;
        }
    }

    // Lines of a text block at base + 21 − m … base + 20.
    int textBlock(int base, const QStringList& lines) {
        const QStringList kept = keptTextLines(lines);
        const int n = int(kept.size());
        for (int t = 0; t < n; ++t) add(base + 21 - n + t, kept.at(t));
        return n;
    }

    // At most twenty lines, so that they stay between the total and the greeting.
    QStringList paymentText(Money total) const {
        // The code from the payment key picks the date, the stored text and the shipped default
        // for paymentTextLines; the cut to 20 keeps the lines at 1501 to 1520, below the greeting
        // at 1602.
        const QString code = paymentBlockCode(key_);
        const bool debit = code == u"l", cash = code == u"b";
        PaymentFacts f;
        f.amount = total;
        f.currency = t_.currency;
        f.date = paymentDate(debit ? t_.debitDate : cash ? t_.cashDate : t_.transferDate, textOf(inv_, QStringLiteral("Rechnungsdatum")));
        f.invoiceNumber = inv_.has(QStringLiteral("Rechnungsnr")) ? inv_.integer(QStringLiteral("Rechnungsnr")) : 0;
        f.mandateId = textOf(inv_, QStringLiteral("MandatID"));
        f.account = t_.account;
        const QStringList& stored = debit ? t_.debitText : cash ? t_.cashText : t_.transferText;
        return paymentTextLines(stored, storage::shippedTextLines(code), f).mid(0, 20);
    }

    void closing() {
        // The total, the texts and the greeting form the last group; it adds nothing.
        startBlock(Money());
        const Money total = m(QStringLiteral("Rechnungsbetrag"));
        // A negative total is labelled as a credit; the line is bold with a rule above it.
        PrintLine& t = add(1000, total.isNegative() ? QStringLiteral("Rechnungsbetrag (Guthaben)") : QStringLiteral("Rechnungsbetrag"));
        t.BetragRechts = total;
        t.Fett = true;
        t.RahmenO = true;
        empty(1001);
        out_.Schlusszeilen += 2;

        out_.Schlusszeilen += textBlock(1500, paymentText(total));

        empty(1601);
        add(1602, QStringLiteral("Mit freundlichen Grüßen"));
        empty(1603);
        empty(1604);
        out_.Schlusszeilen += 2;
        // Signatory lines take 1626−n to 1625; with two names they are 1624 and 1625 and the extra
        // empty line is 1623.
        const int signatory = textBlock(1605, t_.signatory);
        // One more line of room for the handwritten signature, right above the names: 1602 + n
        // would share its number with the greeting or the empty lines below it for n < 3, and
        // lines of one number print in no fixed order.
        empty(1625 - signatory);
        out_.Schlusszeilen += signatory;

        // Enclosure lines take 1721−n to 1720. The two empty lines and the underlined heading at
        // 1705 print only when there is at least one enclosure line.
        const int enclosures = textBlock(1700, t_.enclosures);
        if (enclosures > 0) {
            empty(1700);
            empty(1701);
            add(1705, QStringLiteral("Anlagen")).Unterstrichen = true;
            out_.Schlusszeilen += enclosures + 2;
        }
    }

    const storage::Row& inv_;
    QString key_;
    const InvoicePrintTexts& t_;
    InvoicePrint out_;
    // Starts at zero for each Composer, so the first block's Vorher is zero.
    Money running_;
};

}  // namespace

// A new Composer per invoice, so running totals never carry over from one letter to the next.
InvoicePrint composeInvoiceLines(const storage::Row& invoice, const QString& paymentKey, const InvoicePrintTexts& texts) {
    return Composer(invoice, paymentKey, texts).run();
}

}  // namespace plvx::billing
