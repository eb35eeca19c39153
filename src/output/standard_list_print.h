#pragma once
// The list print module (`TFListStandardDruck`): one shared set of connections into
// "RvP_Standard.rav" and one routine per list. Each routine takes the heading (its default
// heading when empty), binds the connections with the restrictions and orders its list needs and
// sets the parameters `P_Verein`, `P_Ueberschrift` and, where the list has them, `P_Seiten` and
// `P_Vers1` … `P_Vers11`. The caller runs the request as preview or print; the queries run only
// then, so the report sees the rows as they were written just before.

#include "storage/report_request.h"
#include "storage/app_context.h"

#include <optional>

namespace plvx::output {

inline const QString kStandardFile = QStringLiteral("RvP_Standard.rav");

// A restriction chosen by the calling dialog: SQL condition (program text) and its values.
struct Filter {
    QString where;
    QVariantList params;
};

class ListStandardDruck {
public:
    explicit ListStandardDruck(AppContext& app);

    // The standard lists.
    reports::ReportRequest adressen(const QString& heading);
    reports::ReportRequest telefon(const QString& heading);
    reports::ReportRequest email(const QString& heading);
    reports::ReportRequest beitraege(const QString& heading);
    reports::ReportRequest gesamtdaten(const QString& heading);
    // Master sheets print no heading; the mandates are those of the billing year and `P_Seiten`
    // is the number of sheets, for preview and print alike.
    reports::ReportRequest stammblaetter();
    // The collection lists read the invoices of the billing year, or of the year before when the
    // billing year has none (that year is added to the heading); nothing after
    // "Keine Jahresrechnungen vorhanden!" when neither has any.
    std::optional<reports::ReportRequest> hebeliste(const QString& heading);
    std::optional<reports::ReportRequest> hebelisteVersicherungen(const QString& heading);
    std::optional<reports::ReportRequest> hebelisteUmlagen(const QString& heading);
    std::optional<reports::ReportRequest> hebelisteIndividual(const QString& heading);

    // The lists of other windows, printed through the same connections.
    reports::ReportRequest mitglieder(const QString& heading);
    reports::ReportRequest vorstand(const QString& heading);
    reports::ReportRequest obleute(const QString& heading);
    reports::ReportRequest auszeichnungen(const QString& heading);
    reports::ReportRequest feier(const QString& heading);
    reports::ReportRequest kinder(const QString& heading);
    reports::ReportRequest versicherungsteilnehmer(const QString& heading, const Filter& assignments);
    reports::ReportRequest versicherungsnehmer(const QString& heading, const Filter& assignments);
    reports::ReportRequest versicherungen(const QString& heading, const Filter& insurances);
    reports::ReportRequest umlagenteilnehmer(const QString& heading, const Filter& assignments);
    reports::ReportRequest umlagenteilnehmerUebersicht(const QString& heading, const Filter& assignments);
    reports::ReportRequest umlagen(const QString& heading, const Filter& levies);
    reports::ReportRequest gaerten(const QString& heading, const Filter& gardens);
    reports::ReportRequest kolonien(const QString& heading);

    // The billing year of the program status (the clock's year before the first start).
    int billingYear() const;

private:
    // The request with every connection of the module bound to its table as the lists read it,
    // the currency of the billing year and the two text parameters.
    reports::ReportRequest base(const QString& report, const QString& heading, const QString& defaultHeading);
    void bindTable(reports::ReportRequest& r, const QString& connection, const QString& table, const QString& orderBy,
                   const Filter& filter = {});
    std::optional<QString> invoiceYear();
    // Invoice selection (step 4); `yearUsed` gets the year of the invoices, which also selects
    // the year's insurances and levies.
    std::optional<reports::ReportRequest> collectionList(const QString& report, const QString& heading,
                                                         const QString& defaultHeading, QString* yearUsed = nullptr);
    void columnHeadings(reports::ReportRequest& r, const QString& table, const QString& year, const QString& filler);

    AppContext& app_;
};

}  // namespace plvx::output
