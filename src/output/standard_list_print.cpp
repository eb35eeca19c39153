/*
 * Builds report requests for the lists in RvP_Standard.rav. base() binds every connection in
 * kConnections to its table with a SELECT * query, binds the persons of the list again restricted
 * to RNr > 0, and sets currency, image folder, association name and heading. Each list routine
 * starts from base() and then binds the connections its list needs again, with other restrictions
 * or orders. The collection lists first pick the invoice year, which also chooses the insurances
 * or levies whose short names head the columns.
 */
#include "output/standard_list_print.h"

#include "common/clock.h"
#include "common/interaction.h"
#include "common/money.h"
#include "storage/program_status.h"

namespace plvx::output {
namespace {

// One entry of the connection table: the report connection's name, its database table, and the
// ORDER BY text used when no list asks for another.
struct ConnectionTable {
    const char* connection;
    const char* table;
    const char* orderBy;  // the table's primary order
};

// The connections of the module and the tables behind them.
const ConnectionTable kConnections[] = {
    {"RvTC_Standard_Person", "PERSON", "RNr, PNr"},  // replaced below: the persons of the list
    {"RvTC_Standard_Garten", "GARTEN", "GNr"},
    {"RvTC_Standard_Mitglied", "MITGLIED", "MNr"},
    {"RvTC_Standard_Paechter", "PAECHTER", "MNr, GNr"},
    {"RvTC_Standard_Kind", "KIND", "KindNr"},
    {"RvTC_Standard_Beziehung", "BEZIEHUNG", "ENr"},
    {"RvTC_Standard_Partnerschaft", "PARTNERSCHAFT", "ENr"},
    {"RvTC_Standard_Partnerschaft2", "PARTNERSCHAFT", "ENr"},
    {"RvTC_Standard_PersonP", "PERSON", "PNr"},
    {"RvTC_Standard_PersonP2", "PERSON", "PNr"},
    {"RvTC_Standard_PersonO", "PERSON", "PNr"},
    {"RvTC_Standard_PersonAus", "PERSON", "PNr"},
    {"RvTC_Standard_MitgliedP", "MITGLIED", "MNr"},
    {"RVTC_Standard_Beitragsstatus", "BEITRAGSSTATUS", "Nummer"},
    {"RvTC_Standard_Kolonie", "KOLONIE", "KolonieNr"},
    {"RvTC_Standard_Auszeichnungstraeger", "AUSZEICHNUNGSTRAEGER", "ENr"},
    {"RvTC_Standard_Auszeichnung", "AUSZEICHNUNG", "Nr"},
    {"RvTC_Standard_Zahlungsart", "ZAHLUNGSART", "Kennzeichen"},
    {"RvTC_Standard_Jahresrechnung", "JAHRESRECHNUNG", "Rechnungsnr"},
    {"RvTC_Standard_Versicherung", "VERSICHERUNG", "VNr"},
    {"RvTC_Standard_Umlage", "UMLAGE", "UNr"},
    {"RvTC_Standard_Vorstand", "VORSTAND", "ENr"},
    {"RvTC_Standard_Mitglied_Versicherung", "MITGLIED_VERSICHERUNG", "ZNr"},
    {"RvTC_Standard_Feier", "FEIER", "rowid"},
    {"RvTC_Standard_Mitglied_Umlage", "MITGLIED_UMLAGE", "ZNr"},
    {"RvTC_Standard_Staffelbeitrag", "STAFFELBEITRAG", "ENr"},
    {"RvTC_Standard_Druckausrichtung", "DRUCKAUSRICHTUNG", "rowid"},
    {"RvTC_Standard_Mandat", "MANDAT", "PNr, Jahr"},
};

// The connection the routines bind again for the persons; base() restricts it to RNr > 0.
const QString kPerson = QStringLiteral("RvTC_Standard_Person");

}  // namespace

ListStandardDruck::ListStandardDruck(AppContext& app) : app_(app) {}

int ListStandardDruck::billingYear() const {
    const auto status = storage::readProgramStatus(app_.db);
    return status ? status->Jahresrechnung : app_.clock.year();
}

// Builds SELECT * FROM table, an optional WHERE and the ORDER BY; for example MANDAT with
// condition Jahr = ? and order PNr, Jahr gives SELECT * FROM MANDAT WHERE Jahr = ? ORDER BY PNr,
// Jahr, and the filter's values go to bindQuery for the placeholders.
void ListStandardDruck::bindTable(reports::ReportRequest& r, const QString& connection, const QString& table,
                                  const QString& orderBy, const Filter& filter) {
    // Table, order and condition are program text; values go in as parameters.
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    if (!filter.where.isEmpty()) sql += QStringLiteral(" WHERE ") + filter.where;
    sql += QStringLiteral(" ORDER BY ") + orderBy;
    r.bindQuery(connection, app_.db, sql, filter.params);
}

reports::ReportRequest ListStandardDruck::base(const QString& report, const QString& heading,
                                               const QString& defaultHeading) {
    reports::ReportRequest r;
    r.file = kStandardFile;
    r.report = report;
    // The currency unit is that of the billing year, also when a collection list later picks the
    // previous year's invoices.
    r.currency = currencyUnit(billingYear());
    r.imageDir = app_.paths.associationDir();
    // Every connection is first bound unfiltered in its primary order, so each list finds all its
    // connections even when it narrows only some of them.
    for (const ConnectionTable& c : kConnections)
        bindTable(r, QString::fromLatin1(c.connection), QString::fromLatin1(c.table), QString::fromLatin1(c.orderBy));
    // Step 3: the persons of the list, in print order.
    bindTable(r, kPerson, QStringLiteral("PERSON"), QStringLiteral("RNr, PNr"), {QStringLiteral("RNr > 0"), {}});
    // An empty heading takes the default heading; when that is empty too, the report name becomes
    // the window title.
    const QString title = heading.isEmpty() ? defaultHeading : heading;
    r.setParameter(QStringLiteral("P_Verein"),
                   storage::vereinName(app_.db));
    r.setParameter(QStringLiteral("P_Ueberschrift"), title);
    r.title = title.isEmpty() ? report : title;
    return r;
}

// Each of these standard lists is base() with its report name and default heading and no further
// restriction.
reports::ReportRequest ListStandardDruck::adressen(const QString& h) { return base(QStringLiteral("RepAdressen"), h, QStringLiteral("Adressen")); }
reports::ReportRequest ListStandardDruck::telefon(const QString& h) { return base(QStringLiteral("RepTelefon"), h, QStringLiteral("Telefonnummern")); }
reports::ReportRequest ListStandardDruck::email(const QString& h) { return base(QStringLiteral("RepEMail"), h, QStringLiteral("EMail Adressen")); }
reports::ReportRequest ListStandardDruck::beitraege(const QString& h) { return base(QStringLiteral("RepBeitrag"), h, QStringLiteral("Beiträge")); }
reports::ReportRequest ListStandardDruck::gesamtdaten(const QString& h) { return base(QStringLiteral("RepGesamt"), h, QStringLiteral("Gesamtdaten")); }

reports::ReportRequest ListStandardDruck::stammblaetter() {
    // Both headings are empty, so the title would be the report name; it is set explicitly below.
    reports::ReportRequest r = base(QStringLiteral("RepStammblatt"), QString(), QString());
    r.title = QStringLiteral("Stammblätter");
    // MANDAT is bound again to the mandates of the billing year only.
    bindTable(r, QStringLiteral("RvTC_Standard_Mandat"), QStringLiteral("MANDAT"), QStringLiteral("PNr, Jahr"),
              {QStringLiteral("Jahr = ?"), {QString::number(billingYear())}});
    r.setParameter(QStringLiteral("P_Seiten"),
                   app_.db.scalar(QStringLiteral("select count(*) from PERSON where RNr > 0;")).toString());
    return r;
}

std::optional<QString> ListStandardDruck::invoiceYear() {
    const int year = billingYear();
    // With billing year Y, Y is taken when it has at least one invoice, otherwise Y-1; e.g. Y has
    // none and Y-1 has three, so Y-1 is returned.
    for (int y : {year, year - 1}) {
        if (app_.db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?"),
                           {QString::number(y)}).toInt() > 0)
            return QString::number(y);
    }
    app_.ui.information(QStringLiteral("Keine Jahresrechnungen vorhanden!"));
    return std::nullopt;
}

std::optional<reports::ReportRequest> ListStandardDruck::collectionList(const QString& report, const QString& heading,
                                                                        const QString& defaultHeading, QString* yearUsed) {
    // The year is chosen before base(), so when no invoices exist only the message is shown and no
    // request is built.
    const std::optional<QString> year = invoiceYear();
    if (!year) return std::nullopt;
    if (yearUsed) *yearUsed = *year;
    reports::ReportRequest r = base(report, heading, defaultHeading);
    // Reads back the heading base() set and appends two spaces and the year, e.g. Hebeliste, two
    // spaces, the invoice year.
    const QString title = r.parameter(QStringLiteral("P_Ueberschrift")) + QStringLiteral("  ") + *year;
    r.setParameter(QStringLiteral("P_Ueberschrift"), title);
    r.title = title;
    // Only the invoices of that year are bound, ordered by invoice number.
    bindTable(r, QStringLiteral("RvTC_Standard_Jahresrechnung"), QStringLiteral("JAHRESRECHNUNG"),
              QStringLiteral("Rechnungsnr"), {QStringLiteral("Rechnungsjahr = ?"), {*year}});
    return r;
}

void ListStandardDruck::columnHeadings(reports::ReportRequest& r, const QString& table, const QString& year,
                                       const QString& filler) {
    // Every column first gets the filler, so that no heading is ever missing; then each insurance
    // (levy) of the year names its own column by its Nummer.
    for (int k = 1; k <= 11; ++k) r.setParameter(QStringLiteral("P_Vers") + QString::number(k), filler + QString::number(k));
    // Any table other than VERSICHERUNG is handled as UMLAGE: its connection and the
    // running-number column VRNr or URNr follow from this test.
    const QString running = table == u"VERSICHERUNG" ? QStringLiteral("VRNr") : QStringLiteral("URNr");
    // The year is passed as an integer to both the connection and the heading query below.
    const Filter ofYear{QStringLiteral("Jahr = ?"), {year.toInt()}};
    bindTable(r, table == u"VERSICHERUNG" ? QStringLiteral("RvTC_Standard_Versicherung") : QStringLiteral("RvTC_Standard_Umlage"),
              table, QStringLiteral("Jahr, ") + running, ofYear);
    // Rows are read in the same order as the bound connection; a Nummer outside 1 to 11 names no
    // column, and when two rows share a Nummer the later row sets the parameter last.
    for (const storage::Row& row : app_.db.select(QStringLiteral("SELECT Nummer, Kurzbezeichnung FROM ") + table +
                                                      QStringLiteral(" WHERE Jahr = ? ORDER BY Jahr, ") + running,
                                                  ofYear.params)) {
        const int n = row.toInt(QStringLiteral("Nummer"));
        if (n >= 1 && n <= 11) r.setParameter(QStringLiteral("P_Vers") + QString::number(n), row.text(QStringLiteral("Kurzbezeichnung")));
    }
}

std::optional<reports::ReportRequest> ListStandardDruck::hebeliste(const QString& h) {
    return collectionList(QStringLiteral("RepHebeliste"), h, QStringLiteral("Hebeliste"));
}

std::optional<reports::ReportRequest> ListStandardDruck::hebelisteVersicherungen(const QString& h) {
    QString year;
    auto r = collectionList(QStringLiteral("RepHebeVers"), h, QStringLiteral("Hebeliste Versicherungen"), &year);
    if (!r) return r;
    columnHeadings(*r, QStringLiteral("VERSICHERUNG"), year, QStringLiteral("Vers."));
    // These two insurance and levy lists open their preview at a zoom of 80.
    r->previewZoom = 80;
    return r;
}

std::optional<reports::ReportRequest> ListStandardDruck::hebelisteUmlagen(const QString& h) {
    QString year;
    auto r = collectionList(QStringLiteral("RepHebeUml"), h, QStringLiteral("Hebeliste Umlagen"), &year);
    if (!r) return r;
    columnHeadings(*r, QStringLiteral("UMLAGE"), year, QStringLiteral("Uml."));
    r->previewZoom = 80;
    return r;
}

std::optional<reports::ReportRequest> ListStandardDruck::hebelisteIndividual(const QString& h) {
    return collectionList(QStringLiteral("RepIndividual"), h, QStringLiteral("Hebeliste Individualbeträge"));
}

// These lists likewise use base() unchanged, with each table's primary order from the connection
// table.
reports::ReportRequest ListStandardDruck::mitglieder(const QString& h) { return base(QStringLiteral("RepMitglieder"), h, QStringLiteral("Mitglieder")); }
reports::ReportRequest ListStandardDruck::vorstand(const QString& h) { return base(QStringLiteral("RepVorstand"), h, QStringLiteral("Vorstand")); }
reports::ReportRequest ListStandardDruck::obleute(const QString& h) { return base(QStringLiteral("RepObmann"), h, QStringLiteral("Obleute")); }
reports::ReportRequest ListStandardDruck::auszeichnungen(const QString& h) { return base(QStringLiteral("RepAuszeichnung"), h, QStringLiteral("Auszeichnungsträger")); }
reports::ReportRequest ListStandardDruck::kinder(const QString& h) { return base(QStringLiteral("RepKinder"), h, QStringLiteral("Liste der Kinder")); }

reports::ReportRequest ListStandardDruck::feier(const QString& h) {
    reports::ReportRequest r = base(QStringLiteral("RepFeier"), h, QStringLiteral("Geburtstage und Jubiläen"));
    // FEIER is bound again in calendar order of month and day instead of rowid.
    bindTable(r, QStringLiteral("RvTC_Standard_Feier"), QStringLiteral("FEIER"), QStringLiteral("Monat, Tag"));
    return r;
}

reports::ReportRequest ListStandardDruck::versicherungsteilnehmer(const QString& h, const Filter& f) {
    reports::ReportRequest r = base(QStringLiteral("RepVersicherung"), h, QStringLiteral("Versicherungsteilnehmer"));
    // The caller's filter selects the assignments; rows are ordered by year and RNr.
    bindTable(r, QStringLiteral("RvTC_Standard_Mitglied_Versicherung"), QStringLiteral("MITGLIED_VERSICHERUNG"),
              QStringLiteral("Jahr, RNr"), f);
    return r;
}

reports::ReportRequest ListStandardDruck::versicherungsnehmer(const QString& h, const Filter& f) {
    reports::ReportRequest r = base(QStringLiteral("RepVersicherungsnehmer"), h, QStringLiteral("Übersicht Versicherungsnehmer"));
    bindTable(r, QStringLiteral("RvTC_Standard_Mitglied_Versicherung"), QStringLiteral("MITGLIED_VERSICHERUNG"),
              QStringLiteral("Jahr, RNr"), f);
    return r;
}

reports::ReportRequest ListStandardDruck::versicherungen(const QString& h, const Filter& f) {
    reports::ReportRequest r = base(QStringLiteral("RepVersicherungenDef"), h, QStringLiteral("Versicherungen"));
    // The insurances follow the caller's filter ordered by year and Nummer; the graduated
    // contributions are bound unfiltered, ordered by VNr and SNr.
    bindTable(r, QStringLiteral("RvTC_Standard_Versicherung"), QStringLiteral("VERSICHERUNG"), QStringLiteral("Jahr, Nummer"), f);
    bindTable(r, QStringLiteral("RvTC_Standard_Staffelbeitrag"), QStringLiteral("STAFFELBEITRAG"), QStringLiteral("VNr, SNr"));
    return r;
}

reports::ReportRequest ListStandardDruck::umlagenteilnehmer(const QString& h, const Filter& f) {
    reports::ReportRequest r = base(QStringLiteral("RepUmlage"), h, QStringLiteral("Umlagenteilnehmer"));
    bindTable(r, QStringLiteral("RvTC_Standard_Mitglied_Umlage"), QStringLiteral("MITGLIED_UMLAGE"), QStringLiteral("Jahr, RNr"), f);
    return r;
}

reports::ReportRequest ListStandardDruck::umlagenteilnehmerUebersicht(const QString& h, const Filter& f) {
    reports::ReportRequest r = base(QStringLiteral("RepUmlagenteilnehmer"), h, QStringLiteral("Übersicht Umlagenteilnehmer"));
    bindTable(r, QStringLiteral("RvTC_Standard_Mitglied_Umlage"), QStringLiteral("MITGLIED_UMLAGE"), QStringLiteral("Jahr, RNr"), f);
    return r;
}

reports::ReportRequest ListStandardDruck::umlagen(const QString& h, const Filter& f) {
    reports::ReportRequest r = base(QStringLiteral("RepUmlagenDef"), h, QStringLiteral("Umlagen"));
    // UMLAGE is bound again with the caller's filter, ordered by year and Nummer.
    bindTable(r, QStringLiteral("RvTC_Standard_Umlage"), QStringLiteral("UMLAGE"), QStringLiteral("Jahr, Nummer"), f);
    return r;
}

reports::ReportRequest ListStandardDruck::gaerten(const QString& h, const Filter& f) {
    reports::ReportRequest r = base(QStringLiteral("RepGarten"), h, QStringLiteral("Gärten"));
    bindTable(r, QStringLiteral("RvTC_Standard_Garten"), QStringLiteral("GARTEN"), QStringLiteral("GNr"), f);
    // The person connection is bound again without the RNr > 0 restriction, ordered by PNr, so
    // persons with RNr 0 are included too.
    bindTable(r, kPerson, QStringLiteral("PERSON"), QStringLiteral("PNr"));
    return r;
}

reports::ReportRequest ListStandardDruck::kolonien(const QString& h) {
    reports::ReportRequest r = base(QStringLiteral("RepKolonie"), h, QStringLiteral("Kolonien"));
    // Persons whose Geloescht is 0 or NULL, every RNr included; COALESCE counts a NULL as not
    // deleted.
    bindTable(r, kPerson, QStringLiteral("PERSON"), QStringLiteral("PNr"), {QStringLiteral("COALESCE(Geloescht, 0) = 0"), {}});
    return r;
}

}  // namespace plvx::output
