#pragma once
// The print order of annual invoices: the column JAHRESRECHNUNG.RNr, 0 for an invoice not to be
// printed, else its place. The invoice letters and the transfer forms both number it, and the
// reports read the invoices with RNr > 0 in RNr order.

#include "storage/app_context.h"

#include <QtGlobal>
#include <vector>

namespace plvx::billing {

// "Name, Vorname", "Kolonie, Garten", "Postleitzahl".
enum class InvoiceOrder { NameVorname, KolonieGarten, Postleitzahl };

struct SelectedInvoice {
    qint64 Rechnungsnr = 0;
    qint64 PNr = 0;
};

// Clears RNr of every invoice of every year and numbers the selected ones 1, 2, … in the order:
// by the person's name, or postcode; or by the gardens in colony and garden order, each garden
// giving its place to the invoice of its first tenant (a person with several gardens keeps the
// last), followed by the selected invoices the walk did not reach, by name. All in one
// transaction: when anything fails, the marks are as they were and nothing may be printed.
// False after the storage error was shown with `failure` as its message.
[[nodiscard]] bool numberInvoices(AppContext& app, const std::vector<SelectedInvoice>& selected, InvoiceOrder order,
                                  const QString& failure);

}  // namespace plvx::billing
