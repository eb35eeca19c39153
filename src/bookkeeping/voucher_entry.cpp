/*
 * Manages the draft voucher table VORBUCHUNG for one booking year: open() must run first, since
 * every other call checks year_ and refuses or does nothing while it is 0. A line is opened by
 * startLine(), beginChange() or beginInsert(), validated and written by storeLine(), or dropped by
 * cancelLine(). Lines form groups: sum_ holds the group's running total, signed against the side
 * of the group's first line, and groupStart_ marks that first line. Lines below groupStart_ are
 * frozen. storeVortrag() opens a group with a carry-over line, confirmSum() closes it with a sum
 * line, and post() hands the unposted lines to postVoucherLines. Correction mode is required for
 * changing, inserting and deleting lines, and it blocks new lines, carry-overs and sum
 * confirmation.
 */
#include "bookkeeping/voucher_entry.h"
#include "bookkeeping/tax_rates.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/closing_control.h"
#include "bookkeeping/voucher_posting.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

using storage::Values;

namespace {

// These texts are both the voucher number and the text of the group lines. post() uses the
// carry-over number to recognise a carry-over line that has no vouchers after it.
const QString kVortrag = QStringLiteral("Vortrag");
const QString kGruppensumme = QStringLiteral("Gruppensumme");

// These accounts belong only to the lines that storeVortrag and confirmSum write. Typed lines must
// not use them, and beginChange refuses lines whose counter account is one of them.
bool isControlAccount(int knr) { return knr == kGroupCarryAccount || knr == kGroupSumAccount; }

// Message head shared by the limit notices; the caller supplies the end of the sentence.
QString limitText(const QString& tail) {
    return QStringLiteral("Es können maximal ") + QString::number(kVoucherLimit) + QStringLiteral("Belege\r\n") + tail;
}

}  // namespace

// Returns an empty string when the number is acceptable. The test trims and ignores case, so "
// vortrag " is refused as well.
QString reservedVoucherNumberProblem(const QString& belegnr) {
    const QString typed = belegnr.trimmed();
    for (const QString& reserved : {kVortrag, kGruppensumme})
        if (typed.compare(reserved, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Die Belegnummer \"%1\" ist für die Gruppenzeilen reserviert. Bitte eine andere "
                                  "Belegnummer eingeben!")
                .arg(typed);
    return {};
}

VoucherEntry::VoucherEntry(AppContext& app) : app_(app) {}

// The year must have a confirmed closing. Posted lines are removed before the next line number is
// computed. The maximum is taken over the whole table, not just this year, so Zeile values stay
// unique table-wide; writeLine and beginInsert check this with unfiltered counts.
bool VoucherEntry::open(int year) {
    if (!isClosingConfirmed(app_.db, year)) {
        app_.ui.information(closingNotConfirmedText());
        return false;
    }
    year_ = year;
    deletePostedLines();
    nextLine_ = int(app_.db.scalar(QStringLiteral("SELECT coalesce(max(Zeile), 0) FROM VORBUCHUNG")).toLongLong()) +
                kLineStep;
    // The next appended line starts a fresh group, so every existing line lies below groupStart_
    // and is frozen for beginChange and deleteLine.
    groupStart_ = nextLine_;
    sum_ = Money();
    groupOpen_ = false;
    groupFirstSide_.clear();
    correction_ = false;
    lineOpen_ = false;
    rememberedAccount_.clear();
    rememberedDate_.clear();
    sessionDate_.clear();
    return true;
}

QString VoucherEntry::currency() const { return currencyUnit(year_); }

// Rounds the rate to a whole number for a button caption: 19.0 becomes "19".
static QString rateCaption(storage::Database& db, const QString& key) {
    return QString::number(taxRateOfKey(db, key), 'f', 0);
}

// The captions follow the keys "0", "1", "2". inputTaxCaptions follows "0", "3", "4" in the same
// way.
QStringList VoucherEntry::outputTaxCaptions() const {
    return {QStringLiteral("0"), rateCaption(app_.db, QStringLiteral("1")), rateCaption(app_.db, QStringLiteral("2"))};
}

QStringList VoucherEntry::inputTaxCaptions() const {
    return {QStringLiteral("0"), rateCaption(app_.db, QStringLiteral("3")), rateCaption(app_.db, QStringLiteral("4"))};
}

// Counts unposted lines of every year; a Gebucht value of NULL counts as unposted too.
int VoucherEntry::unpostedCount() const {
    return app_.db.scalar(QStringLiteral("SELECT count(*) FROM VORBUCHUNG WHERE Gebucht IS NULL OR Gebucht = 0")).toInt();
}

// The count covers the lines already stored, so the refusal only comes once it exceeds
// kVoucherLimit. Above kVoucherWarnLimit the user is only informed and the line is still allowed.
// forInsert changes only the wording.
bool VoucherEntry::limitsAllowNewLine(bool forInsert) {
    const int n = unpostedCount();
    if (n > kVoucherLimit) {
        app_.ui.information(forInsert ? limitText(QStringLiteral(" auf einmal erfasst werden. Bitte erfasste Belege erst buchen."))
                                      : QStringLiteral("Es können maximal ") + QString::number(kVoucherLimit) +
                                            QStringLiteral(" Belege\r\nauf einmal erfasst werden.\r\n"
                                                           "Bitte erfasste Belege erst buchen."));
        return false;
    }
    if (n > kVoucherWarnLimit)
        app_.ui.information(limitText(QStringLiteral(" auf einmal erfasst werden. Bitte erfasste Belege bald buchen.")));
    return true;
}

// The Zeile is reserved by advancing nextLine_ before anything is stored; cancelLine hands it back
// for an appended line. The call is refused while a line is open, in correction mode, or before
// open().
bool VoucherEntry::startLine() {
    if (year_ == 0 || lineOpen_ || correction_) return false;
    if (!limitsAllowNewLine(false)) return false;
    draft_ = VoucherDraft{};
    draft_.Zeile = nextLine_;
    nextLine_ += kLineStep;
    edit_ = Edit::Append;
    lockedKind_.clear();
    lineOpen_ = true;
    return true;
}

// Order of precedence: the draft's own date, then the date of the last stored line, then the
// session date, then today.
QString VoucherEntry::dateOnEnter() const {
    if (!draft_.Datum.isEmpty()) return draft_.Datum;
    if (!rememberedDate_.isEmpty()) return rememberedDate_;
    // A confirmed group forgets its date, but the next voucher is mostly of the same day; the
    // first voucher of the session is mostly of today, when today lies in the booking year.
    if (!sessionDate_.isEmpty()) return sessionDate_;
    const QDate today = app_.clock.today();
    return today.year() == year_ ? formatDate(today) : QString();
}

// Empty input gives an empty name. Non-numeric input and numbers with no account in the year both
// give "unbekanntes Konto".
QString VoucherEntry::accountName(const QString& knrText) const {
    const QString text = knrText.trimmed();
    if (text.isEmpty()) return QString();
    bool ok = false;
    const int knr = text.toInt(&ok);
    const auto account = ok ? accountByNumber(app_.db, year_, knr) : std::nullopt;
    return account ? account->Bezeichnung : QStringLiteral("unbekanntes Konto");
}

// An empty account field is prefilled with the account of the last stored line; confirmSum clears
// that memory.
QString VoucherEntry::accountOnEnter() const { return draft_.Konto.isEmpty() ? rememberedAccount_ : draft_.Konto; }

// An empty date is accepted and normalised to empty; storeLine refuses it later. checkDate reports
// its own error and must pass before parseDate's result is dereferenced. A future date only warns,
// but a date outside year_ is refused.
bool VoucherEntry::leaveDate(QString& date) {
    if (date.trimmed().isEmpty()) {
        date.clear();
        return true;
    }
    if (!checkDate(date, app_.ui)) return false;
    const auto d = parseDate(date);
    if (*d > app_.clock.today()) app_.ui.warning(QStringLiteral("Datum liegt in der Zukunft!"));
    if (d->year() != year_) {
        app_.ui.error(QStringLiteral("Falsches Buchungsjahr"));
        return false;
    }
    return true;
}

// Only 1 to 4 plain digits are accepted, so signs, inner spaces or "12345" give nullopt without a
// lookup. The account is looked up in year_.
std::optional<VoucherEntry::ResolvedAccount> VoucherEntry::resolve(const QString& knrText) const {
    const QString t = knrText.trimmed();
    if (t.isEmpty() || t.size() > 4) return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    const auto a = accountByNumber(app_.db, year_, t.toInt());
    if (!a) return std::nullopt;
    return ResolvedAccount{a->IKNr, a->KNr, a->steuerart(), a->Automatisch, a->Steuerschluessel};
}

// The field is trimmed in place. The opening-balance account is cleared, because it is booked
// through its own menu. An automatic account forces its tax key ("0" when it has none) and locks
// the tax kind. When both accounts are automatic, the one left last wins.
void VoucherEntry::leaveAccount(VoucherField which) {
    QString& field = which == VoucherField::Konto ? draft_.Konto : draft_.Gegenkonto;
    field = field.trimmed();
    if (field.isEmpty()) return;
    if (field.toInt() == kOpeningBalanceAccount) {
        app_.ui.information(QStringLiteral("Bitte EB-Wert über Menü buchen"));
        field.clear();
        return;
    }
    const auto a = resolve(field);
    if (a && a->Automatisch) {
        draft_.Steuerschluessel = a->Steuerschluessel.isEmpty() ? QStringLiteral("0") : a->Steuerschluessel;
        lockedKind_ = a->Steuerart;
    }
}

// A tax group is offered when either account has that tax kind ("m" output, "v" input). The lock
// flags come only from the last automatic account seen by leaveAccount.
TaxChoices VoucherEntry::taxChoices() const {
    TaxChoices t;
    for (const QString& f : {draft_.Konto, draft_.Gegenkonto}) {
        const auto a = resolve(f);
        if (!a) continue;
        if (a->Steuerart == QLatin1String("m")) t.output = true;
        if (a->Steuerart == QLatin1String("v")) t.input = true;
    }
    t.outputLocked = lockedKind_ == QLatin1String("m");
    t.inputLocked = lockedKind_ == QLatin1String("v");
    return t;
}

bool VoucherEntry::leaveBelegnr(const QString& belegnr) {
    const QString problem = reservedVoucherNumberProblem(belegnr);
    if (problem.isEmpty()) return true;
    app_.ui.error(problem);
    return false;
}

// Amounts on the group's first side add and amounts on the other side subtract. With a first line
// of Soll 100 and then Haben 30, sum_ is 70.
void VoucherEntry::addToSum(Money amount, const QString& side) { sum_ += side == groupFirstSide_ ? amount : -amount; }

// nr 0 means a new row, inserted either by startLine or by beginInsert. Otherwise the row with
// that Nr is updated in place.
void VoucherEntry::writeLine(const Values& values, int nr) {
    storage::Transaction tx(app_.db);
    if (nr == 0) {
        // The line number is settled inside the write: when another entry took it meanwhile,
        // this line moves behind the last one.
        Values v = values;
        // If the reserved Zeile is taken meanwhile, the line moves behind the current maximum.
        // groupStart_ follows it when it was the group's first line, and nextLine_ continues after
        // it.
        if (app_.db.scalar(QStringLiteral("SELECT count(*) FROM VORBUCHUNG WHERE Zeile = ?"), {draft_.Zeile}).toInt() > 0) {
            const int moved =
                int(app_.db.scalar(QStringLiteral("SELECT coalesce(max(Zeile), 0) FROM VORBUCHUNG")).toLongLong()) +
                kLineStep;
            if (groupStart_ == draft_.Zeile) groupStart_ = moved;
            draft_.Zeile = moved;
            nextLine_ = moved + kLineStep;
            for (auto& [field, value] : v)
                if (field == QLatin1String("Zeile")) value = moved;
        }
        storage::insertRow(app_.db, QStringLiteral("VORBUCHUNG"), v);
    } else
        storage::updateRows(app_.db, QStringLiteral("VORBUCHUNG"), values, QStringLiteral("Nr = ?"), {nr});
    tx.commit();
}

// Returns the field that should get focus after a refusal, or None on success or when no line is
// open. The checks run in order: number, amount, account, counter account, date, then tax key.
// Only the first problem is reported.
VoucherField VoucherEntry::storeLine() {
    if (!lineOpen_) return VoucherField::None;
    Interaction& ui = app_.ui;
    leaveAccount(VoucherField::Konto);
    leaveAccount(VoucherField::Gegenkonto);
    if (correction_) {
        // In correction mode a blank account or date is filled from the last stored line instead
        // of being refused.
        if (draft_.Konto.isEmpty() && !rememberedAccount_.isEmpty()) draft_.Konto = rememberedAccount_;
        if (draft_.Datum.trimmed().isEmpty() && !rememberedDate_.isEmpty()) draft_.Datum = rememberedDate_;
    }

    auto refuse = [&](const QString& text, VoucherField field) {
        ui.error(text);
        return field;
    };
    if (const QString problem = reservedVoucherNumberProblem(draft_.Belegnr); !problem.isEmpty())
        return refuse(problem, VoucherField::Belegnr);
    const TypedAmount typed = parseTypedAmount(draft_.Betrag);
    if (!typed.problem.isEmpty()) return refuse(typed.problem, VoucherField::Betrag);
    const auto& amount = typed.value;
    if (!amount) return refuse(QStringLiteral("Bitte Buchungsbetrag eingeben!"), VoucherField::Betrag);
    // Posted amounts are never negative; the side says which way the money goes.
    if (amount->isNegative()) return refuse(QStringLiteral("Der Betrag darf nicht negativ sein!"), VoucherField::Betrag);
    // A booking of nothing moves nothing, as a levy of nothing is refused.
    if (amount->isZero()) return refuse(QStringLiteral("Bitte einen Buchungsbetrag größer 0 eingeben!"), VoucherField::Betrag);
    if (draft_.Konto.isEmpty()) return refuse(QStringLiteral("Bitte Kontonummer erfassen!"), VoucherField::Konto);
    const auto konto = resolve(draft_.Konto);
    if (!konto) return refuse(QStringLiteral("Konto nicht vorhanden!"), VoucherField::Konto);
    if (isControlAccount(konto->KNr))
        return refuse(QStringLiteral("Konten nur für Vortrag oder Gruppensumme!"), VoucherField::Konto);
    if (draft_.Gegenkonto.isEmpty())
        return refuse(QStringLiteral("Bitte zuerst Gegenkonto eingeben!"), VoucherField::Gegenkonto);
    const auto gegen = resolve(draft_.Gegenkonto);
    if (!gegen) return refuse(QStringLiteral("Gegenkonto nicht vorhanden!"), VoucherField::Gegenkonto);
    if (isControlAccount(gegen->KNr))
        return refuse(QStringLiteral("Konten nur für Vortrag oder Gruppensumme!"), VoucherField::Gegenkonto);
    // The internal numbers are compared, so typing the same account twice is refused.
    if (konto->IKNr == gegen->IKNr) return refuse(QStringLiteral("Konto = Gegenkonto!"), VoucherField::Gegenkonto);
    if (draft_.Datum.trimmed().isEmpty()) return refuse(QStringLiteral("Bitte Datum erfassen!"), VoucherField::Datum);
    // The date check of the field, for a line stored without leaving the field.
    if (!checkDate(draft_.Datum, ui)) return VoucherField::Datum;
    if (yearOfDate(draft_.Datum) != year_) return refuse(QStringLiteral("Falsches Buchungsjahr"), VoucherField::Datum);
    const QString key = draft_.Steuerschluessel.isEmpty() ? QStringLiteral("0") : draft_.Steuerschluessel;
    // The key must be a single character from "0" to "4". Because it is one character, the string
    // comparison works like a digit range.
    if (key.size() != 1 || key < QLatin1String("0") || key > QLatin1String("4"))
        return refuse(QStringLiteral("Steuerschlüssel %1 nicht vorhanden!").arg(key), VoucherField::Steuer);
    // A taxed line needs exactly one account that can carry the tax. Two accounts of the same kind
    // "m" or "v" are refused; other equal kinds pass.
    if (key != QLatin1String("0") && konto->Steuerart == gegen->Steuerart) {
        if (konto->Steuerart == QLatin1String("m"))
            return refuse(QStringLiteral("Beide Konten können Mehrwertsteuer abgebucht bekommen!"), VoucherField::Steuer);
        if (konto->Steuerart == QLatin1String("v"))
            return refuse(QStringLiteral("Beide Konten können Vorsteuer abgebucht bekommen!"), VoucherField::Steuer);
    }

    const bool steuer = key != QLatin1String("0");
    // The percentage is read from the tax table when the line is stored and kept with it.
    const double prozent =
        steuer ? taxRateOfKey(app_.db, key)
               : 0.0;
    // Any side other than kHaben is stored as Soll.
    const QString side = draft_.Buchungstyp == kHaben ? kHaben : kSoll;
    const Values values{{"Zeile", draft_.Zeile},        {"Jahr", yearOfDate(draft_.Datum)},
                        {"Konto", konto->IKNr},         {"Gegenkonto", gegen->IKNr},
                        {"Betrag", storage::mv(*amount)}, {"Buchungstyp", side},
                        {"Datum", draft_.Datum},        {"Belegnr", draft_.Belegnr},
                        {"Text", draft_.Text},          {"Steuer", steuer},
                        {"Steuerschluessel", key},      {"Prozent", prozent},
                        {"Gebucht", false}};
    // On a storage error the line stays open with its draft intact, so the user can retry or
    // cancel.
    try {
        writeLine(values, draft_.Nr);
    } catch (const storage::StorageError& e) {
        ui.error(QStringLiteral("Fehler beim Speichern des Belegs: ") + e.messages().join(u' '));
        return VoucherField::Betrag;
    }
    // The group's first side is set before addToSum, so the first amount always counts positive.
    if (draft_.Zeile == groupStart_) {
        groupFirstSide_ = side;
        groupOpen_ = true;
    }
    addToSum(*amount, side);
    // These values prefill the next line; sessionDate_ outlives confirmSum, unlike
    // rememberedDate_.
    rememberedAccount_ = QString::number(konto->KNr);
    rememberedDate_ = draft_.Datum;
    sessionDate_ = draft_.Datum;
    lineOpen_ = false;
    lockedKind_.clear();
    draft_ = VoucherDraft{};
    return VoucherField::None;
}

// An appended line returns its reserved Zeile. A changed line re-adds the amount that beginChange
// took out of sum_, restoring the group total. An inserted line needs no undo.
void VoucherEntry::cancelLine() {
    if (!lineOpen_) return;
    if (edit_ == Edit::Append) nextLine_ -= kLineStep;
    if (edit_ == Edit::Change) addToSum(changedAmount_, changedSide_);
    lineOpen_ = false;
    lockedKind_.clear();
    draft_ = VoucherDraft{};
}

// Looks up the carry or sum account for year_ and creates it, opening on "Soll", when it is
// missing. 0 means it could not be had.
int VoucherEntry::accountIknr(int knr, bool groupSum) {
    storage::TFTabFunc creators(app_.db, app_.ui, app_.log);
    AccountOpening opening;
    opening.SaldoText = QStringLiteral("Soll");
    const auto iknr = ensureAccount(app_.db, creators, year_, groupSum ? kGroupSumAccount : kGroupCarryAccount,
                                    kGroupCarryAccount, opening);
    return iknr.value_or(0);
}

// Refused in correction mode. An open group is discarded, with its sum, only after the user
// confirms.
bool VoucherEntry::beginVortrag() {
    if (year_ == 0 || lineOpen_) return false;
    if (correction_) {
        app_.ui.error(QStringLiteral("Im Korrekturmodus ist kein Vortrag möglich!"));
        return false;
    }
    if (groupOpen_) {
        if (!app_.ui.confirmOkCancel(QStringLiteral("Bisherige Gruppensumme geht verloren!"))) return false;
        sum_ = Money();
        groupOpen_ = false;
    }
    return true;
}

// Returns the field to focus, as storeLine does. The line is written against the carry account
// with the reserved voucher number. nextLine_ advances only after the write succeeds.
VoucherField VoucherEntry::storeVortrag(const QString& amountText, const QString& dateText, const QString& side,
                                        const QString& knr) {
    Interaction& ui = app_.ui;
    const TypedAmount typed = parseTypedAmount(amountText);
    const auto& amount = typed.value;
    if (!amount) {
        ui.error(typed.problem.isEmpty() ? QStringLiteral("Bitte einen Betrag eingeben!") : typed.problem);
        return VoucherField::Betrag;
    }
    if (amount->isNegative()) {
        ui.error(QStringLiteral("Der Betrag darf nicht negativ sein!"));
        return VoucherField::Betrag;
    }
    const auto date = parseDate(dateText);
    if (!date || date->year() != year_) {
        ui.error(QStringLiteral("Ungültiges Buchungsdatum"));
        return VoucherField::Datum;
    }
    if (knr.trimmed().isEmpty()) {
        ui.error(QStringLiteral("Bitte eine Kontonummer eingeben!"));
        return VoucherField::Konto;
    }
    const auto konto = resolve(knr);
    // The opening-balance account and the control accounts are reported as missing, like unknown
    // ones.
    if (!konto || isControlAccount(konto->KNr) || konto->KNr == kOpeningBalanceAccount) {
        ui.error(QStringLiteral("Konto nicht vorhanden!"));
        return VoucherField::Konto;
    }
    const QString s = side == kHaben ? kHaben : kSoll;
    const int zeile = nextLine_;
    try {
        // The carry account may be created inside this transaction, so the rollback also undoes
        // that creation.
        storage::Transaction tx(app_.db);
        const int carry = accountIknr(kGroupCarryAccount, false);
        if (carry == 0) {
            tx.rollback();
            ui.error(QStringLiteral("Konto nicht vorhanden!"));
            return VoucherField::Konto;
        }
        storage::insertRow(app_.db, QStringLiteral("VORBUCHUNG"),
                           {{"Zeile", zeile}, {"Jahr", year_}, {"Konto", konto->IKNr}, {"Gegenkonto", carry},
                            {"Betrag", storage::mv(*amount)}, {"Buchungstyp", s}, {"Datum", formatDate(*date)},
                            {"Belegnr", kVortrag}, {"Text", kVortrag}, {"Steuer", false},
                            {"Steuerschluessel", QStringLiteral("0")}, {"Prozent", 0.0}, {"Gebucht", false}});
        tx.commit();
    } catch (const storage::StorageError& e) {
        ui.error(QStringLiteral("Fehler beim Speichern des Belegs: ") + e.messages().join(u' '));
        return VoucherField::Betrag;
    }
    nextLine_ += kLineStep;
    // The carry-over starts the group: its amount becomes the sum and its side becomes the group's
    // first side.
    sum_ = *amount;
    groupFirstSide_ = s;
    groupStart_ = zeile;
    groupOpen_ = true;
    return VoucherField::None;
}

// Only an open group can be confirmed. The sum line takes date, year and account from the year's
// highest Zeile.
bool VoucherEntry::confirmSum() {
    if (year_ == 0 || lineOpen_) return false;
    if (correction_) {
        app_.ui.error(QStringLiteral("Im Korrekturmodus ist Summenbestätigung nicht möglich!"));
        return false;
    }
    if (!groupOpen_) return false;
    const auto last = app_.db.selectOne(
        QStringLiteral("SELECT Datum, Jahr, Konto FROM VORBUCHUNG WHERE Jahr = ? ORDER BY Zeile DESC LIMIT 1"), {year_});
    if (!last) return false;
    const int zeile = nextLine_;
    // A negative sum is booked as its absolute amount on the opposite side. First side Soll with
    // lines Soll 100 and Haben 130 gives sum_ -30, so the line is Haben 30.
    const QString side = sum_.isNegative() ? otherSide(groupFirstSide_) : groupFirstSide_;
    try {
        storage::Transaction tx(app_.db);
        const int groupSum = accountIknr(kGroupSumAccount, true);
        if (groupSum == 0) {
            tx.rollback();
            app_.ui.error(QStringLiteral("Konto nicht vorhanden!"));
            return false;
        }
        storage::insertRow(app_.db, QStringLiteral("VORBUCHUNG"),
                           {{"Zeile", zeile}, {"Jahr", last->toInt(QStringLiteral("Jahr"))},
                            {"Konto", last->toInt(QStringLiteral("Konto"))}, {"Gegenkonto", groupSum},
                            {"Betrag", storage::mv(sum_.isNegative() ? -sum_ : sum_)}, {"Buchungstyp", side},
                            {"Datum", last->text(QStringLiteral("Datum"))}, {"Belegnr", kGruppensumme},
                            {"Text", kGruppensumme}, {"Steuer", false}, {"Steuerschluessel", QStringLiteral("0")},
                            {"Prozent", 0.0}, {"Gebucht", false}});
        tx.commit();
    } catch (const storage::StorageError& e) {
        app_.ui.error(QStringLiteral("Fehler beim Speichern des Belegs: ") + e.messages().join(u' '));
        return false;
    }
    nextLine_ += kLineStep;
    // groupStart_ moves past the sum line, which freezes the group's lines against change and
    // delete.
    groupStart_ = nextLine_;
    sum_ = Money();
    groupOpen_ = false;
    rememberedAccount_.clear();
    rememberedDate_.clear();
    return true;
}

void VoucherEntry::startCorrection() {
    if (year_ == 0 || lineOpen_) return;
    correction_ = true;
}

// An open line is dropped before correction mode ends.
void VoucherEntry::finishCorrection() {
    cancelLine();
    correction_ = false;
}

// Loads the line of year_ by Nr, joining KONTO to get the typed account numbers back from the
// internal ones. Frozen lines and carry or sum lines are refused.
bool VoucherEntry::beginChange(int nr) {
    if (!correction_ || lineOpen_) return false;
    const auto r = app_.db.selectOne(
        QStringLiteral("SELECT v.*, k.KNr AS KontoKNr, g.KNr AS GegenKNr FROM VORBUCHUNG v "
                       "LEFT JOIN KONTO k ON k.IKNr = v.Konto LEFT JOIN KONTO g ON g.IKNr = v.Gegenkonto "
                       "WHERE v.Nr = ? AND v.Jahr = ?"),
        {nr, year_});
    if (!r) return false;
    if (r->toInt(QStringLiteral("Zeile")) < groupStart_) {
        app_.ui.error(QStringLiteral("Gruppensumme bereits bestätigt, keine Änderungen mehr möglich."));
        return false;
    }
    if (isControlAccount(r->toInt(QStringLiteral("GegenKNr")))) {
        app_.ui.error(QStringLiteral("Summenzeile, Änderung nicht möglich"));
        return false;
    }
    changedAmount_ = r->money(QStringLiteral("Betrag"));
    changedSide_ = r->text(QStringLiteral("Buchungstyp"));
    // The old amount leaves the sum now. storeLine adds the new amount back, or cancelLine
    // restores the old one.
    addToSum(-changedAmount_, changedSide_);
    draft_ = VoucherDraft{};
    draft_.Nr = nr;
    draft_.Zeile = r->toInt(QStringLiteral("Zeile"));
    draft_.Datum = r->text(QStringLiteral("Datum"));
    draft_.Konto = r->isNull(QStringLiteral("KontoKNr")) ? QString() : QString::number(r->toInt(QStringLiteral("KontoKNr")));
    draft_.Gegenkonto =
        r->isNull(QStringLiteral("GegenKNr")) ? QString() : QString::number(r->toInt(QStringLiteral("GegenKNr")));
    draft_.Betrag = changedAmount_.toPlain();
    draft_.Buchungstyp = changedSide_;
    draft_.Belegnr = r->text(QStringLiteral("Belegnr"));
    draft_.Text = r->text(QStringLiteral("Text"));
    draft_.Steuerschluessel = r->text(QStringLiteral("Steuerschluessel"));
    if (draft_.Steuerschluessel.isEmpty()) draft_.Steuerschluessel = QStringLiteral("0");
    edit_ = Edit::Change;
    lockedKind_.clear();
    lineOpen_ = true;
    return true;
}

// Needs correction mode. The number asked for must be free and lie between groupStart_ and
// nextLine_ - 1; because appended lines are kLineStep apart, there are gaps between them. With
// groupStart_ 40 and nextLine_ 80, 40 to 79 are allowed.
bool VoucherEntry::beginInsert() {
    if (!correction_ || lineOpen_) return false;
    if (!limitsAllowNewLine(true)) return false;
    const auto answer = app_.ui.askText(QStringLiteral("Einfügen"), QStringLiteral("Einfügen in Zeile: "), QString());
    if (!answer) return false;
    bool ok = false;
    const int zeile = answer->trimmed().toInt(&ok);
    if (!ok || zeile <= 0) {
        app_.ui.error(QStringLiteral("Kein gültiger Wert"));
        return false;
    }
    if (zeile < groupStart_) {
        app_.ui.error(QStringLiteral("Eingaben nur ab Zeile %1 möglich.").arg(groupStart_));
        return false;
    }
    if (zeile >= nextLine_) {
        app_.ui.error(QStringLiteral("Eingaben nur bis Zeile %1 möglich.").arg(nextLine_ - 1));
        return false;
    }
    if (app_.db.scalar(QStringLiteral("SELECT count(*) FROM VORBUCHUNG WHERE Zeile = ?"), {zeile}).toInt() > 0) {
        app_.ui.error(QStringLiteral("Zeilennummer bereits vorhanden!"));
        return false;
    }
    draft_ = VoucherDraft{};
    draft_.Zeile = zeile;
    edit_ = Edit::Insert;
    lockedKind_.clear();
    lineOpen_ = true;
    return true;
}

// Deletes the line of year_ by Nr unless it is frozen, then takes its amount out of the sum.
bool VoucherEntry::deleteLine(int nr) {
    if (!correction_ || lineOpen_) return false;
    const auto r = app_.db.selectOne(
        QStringLiteral("SELECT Zeile, Betrag, Buchungstyp FROM VORBUCHUNG WHERE Nr = ? AND Jahr = ?"), {nr, year_});
    if (!r) return false;
    const int zeile = r->toInt(QStringLiteral("Zeile"));
    if (zeile < groupStart_) {
        app_.ui.error(QStringLiteral("Gruppensumme bereits bestätigt, keine Änderungen mehr möglich."));
        return false;
    }
    try {
        storage::Transaction tx(app_.db);
        storage::deleteRows(app_.db, QStringLiteral("VORBUCHUNG"), QStringLiteral("Nr = ?"), {nr});
        tx.commit();
    } catch (const storage::StorageError& e) {
        app_.ui.error(QStringLiteral("Fehler beim Löschen des Belegs: ") + e.messages().join(u' '));
        return false;
    }
    addToSum(-r->money(QStringLiteral("Betrag")), r->text(QStringLiteral("Buchungstyp")));
    // When the group's first line goes, the group starts at the next higher Zeile, or at nextLine_
    // when there is none.
    if (zeile == groupStart_) {
        const QVariant next =
            app_.db.scalar(QStringLiteral("SELECT min(Zeile) FROM VORBUCHUNG WHERE Zeile > ?"), {zeile});
        groupStart_ = next.isNull() ? nextLine_ : next.toInt();
    }
    return true;
}

// All lines of year_, posted or not, in Zeile order, with both internal and typed account numbers.
std::vector<VoucherLine> VoucherEntry::lines() const {
    std::vector<VoucherLine> out;
    for (const auto& r : app_.db.select(
             QStringLiteral("SELECT v.*, k.KNr AS KontoKNr, g.KNr AS GegenKNr FROM VORBUCHUNG v "
                            "LEFT JOIN KONTO k ON k.IKNr = v.Konto LEFT JOIN KONTO g ON g.IKNr = v.Gegenkonto "
                            "WHERE v.Jahr = ? ORDER BY v.Zeile"),
             {year_})) {
        VoucherLine l;
        l.Nr = r.toInt(QStringLiteral("Nr"));
        l.Zeile = r.toInt(QStringLiteral("Zeile"));
        l.Jahr = r.toInt(QStringLiteral("Jahr"));
        l.Konto = r.toInt(QStringLiteral("Konto"));
        l.Gegenkonto = r.toInt(QStringLiteral("Gegenkonto"));
        l.KontoKNr = r.toInt(QStringLiteral("KontoKNr"));
        l.GegenkontoKNr = r.toInt(QStringLiteral("GegenKNr"));
        l.Betrag = r.money(QStringLiteral("Betrag"));
        l.Buchungstyp = r.text(QStringLiteral("Buchungstyp"));
        l.Datum = r.text(QStringLiteral("Datum"));
        l.Belegnr = r.text(QStringLiteral("Belegnr"));
        l.Text = r.text(QStringLiteral("Text"));
        l.Steuerschluessel = r.text(QStringLiteral("Steuerschluessel"));
        l.Prozent = r.real(QStringLiteral("Prozent"));
        l.Gebucht = r.boolean(QStringLiteral("Gebucht"));
        out.push_back(l);
    }
    return out;
}

// Drops an open line and leaves correction mode before posting.
PostingSummary VoucherEntry::post(bool askRepeat) {
    PostingSummary summary;
    if (year_ == 0) return summary;
    cancelLine();
    correction_ = false;

    // A group opened with "Vortrag" and nothing after it: the lone line goes, and the user
    // learns why nothing was posted.
    const auto last = app_.db.selectOne(QStringLiteral(
        "SELECT Nr, Belegnr FROM VORBUCHUNG WHERE Jahr = ? AND (Gebucht IS NULL OR Gebucht = 0) ORDER BY Zeile DESC LIMIT 1"),
        {year_});
    // The last unposted line being a carry-over means it has no vouchers after it.
    if (last && last->text(QStringLiteral("Belegnr")) == kVortrag) {
        storage::Transaction tx(app_.db);
        storage::deleteRows(app_.db, QStringLiteral("VORBUCHUNG"), QStringLiteral("Nr = ?"),
                            {last->toInt(QStringLiteral("Nr"))});
        tx.commit();
        sum_ = Money();
        groupOpen_ = false;
        groupStart_ = nextLine_;
        app_.ui.information(QStringLiteral("Der Vortrag ohne Belege wurde gelöscht, es wurde nichts gebucht."));
        return summary;
    }
    // The user may close the open group with its sum line before posting.
    if (groupOpen_ && app_.ui.confirmYesNo(QStringLiteral("Gruppensumme noch bestätigen? "))) confirmSum();

    for (;;) {
        const PostingRunResult run = postVoucherLines(app_, year_);
        // posted adds up over all runs, while failed keeps only the count of the last run. The
        // loop repeats only while lines fail, askRepeat is set and the user agrees.
        summary.posted += run.posted;
        summary.failed = run.failed;
        if (run.failed == 0 || !askRepeat ||
            !app_.ui.confirmYesNo(QStringLiteral("Wollen Sie die fehlgeschlagenen Buchungen wiederholen? ")))
            break;
    }
    // Any remaining failure keeps the group state as it was.
    if (summary.failed == 0) {
        // Every line is posted: what follows begins a new group.
        sum_ = Money();
        groupOpen_ = false;
        groupStart_ = nextLine_;
    }
    return summary;
}

// Removes every line of year_, posted or not, after confirmation. nextLine_ and groupStart_ keep
// their values.
bool VoucherEntry::deleteAllLines() {
    if (year_ == 0) return false;
    if (!app_.ui.confirmOkCancel(QStringLiteral("Vorsicht: ALLE bisher erfassten Buchungssätze werden gelöscht!")))
        return false;
    cancelLine();
    storage::Transaction tx(app_.db);
    storage::deleteRows(app_.db, QStringLiteral("VORBUCHUNG"), QStringLiteral("Jahr = ?"), {year_});
    tx.commit();
    sum_ = Money();
    groupOpen_ = false;
    return true;
}

// Clears lines of year_ marked as posted. open() and close() run this.
void VoucherEntry::deletePostedLines() {
    storage::Transaction tx(app_.db);
    storage::deleteRows(app_.db, QStringLiteral("VORBUCHUNG"), QStringLiteral("Jahr = ? AND Gebucht = 1"), {year_});
    tx.commit();
}

// Drops an open line, ends correction mode and clears posted lines; unposted lines stay for a
// later session.
void VoucherEntry::close() {
    if (year_ == 0) return;
    cancelLine();
    correction_ = false;
    deletePostedLines();
}

}  // namespace plvx::bookkeeping
