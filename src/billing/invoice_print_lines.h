#pragma once
// The printed annual invoice as lines: what the letter says, line by line, with the position key
// (ZNr) that orders the lines, the amount columns and the style marks the report draws from, and
// the groups of lines with their running totals. Composed from the invoice row exactly as the run
// booked it; nothing is computed again here except the running totals of the groups.

#include "billing/payment_texts.h"
#include "common/money.h"
#include "storage/database.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::billing {

struct PrintLine {
    int ZNr = 0;
    QString TextLinks, TextMitte;
    Money BetragLinks, BetragRechts;  // zero prints nothing unless NullL / NullR
    int PosTL = 0;                    // 10 for the detail lines of a group
    bool Fett = false;
    bool ErsteZeile = false;
    int Folgezeilen = 0;
    bool Leerzeile = false;
    bool Unterstrichen = false;
    bool NullL = false, NullR = false;
    bool RahmenO = false;
    int block = 0;  // index into InvoicePrint::blocks
};

struct PrintBlock {
    Money Vorher, Nachher;  // the invoice's running total before and after the group
};

struct InvoicePrint {
    std::vector<PrintLine> lines;
    std::vector<PrintBlock> blocks;
    int Schlusszeilen = 0;
    int AnzahlSeiten = 0;  // 2, 3 or 4; 0 for a letter of one page (the field stays empty)
};

// What the letter takes besides the invoice row.
struct InvoicePrintTexts {
    QString currency = QStringLiteral("€");  // of the price texts
    QString TextBeitrag1, TextBeitrag2;      // the association's names of the two extra contributions
    storage::Row data;                       // RECHNUNGSDATEN of the year (names of insurances, levies; prices)
    QStringList debitText, transferText;     // text blocks "l" and "u", ten lines each
    QStringList cashText;                    // text block "b"
    QString debitDate, transferDate, cashDate;  // the dates of the three (RECHNUNGSTEXT.Termin)
    PaymentAccount account;                  // the association's account the payment texts name
    QStringList signatory, enclosures;       // text blocks "z" and "a"
};

// The lines of one invoice (a row of JAHRESRECHNUNG with all its fields, and MandatID of the
// person's mandate of the year when there is one). `paymentKey` is the person's
// Zahlungsartschluessel: "l" takes the direct-debit text, "b" the cash text, any other the
// transfer text (payment_texts.h).
InvoicePrint composeInvoiceLines(const storage::Row& invoice, const QString& paymentKey, const InvoicePrintTexts& texts);

// The kept lines of a text block: trailing empty lines dropped, inner empty lines kept.
QStringList keptTextLines(const QStringList& lines);

// Pages a letter of n lines takes: 2 above 30, 3 above 60, 4 above 90, else 0 (one page).
int pagesForLines(int lineCount);

// "0,3500 €": a price with four decimals and the currency.
QString priceText(Money price, const QString& currency);
// An area as stored: "350", "12,5".
QString areaText(double area);

}  // namespace plvx::billing
