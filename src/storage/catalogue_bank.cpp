// Tables of the SEPA files: message, payment blocks, transactions and the register of
// the written files.
#include "storage/catalogue.h"

namespace plvx::storage {

std::vector<TableDef> bankTables() {
    return {
        // One row per message; the file number is filled in once the file is written.
        table("GROUPHEADER",
              {text("MessageID", 35), integer("DateiNr"), date("CreDate"), time("CreTime"),
               integer("NumberOfTransactions"), money("ControlSum"), text("AuftraggeberName", 70)},
              {"MessageID"}, {index("iDateiNr", {"DateiNr"})}),

        // A direct debit's two blocks are found by message and sequence type.
        table("PAYMENTINFO",
              {text("InfoID", 35), text("MessageID", 35), text("PaymentMethod", 5), text("BatchBooking", 5),
               integer("NumberOfTransactions"), money("ControlSum"), text("ServiceLevelCode", 10),
               text("LocalInstrumentCode", 5), text("SequenceType", 5), date("RequestedDate"),
               text("AuftraggeberName", 70), text("IBAN", 34), text("BIC", 11), text("CreditorID", 40),
               text("ChargeBearer", 5)},
              {"InfoID"}, {index("iMessageID", {"MessageID", "SequenceType"})}),

        // PaymentID is the invoice number, so an invoice is in at most one file.
        table("PAYMENT",
              {text("PaymentID", 15), text("InfoID", 35), integer("PNr"), text("Jahr", 4), money("InstructedAmount"),
               text("MandatID", 35), date("SignDate"), boolean("AmendmentIndicator"), text("OriginalMandatID", 35),
               text("OriginalCreditorName", 40), text("OriginalCreditorID", 40), text("OriginalIBAN", 34),
               text("OriginalBIC", 11), text("IBAN", 34), text("BIC", 11), text("RemittanceInfo", 140),
               text("NameZahler", 70), boolean("First")},
              {"PaymentID"}, {index("iJahrNameZahler", {"Jahr", "NameZahler"})}),

        table("SEPADATEI",
              {integer("DateiNr"), text("Jahr", 4), text("Typ", 1), date("Erstellungsdatum"), text("IBAN", 34),
               text("BIC", 11), boolean("OK"), integer("AnzahlSaetze"), text("DateiName", 20)},
              {"DateiNr"}),
    };
}

}  // namespace plvx::storage
