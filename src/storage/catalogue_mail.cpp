// Tables of the dispatch by e-mail: the association's mail account and the record of every
// invoice or reminder sent (or refused) by e-mail.
#include "storage/catalogue.h"

namespace plvx::storage {

std::vector<TableDef> mailTables() {
    return {
        // One row (Nr 1): the SMTP account the association sends from and the texts of its
        // messages (the invoice's and the reminder's). The account's password is never kept here (mail/secret_store.h).
        introducedIn(5, table("MAILKONTO",
                              {integer("Nr"), text("Server", 253), integer("Port"), text("Verschluesselung", 8),
                               text("Benutzer", 254), text("Absender", 254), text("AbsenderName", 80),
                               text("Betreff", 200), memo("Text"), text("ErinnerungBetreff", 200),
                               memo("ErinnerungText")},
                              {"Nr"})),

        // One row per message tried: to which address, when, and whether it went. A refusal keeps
        // the server's answer; Papier marks an invoice that goes out on paper because of it.
        // Art: "r" annual invoice, "m" reminder of an open invoice.
        introducedIn(5, table("MAILVERSAND",
                              {autonumber("VNr"), integer("Rechnungsnr") | required, text("Art", 1) | required,
                               text("Adresse", 254), text("Zeitpunkt", 19), boolean("Versendet"), boolean("Papier"),
                               text("Antwort", 255)},
                              {"VNr"}, {index("Rechnungsnr", {"Rechnungsnr", "Art"})})),
    };
}

}  // namespace plvx::storage
