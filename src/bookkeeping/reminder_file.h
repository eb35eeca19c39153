#pragma once
// The control file for reminder letters ("Steuerdatei Mahnungen"): the open annual invoices of a
// year are numbered in the order the treasurer chose (JAHRESRECHNUNG.RNr, every other invoice
// 0), then written as a semicolon-separated mail-merge file with the person's address, garden,
// colony steward and the invoice's amounts.

#include "bookkeeping/open_invoices.h"
#include "storage/app_context.h"

#include <QStringList>

namespace plvx::bookkeeping {

// The choices of "Sortieren nach", in the dialog's order.
struct ReminderOrderChoice {
    InvoiceOrder order;
    const char* caption;
};
const std::vector<ReminderOrderChoice>& reminderOrders();

// Marks the open invoices of `year` from 1 in `order`; every other invoice gets 0. Returns how
// many were marked. Throws StorageError (nothing changed then).
int numberOpenInvoices(storage::Database& db, int year, InvoiceOrder order);

// The file's lines: the column names, then one line per marked invoice in its order.
QStringList reminderFileLines(storage::Database& db);

// Writes the lines to `path` (Windows code page, CR LF), whole or not at all, and tells
// "Die Datei <path> wurde erstellt.". False after "Datei kann nicht angelegt werden" or
// "Fehler beim Schreiben der Datei!".
[[nodiscard]] bool writeReminderFile(AppContext& app, const QString& path);

// Numbering and file in one: what "Steuerdatei" and `open-invoices --reminder-file` do.
[[nodiscard]] bool createReminderFile(AppContext& app, int year, InvoiceOrder order, const QString& path);

}  // namespace plvx::bookkeeping
