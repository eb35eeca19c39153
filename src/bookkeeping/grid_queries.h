#pragma once
// The queries behind the grids of the bookkeeping windows, kept with the logic so that a
// dialog names what it shows and holds no SQL. Each names its parameters in order.

#include <QString>

namespace plvx::bookkeeping {

// The accounts of a year (Jahr) in the chart window: IKNr, KNr, Bezeichnung, Saldo, SaldoText.
QString chartAccountsQuery();
// The accounts of a year (Jahr) below a number (KNr): IKNr, KNr, Bezeichnung.
QString accountsBelowQuery();
// The accounts of a year (Jahr) from one number to another (KNr, KNr): KNr, Bezeichnung.
QString accountsBetweenQuery();
// The tax accounts of a closing method (Abschlussart): Bezeichnung, Konto.
QString taxAccountsQuery();
// The vouchers of a year (Jahr) in entry order, with the account numbers as typed.
QString vouchersQuery();

}  // namespace plvx::bookkeeping
