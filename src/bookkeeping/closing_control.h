#pragma once
// Closing control of a bookkeeping year ("Abschlußsteuerung"): the closing method (b balance
// sheet, e income-surplus statement), its confirmation, and the tax accounts that belong to it.

#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

struct ClosingControlRow {
    int Jahr = 0;
    QString Abschlusstyp;  // "b" or "e"
    bool Bestaetigt = false;
    bool Gebucht = false;
};

std::optional<ClosingControlRow> closingControlOf(storage::Database& db, int year);

// The gate of voucher entry, payments, opening balances and the year-end closing.
bool isClosingConfirmed(storage::Database& db, int year);
QString closingNotConfirmedText();  // "Bitte erst Buchhaltungsform festlegen!"

// Captions of the main window's four closing commands for a method, in the order: create
// profit-and-loss, create balance, profit-and-loss structure, balance structure.
QStringList closingCommandCaptions(const QString& method);

// A row of STEUERKONTO shown for a method.
struct TaxAccountDef {
    QString Kennzeichen;
    QString Bezeichnung;
    int Konto = 0;
};
std::vector<TaxAccountDef> taxAccountDefs(storage::Database& db, const QString& method);

// The closing-control dialog's logic.
class ClosingControl {
public:
    explicit ClosingControl(AppContext& app);

    // Jahresabschluss, and the year after it while it lies before the calendar year.
    std::vector<int> years() const { return years_; }

    // Opening and change of year. With tax already posted in the year: the error
    // "Steuerkonten bereits bebucht, nur Anzeige möglich!" and display only. Otherwise the tax
    // accounts of the stored method are assigned to the tax keys and opened in the year.
    // False when that failed ("Fehler Konto anlegen!", rolled back).
    bool selectYear(int year);

    int year() const { return year_; }
    QString method() const { return method_; }
    QString storedMethod() const { return storedMethod_; }
    bool displayOnly() const { return displayOnly_; }

    // Chooses the method in the dialog; stored only by confirm(). False while display only.
    bool setMethod(const QString& method);

    // "OK": confirms the year; a changed method is stored and the tax accounts move to it.
    // False when a tax account could not be opened (rolled back, nothing confirmed).
    bool confirm();

private:
    struct KeyAssignment {
        QString key;
        int previousIknr = 0;
        int iknr = 0;
    };
    // Assigns the tax accounts of `method` to keys 1..4 and opens them in the year; inside the
    // caller's transaction. Nothing after "Fehler Konto anlegen!".
    std::optional<std::vector<KeyAssignment>> assignTaxAccounts(const QString& method);

    AppContext& app_;
    std::vector<int> years_;
    int year_ = 0;
    QString storedMethod_;
    QString method_;
    bool displayOnly_ = false;
};

}  // namespace plvx::bookkeeping
