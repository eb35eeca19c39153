#pragma once
// Voucher entry ("Belegbuchung"): vouchers are typed as lines of VORBUCHUNG, checked and
// corrected there, optionally grouped under a reconciliation sum, and then posted in one run.
// This is the window's logic; the dialog binds its fields to draft() and calls the operations.

#include "common/money.h"
#include "storage/app_context.h"
#include "storage/row_writer.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

inline constexpr int kVoucherLimit = 150;    // no new line while more are unposted
inline constexpr int kVoucherWarnLimit = 140;
inline constexpr int kLineStep = 100;

// The line being typed or corrected; account fields hold the typed four-digit numbers.
struct VoucherDraft {
    int Nr = 0;  // VORBUCHUNG.Nr; 0 for a new line
    int Zeile = 0;
    QString Datum;
    QString Konto;
    QString Gegenkonto;
    QString Betrag;
    QString Buchungstyp = QStringLiteral("s");
    QString Belegnr;
    QString Text;
    QString Steuerschluessel = QStringLiteral("0");
};

// A stored line as the line list shows it.
struct VoucherLine {
    int Nr = 0;
    int Zeile = 0;
    int Jahr = 0;
    int Konto = 0;       // IKNr
    int Gegenkonto = 0;  // IKNr
    int KontoKNr = 0;
    int GegenkontoKNr = 0;
    Money Betrag;
    QString Buchungstyp;
    QString Datum;
    QString Belegnr;
    QString Text;
    QString Steuerschluessel;
    double Prozent = 0;
    bool Gebucht = false;
};

// The field that keeps the focus after a refused check.
enum class VoucherField { None, Datum, Konto, Gegenkonto, Betrag, Steuer, Zeile, Belegnr };

// "Vortrag" and "Gruppensumme" mark the control lines of a voucher group; the posting run treats
// a line so numbered as one (a trailing "Vortrag" line is deleted unposted). Typed as a voucher
// number they are refused: the error text, or empty when the number will do.
QString reservedVoucherNumberProblem(const QString& belegnr);

// Which tax choice the entry fields show: output VAT (keys 0, 1, 2) and input VAT (0, 3, 4).
struct TaxChoices {
    bool output = false;
    bool input = false;
    bool outputLocked = false;  // an automatic account fixed the key
    bool inputLocked = false;
};

struct PostingSummary {
    int posted = 0;
    int failed = 0;
};

class VoucherEntry {
public:
    explicit VoucherEntry(AppContext& app);

    // Opens the booking year: refused with "Bitte erst Buchhaltungsform festlegen!" while its
    // closing method is not confirmed. Deletes the year's posted lines and starts a new group.
    bool open(int year);
    int year() const { return year_; }
    QString currency() const;
    // Captions of the tax choices: "0" and the rates of keys 1 and 2 (output), 3 and 4 (input).
    QStringList outputTaxCaptions() const;
    QStringList inputTaxCaptions() const;

    bool lineOpen() const { return lineOpen_; }
    bool correctionMode() const { return correction_; }
    VoucherDraft& draft() { return draft_; }
    const VoucherDraft& draft() const { return draft_; }

    // Unposted lines over all years.
    int unpostedCount() const;

    // "Eingeben": a new line at the next line number. Refused beyond the limit.
    bool startLine();

    // Field checks while typing. Entering the date or account field offers the remembered value
    // when the field is empty.
    // The date falls back to the last date stored in this session, then to today when today lies
    // in the booking year.
    QString dateOnEnter() const;
    QString accountOnEnter() const;
    // The name of the booking year's account with the typed number, shown beside the field;
    // "unbekanntes Konto" for a number the year does not have, empty for an empty field.
    QString accountName(const QString& knrText) const;
    // Leaving the date: date check, "Datum liegt in der Zukunft!" (a warning),
    // "Falsches Buchungsjahr" (refused). An empty date is left alone.
    bool leaveDate(QString& date);
    // Leaving an account field: 9000 gives "Bitte EB-Wert über Menü buchen" and clears it; an
    // automatic account puts its tax key into the line.
    void leaveAccount(VoucherField which);
    TaxChoices taxChoices() const;
    // Leaving the voucher number: a reserved number (reservedVoucherNumberProblem) is refused.
    bool leaveBelegnr(const QString& belegnr);

    // "Übernehmen": the checks in order; the first failure shows its error and names the field.
    VoucherField storeLine();
    // "Abbrechen" while a line is open.
    void cancelLine();

    // Group control.
    Money reconciliationSum() const { return sum_; }
    QString reconciliationSumText() const { return sum_.toPlain(); }
    bool groupOpen() const { return groupOpen_; }
    int groupStartLine() const { return groupStart_; }
    int nextLineNumber() const { return nextLine_; }
    // "Vortrag" pressed: false in correction mode, or when the user keeps the open group.
    bool beginVortrag();
    // The values of the "Vortrag" dialog: amount, date, side "s"/"h", account number.
    VoucherField storeVortrag(const QString& amount, const QString& date, const QString& side, const QString& knr);
    // "Summe bestätigen": appends the closing line on 9801. False when nothing was done.
    bool confirmSum();

    // Correction mode.
    void startCorrection();
    void finishCorrection();
    // "Ändern" on a stored line.
    bool beginChange(int nr);
    // "Einfügen": asks "Einfügen in Zeile: " through the interaction.
    bool beginInsert();
    // "Löschen" on a stored line.
    bool deleteLine(int nr);

    // The lines of the booking year in line order.
    std::vector<VoucherLine> lines() const;

    // " buchen": posts the year's unposted lines. With `askRepeat` a run with failures asks
    // whether to repeat it.
    PostingSummary post(bool askRepeat);
    // " löschen": every line of the year, after the OK/Cancel question. True when deleted.
    bool deleteAllLines();
    // Closing the window: an open edit is cancelled, posted lines of the year are deleted.
    void close();

private:
    struct ResolvedAccount {
        int IKNr = 0;
        int KNr = 0;
        QString Steuerart;
        bool Automatisch = false;
        QString Steuerschluessel;
    };
    std::optional<ResolvedAccount> resolve(const QString& knrText) const;
    bool limitsAllowNewLine(bool forInsert);
    void addToSum(Money amount, const QString& side);
    // Inserts or updates the row; own transaction.
    void writeLine(const storage::Values& values, int nr);
    int accountIknr(int knr, bool groupSum);
    void deletePostedLines();

    enum class Edit { Append, Insert, Change };
    AppContext& app_;
    int year_ = 0;
    int nextLine_ = kLineStep;
    int groupStart_ = kLineStep;
    QString groupFirstSide_;
    bool groupOpen_ = false;
    Money sum_;
    QString rememberedAccount_;
    QString rememberedDate_;
    QString sessionDate_;  // the last stored line's date, kept over confirmed groups
    bool correction_ = false;
    bool lineOpen_ = false;
    Edit edit_ = Edit::Append;
    Money changedAmount_;  // taken out of the sum while a line is changed
    QString changedSide_;
    QString lockedKind_;   // tax kind fixed by an automatic account
    VoucherDraft draft_;
};

}  // namespace plvx::bookkeeping
