#pragma once
// Account sheets ("Kontenblätter"): numbered printed pages of an account, each continuing after
// the previous one's last booking and carrying its totals over. A sheet and its lines are
// written together or not at all.

#include "common/money.h"
#include "storage/app_context.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

struct AccountSheet {
    int KBINr = 0;
    int Jahr = 0;
    int KontoNr = 0;  // IKNr
    int KBNr = 0;
    int BNrAnfang = 0, BNrEnde = 0;
    QString Ausdruck;
    Money SollUeber, HabenUeber, SaldoUeber, Soll, Haben, Saldo;
    Money EBWertUeber, EBWert;
    QString EBWertKzUeber, EBWertKz;
    int RNr = 0;
    bool EBWertDruck = false;
};

struct AccountSheetLine {
    QString Datum;
    int Gegenkonto = 0;  // IKNr; 0 on a tax-account line
    QString Text;
    QString BelegNr;
    QString Steuerschluessel;
    double Prozent = 0;
    Money UmsatzSoll, UmsatzHaben;
};

enum class SheetResult {
    Created,
    NothingNew,  // no (new) bookings for the account: nothing written
    Failed,      // refused or failed after a message: nothing written
};

class AccountSheets {
public:
    explicit AccountSheets(AppContext& app) : app_(app) {}

    // The next sheet of account `iknr` (numbers below 10000). With `print` the "nothing to do"
    // cases are told and the new sheet alone is marked for the printout (RNr = 1).
    [[nodiscard]] SheetResult createNext(int iknr, bool print);

    // "Kontenblatt erstellen": the question "Die Erstellung des Kontenblattes kann einige Minuten
    // dauern. …", then the next sheet with printing.
    [[nodiscard]] SheetResult createWithQuestion(int iknr);

    // "Aktuelle Kontenblätter erstellen": automatic backup (" - vor KtoBlatt"), the question, then
    // the next sheet of every account of the year, each marked for the printout. Returns the
    // number of new sheets (0 after "Es liegen keine neuen Buchungen vor."), nothing when the
    // backup failed, the user declined or the run failed (everything rolled back then).
    // With `print`, it is called before the commit when sheets were created (they are marked
    // for the printout then); the run is kept only when it returns true (its output complete).
    std::optional<int> createCurrent(int year, const std::function<bool()>& print = {});

    // "Kontenblätter prüfen": the accounts below 9000 with posted bookings after their last
    // sheet, one line each ("1200 Bank                           2026001 vom 01.03.2026").
    QStringList pending(int year);

    // "Kontenblätter drucken": the sheets of account `iknr` to choose from; nothing after "Kein
    // gültiges Konto, kein Kontenblattdruck möglich" (numbers from 10000) or "Keine Kontenblätter
    // vorhanden!".
    std::optional<std::vector<AccountSheet>> sheetsForPrint(int iknr);
    // Marks sheet `kbinr` alone for the printout.
    [[nodiscard]] bool markForPrint(int kbinr);

    std::vector<AccountSheet> sheetsOf(int iknr);
    std::vector<AccountSheetLine> linesOf(int kbinr);

private:
    // Works out and writes the next sheet inside the caller's transaction; throws on storage
    // errors. `tell` shows the "nothing to do" messages.
    SheetResult writeNext(int iknr, bool tell, int* kbinr);
    AppContext& app_;
};

}  // namespace plvx::bookkeeping
