#pragma once
// The record creators: one routine per table whose rows carry an internal number from the
// number allocation. Each takes the next number, fills the row and posts it inside the
// caller's transaction (a creator never starts or commits one). A storage failure is
// reported through the storage-error report with the table's name as context and leaves no
// row behind; the caller tests the error flag and rolls back its own transaction.

#include "common/money.h"
#include "storage/database.h"

#include <optional>
#include <vector>

#include <QString>

namespace plvx {
class Interaction;
class ProtocolLog;
}

namespace plvx::storage {

// Result of a creator: the number it took (negative when none could be had) and the error flag.
struct Created {
    int number = -1;
    bool Fehler = true;
    explicit operator bool() const { return !Fehler; }
};

struct KontoNeu {
    int KNr = 0;
    int Jahr = 0;
    QString SaldoText;
    bool Abgeschlossen = false;
    bool Automatisch = false;
    QString Steuerschluessel = QStringLiteral("0");
    QString Bezeichnung;
    int Kontengruppe = 0;
};

struct RechnungspostenNeu {
    int PostenNr = 0;
    int Jahr = 0;
    int Ausgabenkontonr = 0;   // IKNr of the expense account
    int Einnahmenkontonr = 0;  // IKNr of the income account
    QString Kurztext;
    QString Bezeichnung;
};

struct UmlageNeu {
    int Jahr = 0;
    int Nummer = 0;
    int URNr = 0;
    Money Betrag;
    int Rechnungsposten = 0;
    QString Kurzbezeichnung;
    QString Bezeichnung;
};

struct VersicherungNeu {
    int Jahr = 0;
    int Nummer = 0;
    int VRNr = 0;
    Money Beitrag;
    QString Beitragsart;
    int Rechnungsposten = 0;
    QString Kurzbezeichnung;
    QString Bezeichnung;
};

struct StaffelbeitragNeu {
    int VNr = 0;
    int SNr = 0;
    Money Betrag;
    QString Bezeichnung;
};

struct BuchungNeu {
    int Jahr = 0;
    int Konto = 0;  // IKNr
    Money Betrag;
    QString Buchungstyp;
    int Gegenkonto = 0;  // IKNr
    QString Belegnr;
    QString Datum;  // dd.mm.yyyy
    QString Text;
    bool Steuer = false;
    QString Steuerschluessel = QStringLiteral("0");
    double Prozent = 0;
    int Steuerkonto = 0;  // written only when not 0
    QString Steuertyp;
    Money Steuerbetrag;
    bool Gebucht = false;
};

struct KontenblattNeu {
    int Jahr = 0;
    int KontoNr = 0;
    int KBNr = 0;
    int BNrAnfang = 0;
    int BNrEnde = 0;
    QString Ausdruck;
    Money SaldoUeber, SollUeber, HabenUeber, Saldo, Soll, Haben;
    int RNr = 0;
    Money EBWertUeber;
    QString EBWertKzUeber;
    Money EBWert;
    QString EBWertKz;
    QString DatumUeber;
    QString DatumLB;
    bool EBWertDruck = false;
};

struct SammelzahlungNeu {
    int DiskNr = 0;   // written only when > 0
    int DateiNr = 0;  // written only when > 0
    QString Datum;
    int BNr = 0;  // written only when > 0
    QString Typ;
    int Jahr = 0;
    bool Ausgefuehrt = false;
    int Anzahl = 0;
};

class TFTabFunc {
public:
    TFTabFunc(Database& db, Interaction& ui, const ProtocolLog& log) : db_(db), ui_(ui), log_(log) {}

    Created Konto_anlegen(const KontoNeu& k);
    Created Rechnungsposten_anlegen(const RechnungspostenNeu& r);
    Created Umlage_anlegen(const UmlageNeu& u);
    Created Versicherung_anlegen(const VersicherungNeu& v);
    Created Staffelbeitrag_anlegen(const StaffelbeitragNeu& s);
    Created Buchung_anlegen(const BuchungNeu& b);
    // Several bookings in one statement (an invoice's): their numbers in order, or nothing when
    // no number could be drawn or the rows could not be written (reported as Buchung_anlegen does).
    std::optional<std::vector<int>> Buchungen_anlegen(const std::vector<BuchungNeu>& bookings);
    Created Kontenblatt_anlegen(const KontenblattNeu& k);
    Created Sammelzahlung_anlegen(const SammelzahlungNeu& s);

private:
    Created create(const QString& counter, const QString& table, const QString& numberField,
                   std::vector<std::pair<QString, QVariant>> values);
    Database& db_;
    Interaction& ui_;
    const ProtocolLog& log_;
};

}  // namespace plvx::storage
