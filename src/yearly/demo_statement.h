#pragma once
// The bank statements of the demo association: what its bank sent in the first weeks of this
// year, made from the books' own open invoices, so that reading one in sorts its lines as a real
// statement would be sorted: transfers naming their invoice by number or by the structured
// reference, one naming only the payer, a debit of a supplier nobody has taught the program yet.
// Each is written as the bank's camt.053 file and read in through the same import as a file the
// treasurer downloads.

#include "bankimport/statement_data.h"
#include "billing/invoice_queries.h"
#include "storage/app_context.h"

#include <QDate>
#include <QString>

namespace plvx::yearly {

// How a transfer names the invoice it pays.
enum class PaidBy { Number, Reference, PayerOnly };

// A transfer from the invoice's person paying what is open on it, named as `how` says.
bankimport::StatementEntry demoTransfer(const billing::InvoiceSummary& invoice, int invoiceYear, PaidBy how,
                                        const QDate& day);

// A debit of `amount` to a payee the association has no rule for.
bankimport::StatementEntry demoDebit(const QString& payee, const QString& iban, const QString& text, Money amount,
                                     const QDate& day);

// The next statement of the association's first bank account, with its entries; written into
// `folder` as the bank's file and read in. Returns the statement's KANr, 0 when the import
// refused it (its message went to app.ui).
int readDemoStatement(AppContext& app, const QString& folder, std::vector<bankimport::StatementEntry> entries);

}  // namespace plvx::yearly
