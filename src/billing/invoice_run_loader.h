#pragma once
// The year an invoice run is built from, read into memory once before the first invoice: the
// association's prices, fee keys, items of the year, levies, insurances, gardens, persons,
// partners, individual amounts, assignments, community work and the final consumption
// settlements that go onto the invoice. The invoice writer (invoice_run.cpp) only reads it.

#include "common/money.h"
#include "storage/database.h"

#include <QString>
#include <array>
#include <unordered_map>
#include <vector>

namespace plvx::billing::invoice_year {

struct Fees {
    Money land, verein, b1, b2;
};

struct Levy {
    int Nummer = 0, URNr = 0;
    Money Betrag;
};

struct Insurance {
    int Nummer = 0, VRNr = 0;
};

struct Garden {
    QString GNr, GBez;
    int Kolonie = 0;
    double Flaeche = 0, Wohnflaeche = 0, Grundflaeche = 0;
    int Pachtpreis = 0;
    QString WGBerechnung, GBerechnung;
    Money Wohnpauschal, GrundPauschal;
};

struct PersonInfo {
    QString Name, Vorname, key;
    bool Rechnung = false;
};

struct Settlement {
    int RNr = 0;
    Money RBetrag;
};

struct Work {
    Money Anteil, Geleistet;
};

struct Individual {
    std::array<Money, 5> amount;
    std::array<QString, 5> text;
};

struct Assignment {
    int nr = 0;  // VNr / UNr
    int StaffelNr = 0;
    Money Betrag;
};

// Everything the invoices of one year are built from, read once per run.
struct YearData {
    int year = 0;
    QString date;
    std::array<double, 5> leasePrice{};
    double Wohnpreis = 0, Grundsteuerpreis = 0;
    std::unordered_map<QString, Fees> fees;
    std::unordered_map<QString, int> postenNr;  // item code → Postennr of the template
    std::unordered_map<int, int> itemOfPosten;  // PostenNr of the year → IPNr
    std::unordered_map<int, Levy> levies;
    std::unordered_map<int, Insurance> insurances;
    std::unordered_map<int, QString> stepName;
    std::unordered_map<int, QString> colonyText;
    std::unordered_map<QString, Garden> gardens;
    std::unordered_map<int, QString> firstGarden;  // MNr → GNr
    std::unordered_map<int, PersonInfo> persons;
    std::unordered_map<int, int> partnerOf;
    std::unordered_map<int, Individual> individual;
    std::unordered_map<int, std::vector<Assignment>> insured, levied;
    std::unordered_map<int, Work> work;
    bool electricityOnInvoice = false, waterOnInvoice = false;
    std::unordered_map<int, Settlement> electricity, water;

    // IPNr of the item of code c (plus the running number − 1 for u and v); throws when missing.
    int item(const QString& code, int running = 1) const {
        const auto p = postenNr.find(code);
        if (p != postenNr.end()) {
            const auto i = itemOfPosten.find(p->second + running - 1);
            if (i != itemOfPosten.end()) return i->second;
        }
        throw storage::StorageError(QStringLiteral("Rechnungsposten %1 für %2 nicht vorhanden").arg(code).arg(year));
    }
};

// Reads everything the invoices of `year` dated `date` are built from. Throws StorageError.
YearData loadYear(storage::Database& db, int year, const QString& date);

}  // namespace plvx::billing::invoice_year
