/*
 * Writes one settlement row through the RowInserter prepared in the constructor and returns the
 * database's last insert id as the row's RNr.
 */
#include "consumption/settlement_writers.h"

namespace plvx::consumption {

using storage::mv;

int SettlementInserter::insert(const SettlementRow& r) {
    // Values follow the constructor's column list in order; RFNr goes in as 0.
    insert_.insert({r.ZNr, r.ZNrSort, r.PNr, r.RTyp, r.Jahr, r.RDatum, r.Bezeichnung, r.Anrede,
                    r.Stand_Alt, r.Stand_Neu, r.VerbrTage, r.Verbrauch, r.Schwund, r.Anteil_Sch,
                    r.VerbrSumme, mv(r.Grund), mv(r.Preis), mv(r.NVerbrBetrag), mv(r.NettoBetrag),
                    r.ProzentS, mv(r.AnteilSteuer), mv(r.BruttoBetrag), mv(r.Voraus), mv(r.Guthaben),
                    mv(r.Schwundpauschale), r.TextInd1, mv(r.BetragInd1), r.TextInd2, mv(r.BetragInd2),
                    mv(r.RBetrag), 0});
    return int(db_.lastInsertId());
}

}  // namespace plvx::consumption
