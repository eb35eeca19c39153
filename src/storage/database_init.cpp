/*
 * Sets up a year in the association database: the program status, the invoice items of the year
 * and the next one, default invoice texts, the payment-control account, the carry-forward and
 * opening-balance accounts and the year's closing-control row. DatenbankInit runs every step
 * inside one Transaction and commits only when all of them report success. Each step that fails
 * shows its own message and returns false; a StorageError is shown and also ends in false.
 * RPEintrag creates the accounts of one template row and then its invoice item through creators_.
 * Items and accounts that already exist are skipped.
 */
#include "storage/database_init.h"

#include "common/interaction.h"
#include "storage/invoice_text_blocks.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::storage {

// A missing row and a NULL IKNr both give nullopt, because scalar returns a null QVariant in
// either case.
std::optional<int> DatabaseInit::accountOf(int year, int knr) {
    const QVariant v = db_.scalar(QStringLiteral("SELECT IKNr FROM KONTO WHERE Jahr = ? AND KNr = ?"), {year, knr});
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

bool DatabaseInit::DatenbankInit(int year) {
    bool ok = true;
    try {
        Transaction tx(db_);
        // updateRows with an empty condition changes every status row. Only when it changed none,
        // i.e. the table is empty, is a row inserted. For year 2024, JErstellung becomes 2023.
        const Values status{{"Jahresrechnung", year}, {"Jahresabschluss", year}, {"Kalenderjahr", year},
                            {"JErstellung", year - 1}, {"ResText", QStringLiteral("7.0")}};
        updateRows(db_, QStringLiteral("PROGRAMMSTATUS"), status, QString(), {});
        if (db_.changes() == 0) insertRow(db_, QStringLiteral("PROGRAMMSTATUS"), status);

        // && stops early, so the following year's items are not tried once the current year's
        // items fail.
        ok = RechnungspostenFuellen(year) && RechnungspostenFuellen(year + 1);

        // The first year's texts come with the shipped wording of the payment texts.
        if (ok && db_.scalar(QStringLiteral("SELECT count(*) FROM RECHNUNGSTEXT WHERE Jahr = ?"), {year}).toInt() == 0)
            insertTextBlocks(db_, year, true);
        // The empty condition points every ZAHLUNGSSTEUERUNG row at the same account.
        if (ok)
            updateRows(db_, QStringLiteral("ZAHLUNGSSTEUERUNG"), {{"KontoNr", kZahlungssteuerungKonto}}, QString(), {});
        // Once ok is false, the remaining accounts are skipped. The failing step has already shown
        // its message.
        for (int number : {kVortragKonto9800, kVortragKonto9801, kEroeffnungsbilanzKonto})
            if (ok) ok = VortragKontoAnlegen(year, number);
        if (ok) {
            // Deleting before inserting leaves the year exactly one closing-control row, of type
            // "b", neither confirmed nor booked.
            deleteRows(db_, QStringLiteral("ABSCHLUSSSTEUERUNG"), QStringLiteral("Jahr = ?"), {year});
            insertRow(db_, QStringLiteral("ABSCHLUSSSTEUERUNG"),
                      {{"Jahr", year}, {"Abschlusstyp", QStringLiteral("b")}, {"Bestaetigt", false}, {"Gebucht", false}});
        }
        if (ok) tx.commit();  // else the guard rolls everything back
    } catch (const StorageError& e) {
        // The storage messages follow the heading, one per line.
        ui_.error(QStringLiteral("Initialisierung ist fehlgeschlagen!\n") + e.messages().join(u'\n'));
        ok = false;
    }
    return ok;
}

bool DatabaseInit::RechnungspostenFuellen(int year) {
    // Template order is the order of the item codes.
    const auto templates = db_.select(QStringLiteral("SELECT * FROM RECHNUNGSSTEUERUNG ORDER BY Kennzeichen"));
    for (const Row& t : templates)
        if (!RPEintrag(t, year)) return false;
    return true;
}

// All four account texts are the same. The empty item text means a failed item returns false
// without any message. asError false shows the messages as information.
const ItemFailureTexts& initialisationItemTexts() {
    static const ItemFailureTexts texts{QStringLiteral("Fehler beim Anlegen der Rechnungskonten."),
                                        QStringLiteral("Fehler beim Anlegen der Rechnungskonten."),
                                        QStringLiteral("Fehler beim Anlegen der Rechnungskonten."),
                                        QStringLiteral("Fehler beim Anlegen der Rechnungskonten."), QString(), false};
    return texts;
}

// For a year change, each text gets the account or item number appended and is shown as an error.
const ItemFailureTexts& yearChangeItemTexts() {
    static const ItemFailureTexts texts{QStringLiteral("Fehler beim Anlegen Einnahmenkonto "),
                                        QStringLiteral("Fehler beim Anlegen Ausgabenkonto "),
                                        QStringLiteral("Einnahmenkonto nicht gefunden "),
                                        QStringLiteral("Ausgabenkonto nicht gefunden "),
                                        QStringLiteral("Fehler beim Anlegen Rechnungsposten "), true};
    return texts;
}

bool DatabaseInit::RPEintrag(const Row& t, int year, const ItemFailureTexts& texts) {
    const QString code = t.text("Kennzeichen");
    // Levies and insurances get their items when they are defined.
    if (code == QLatin1String("u") || code == QLatin1String("v")) return true;
    const int postenNr = t.toInt("Postennr");
    // An item that already exists counts as success, and its accounts are left untouched.
    if (db_.scalar(QStringLiteral("SELECT count(*) FROM RECHNUNGSPOSTEN WHERE Jahr = ? AND PostenNr = ?"),
                   {year, postenNr}).toInt() > 0)
        return true;

    const int eKnr = t.toInt("EKontoNr");
    const int aKnr = t.toInt("AKontoNr");
    // This always returns false. The number is appended to the text, e.g. "Ausgabenkonto nicht
    // gefunden " followed by 4711; an empty text shows nothing.
    auto failed = [&](const QString& text, int number) {
        if (text.isEmpty()) return false;
        if (texts.asError) ui_.error(text + QString::number(number));
        else ui_.information(text + QString::number(number));
        return false;
    };

    int incomeIknr = 0;
    int expenseIknr = 0;
    if (code == QLatin1String("e") || code == QLatin1String("l")) {
        // These items share the accounts of another item, which exist already.
        const auto income = accountOf(year, eKnr);
        if (!income) return failed(texts.incomeMissing, eKnr);
        const auto expense = accountOf(year, aKnr);
        if (!expense) return failed(texts.expenseMissing, aKnr);
        incomeIknr = *income;
        expenseIknr = *expense;
    } else {
        const QString name = code == QLatin1String("f") ? QStringLiteral("Beitrag Landesv.") : t.text("Bezeichnung");
        const QString status =
            db_.scalar(QStringLiteral("SELECT Kontenstatus FROM KONTENRAHMEN WHERE Kgr = ?"), {t.toInt("EKgr")}).toString();
        // An income account whose group status is "va" or "ea" keeps its balance on the Soll side;
        // any other status gives Haben. The expense account below is always Soll.
        const bool debitNormal = status == QLatin1String("va") || status == QLatin1String("ea");
        const QString side = debitNormal ? QStringLiteral("Soll") : QStringLiteral("Haben");
        KontoNeu income{eKnr, year, side, false, false, QStringLiteral("0"), name, t.toInt("EKgr")};
        const Created in = creators_.Konto_anlegen(income);
        if (in.Fehler) return failed(texts.incomeFailed, eKnr);
        incomeIknr = in.number;
        // Code "j" books both sides on the single income account.
        if (code == QLatin1String("j")) {
            expenseIknr = incomeIknr;
        } else {
            KontoNeu expense{aKnr, year, QStringLiteral("Soll"), false, false, QStringLiteral("0"), name,
                             t.toInt("AKgr")};
            const Created out = creators_.Konto_anlegen(expense);
            if (out.Fehler) return failed(texts.expenseFailed, aKnr);
            expenseIknr = out.number;
        }
    }
    const Created item = creators_.Rechnungsposten_anlegen(
        {postenNr, year, expenseIknr, incomeIknr, t.text("Kurztext"), t.text("Bezeichnung")});
    if (item.Fehler) return failed(texts.itemFailed, postenNr);
    return true;
}

bool DatabaseInit::VortragKontoAnlegen(int year, int accountNumber) {
    if (accountOf(year, accountNumber)) return true;
    // Both carry-forward accounts share the group that starts at kVortragKonto9800. The
    // opening-balance account uses its own group.
    const int groupStart = accountNumber == kEroeffnungsbilanzKonto ? kEroeffnungsbilanzKonto : kVortragKonto9800;
    const auto group = db_.selectOne(QStringLiteral("SELECT Kgr, Bezeichnung FROM KONTENRAHMEN WHERE Anfangskonto = ?"),
                                     {groupStart});
    auto failed = [&] {
        ui_.error(QStringLiteral("Fehler beim Anlegen der Vortragskonten.") + QString::number(accountNumber));
        return false;
    };
    // Without its group the account would have no name and no place in the statements.
    if (!group) return failed();
    const Created c = creators_.Konto_anlegen({accountNumber, year, QStringLiteral("VORTR"), false, false,
                                               QStringLiteral("0"), group->text("Bezeichnung"),
                                               group->toInt("Kgr")});
    // A negative number counts as a failure even when Fehler is not set.
    if (c.number < 0 || c.Fehler) return failed();
    return true;
}

}  // namespace plvx::storage
