#pragma once
// What still names an account besides its own row. An account that anything names must stay:
// deleting it would leave bookings, voucher lines, sheets or settings pointing nowhere.

#include "storage/database.h"

namespace plvx::bookkeeping {

struct Account;

struct AccountReferences {
    bool asKonto = false;           // BUCHUNG.Konto
    bool asGegenkonto = false;      // BUCHUNG.Gegenkonto
    bool asSteuerkonto = false;     // BUCHUNG.Steuerkonto
    bool inVoucherLines = false;    // unposted VORBUCHUNG lines
    bool inAccountSheets = false;   // KONTENBLATT
    bool inInvoiceItems = false;    // RECHNUNGSPOSTEN income or expense account
    bool inPaymentSteering = false; // ZAHLUNGSSTEUERUNG, for accounts of open years
    bool inTaxKeys = false;         // STEUERSCHLUESSEL.KontonrIntern

    bool any() const {
        return asKonto || asGegenkonto || asSteuerkonto || inVoucherLines || inAccountSheets || inInvoiceItems ||
               inPaymentSteering || inTaxKeys;
    }
};

AccountReferences referencesOf(storage::Database& db, const Account& account);

}  // namespace plvx::bookkeeping
