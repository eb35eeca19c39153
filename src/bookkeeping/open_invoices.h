#pragma once
// The open annual invoices of a year: every invoice whose remaining amount is not 0.

#include "common/money.h"
#include "storage/database.h"

#include <vector>

namespace plvx::bookkeeping {

struct OpenInvoice {
    int Rechnungsnr = 0;
    int PNr = 0;
    QString Bezeichnung;
    QString Name, Vorname, PLZ, Ort;
    Money Rechnungsbetrag, Restbetrag;
};

enum class InvoiceOrder { Rechnung, Name, Plz, Kolonie };

// In the order asked for: by invoice name, by the person's name, by postcode, or by the
// person's garden (colony, then garden; persons without a garden after them by name).
std::vector<OpenInvoice> openInvoices(storage::Database& db, int year, InvoiceOrder order = InvoiceOrder::Rechnung);

// "Es sind keine offenen Jahresrechnungen für dieses Jahr vorhanden."
QString noOpenInvoicesText();

}  // namespace plvx::bookkeeping
