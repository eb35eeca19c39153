/*
 * Builds the report requests for the bookkeeping printouts. Each request starts in bookReport,
 * which sets the file, the currency of the year, the title and, for a titled print, the
 * association and heading parameters. base then binds every view in kViews over its whole table.
 * Each builder after that binds its own connections, and some bind a kViews connection a second
 * time with a condition or a different order. byName maps a command word or a report name to its
 * builder.
 */
#include "bookkeeping/book_prints.h"

#include "bookkeeping/closing_control.h"
#include "common/money.h"
#include "storage/program_status.h"

namespace plvx::bookkeeping {

namespace {

// One data view: the report's connection name, the table it reads, and the ORDER BY text used for
// it.
struct View {
    const char* connection;
    const char* table;
    const char* orderBy;
};

// The data views of the module over whole tables; the report's own rows are bound over them.
const View kViews[] = {
    {"RvTC_Buch_Kontenrahmen", "KONTENRAHMEN", "Anfangskonto"},
    {"RvTC_Buch_Kontennutzung", "KONTENNUTZUNG", "Kennzeichen"},
    {"TvTC_Buch_Kontenart", "KONTENART", "Kennzeichen"},
    {"RvTC_Buch_Kontenstatus", "KONTENSTATUS", "Kennzeichen"},
    {"RvTC_Buch_Steuer", "STEUER", "Kennzeichen"},
    {"TvTC_Buch_Steuerkonto", "STEUERKONTO", "Kennzeichen"},
    {"RvTC_Buch_Steuerschluessel", "STEUERSCHLUESSEL", "Kennzeichen"},
    {"RvTC_Buch_Konto", "KONTO", "Jahr, KNr"},
    {"RvTC_Buch_Gegenkonto", "KONTO", "IKNr"},
    {"RvTC_Buch_Buchungstyp", "BUCHUNGSTYP", "Kennzeichen"},
    {"RvTC_Buch_Kontenblattdetail", "KONTENBLATTDETAIL", "ENr"},
    {"RvTC_Buch_BilanzText", "BILANZTEXT", "Zeile"},
    {"RvTC_Buch_Vermoegensposten", "VERMOEGENSPOSTEN", "VPNr"},
    {"RvTC_Buch_Ergebnisposten", "ERGEBNISPOSTEN", "EPNr"},
    {"RvTC_Buch_Zahlungsart", "ZAHLUNGSART", "Kennzeichen"},
};

}  // namespace

// An empty title makes the report name the title and sets neither P_Verein nor P_Ueberschrift.
// Builders without a year pass 0, and that 0 is what currencyUnit receives.
reports::ReportRequest bookReport(storage::Database& db, const QString& file, const QString& report,
                                  const QString& title, int year) {
    reports::ReportRequest r;
    r.file = file;
    r.report = report;
    r.currency = currencyUnit(year);
    r.title = title.isEmpty() ? report : title;
    if (!title.isEmpty()) {
        r.setParameter(QStringLiteral("P_Verein"), storage::vereinName(db));
        r.setParameter(QStringLiteral("P_Ueberschrift"), title);
    }
    return r;
}

// Each entry pairs a report name with the command word byName also accepts; the list is built once
// on the first call.
const std::vector<BookPrintName>& bookPrintNames() {
    static const std::vector<BookPrintName> names = {
        {"RepKontenrahmen", "kontenrahmen"}, {"RepKontenplan", "kontenplan"},   {"RepGuVAufbau", "guv-aufbau"},
        {"RepGuVZeilen", "guv-zeilen"},      {"RepBilanzAufbau", "bilanz-aufbau"}, {"RepBilanzKonten", "bilanz-konten"},
        {"RepBilanz", "bilanz"},             {"RepGuV", "guv"},                 {"RepKonto", "konto"},
        {"RepKontenblatt", "kontenblatt"},   {"RepJournal", "journal"},         {"RepJROffen", "jr-offen"},
        {"RepJRBezahlt", "jr-bezahlt"},
    };
    return names;
}

// An empty where adds no WHERE clause. The params fill the ? placeholders in order.
void BookPrints::bind(reports::ReportRequest& r, const QString& connection, const QString& table,
                      const QString& orderBy, const QString& where, const QVariantList& params) {
    // Table, order and condition are program text; values go in as parameters.
    r.bindQuery(connection, db_,
                QStringLiteral("SELECT * FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
                    QStringLiteral(" ORDER BY ") + orderBy,
                params);
}

// The kViews bindings come first, so the builders' own bind calls always follow them.
reports::ReportRequest BookPrints::base(const QString& report, const QString& title, int year) {
    reports::ReportRequest r = bookReport(db_, kBuchFile, report, title, year);
    for (const View& v : kViews)
        bind(r, QString::fromLatin1(v.connection), QString::fromLatin1(v.table), QString::fromLatin1(v.orderBy));
    return r;
}

reports::ReportRequest BookPrints::kontenrahmen() {
    auto r = base(QStringLiteral("RepKontenrahmen"), QStringLiteral("Kontenrahmen"), 0);
    // Binds the group connection again with a condition, so groups with Anfangskonto 0 or below
    // are left out.
    bind(r, QStringLiteral("RvTC_Buch_Kontenrahmen"), QStringLiteral("KONTENRAHMEN"), QStringLiteral("Anfangskonto"),
         QStringLiteral("Anfangskonto > 0"));
    r.previewZoom = 90;
    return r;
}

reports::ReportRequest BookPrints::kontenplan(int year) {
    auto r = base(QStringLiteral("RepKontenplan"), QStringLiteral("Kontenplan  %1").arg(year), year);
    // Only the accounts of the requested year are bound, in number order.
    bind(r, QStringLiteral("RvTC_Buch_Konto"), QStringLiteral("KONTO"), QStringLiteral("Jahr, KNr"),
         QStringLiteral("Jahr = ?"), {year});
    return r;
}

reports::ReportRequest BookPrints::guvAufbau() {
    auto r = base(QStringLiteral("RepGuVAufbau"), QStringLiteral("Aufbau der Einnahmen-Ausgaben-Überschussrechnung"), 0);
    bind(r, QStringLiteral("RvTC_Buch_GuVAufbau"), QStringLiteral("GUVAUFBAU"), QStringLiteral("Zeile"));
    return r;
}

reports::ReportRequest BookPrints::guvZeilen(int year) {
    auto r = base(QStringLiteral("RepGuVZeilen"),
                  QStringLiteral("Aufbau der Einnahmen-Ausgaben-Überschussrechnung   Kontenzuordnung  "), year);
    bind(r, QStringLiteral("RvTC_Buch_Konto"), QStringLiteral("KONTO"), QStringLiteral("Jahr, KNr"),
         QStringLiteral("Jahr = ?"), {year});
    bind(r, QStringLiteral("RvTC_Buch_GuVZeilen"), QStringLiteral("GUVZEILEN"), QStringLiteral("ZeilenNr, KontoNr"));
    bind(r, QStringLiteral("RvTC_Buch_GuVAufbau"), QStringLiteral("GUVAUFBAU"), QStringLiteral("Zeile"));
    r.previewZoom = 90;
    return r;
}

reports::ReportRequest BookPrints::bilanzAufbau() {
    auto r = base(QStringLiteral("RepBilanzAufbau"), QStringLiteral("Aufbau der Bilanz"), 0);
    bind(r, QStringLiteral("RvTC_Buch_BilanzAufbau"), QStringLiteral("BILANZAUFBAU"), QStringLiteral("Zeile"));
    return r;
}

reports::ReportRequest BookPrints::bilanzKonten(int year) {
    auto r = base(QStringLiteral("RepBilanzKonten"), QStringLiteral("Aufbau der Bilanz   Kontenzuordnung  %1").arg(year),
                  year);
    bind(r, QStringLiteral("RvTC_Buch_Konto"), QStringLiteral("KONTO"), QStringLiteral("Jahr, KNr"),
         QStringLiteral("Jahr = ?"), {year});
    bind(r, QStringLiteral("RvTC_Buch_Kontenrahmen"), QStringLiteral("KONTENRAHMEN"), QStringLiteral("Anfangskonto"),
         QStringLiteral("Kontenart = 'b'"));
    bind(r, QStringLiteral("RvTC_Buch_BilanzZeilen"), QStringLiteral("BILANZZEILEN"), QStringLiteral("ZeilenNr, KontoNr"));
    bind(r, QStringLiteral("RvTC_Buch_BilanzAufbau"), QStringLiteral("BILANZAUFBAU"), QStringLiteral("Zeile"));
    r.previewZoom = 90;
    return r;
}

// The statements take no parameters; their heading follows the year's closing method, which
// the layout reads from the closing control of the year, and names the association as every
// other printout of the books does.
reports::ReportRequest BookPrints::statement(const QString& report, const QString& table, StatementKind kind, int year) {
    auto r = base(report, QString(), year);
    // When the year has no closing control, the code "b" is used for the title.
    const auto control = closingControlOf(db_, year);
    r.title = statementTitle(kind, control ? control->Abschlusstyp : QStringLiteral("b")) +
              QStringLiteral(" %1").arg(year);
    // The table "BILANZ" binds connection RvTC_Buch_Bilanz; any other table binds RvTC_Buch_GuV.
    bind(r, QStringLiteral("RvTC_Buch_") + (table == QLatin1String("BILANZ") ? QStringLiteral("Bilanz") : QStringLiteral("GuV")),
         table, QStringLiteral("Zeile"));
    bind(r, QStringLiteral("RvTC_Buch_Abschlusssteuerung"), QStringLiteral("ABSCHLUSSSTEUERUNG"), QStringLiteral("Jahr"),
         QStringLiteral("Jahr = ?"), {year});
    // VEREIN is bound whole, in rowid order.
    bind(r, QStringLiteral("RvTC_Buch_Verein"), QStringLiteral("VEREIN"), QStringLiteral("rowid"));
    return r;
}

reports::ReportRequest BookPrints::bilanz(int year) {
    return statement(QStringLiteral("RepBilanz"), QStringLiteral("BILANZ"), StatementKind::Bilanz, year);
}

reports::ReportRequest BookPrints::guv(int year) {
    return statement(QStringLiteral("RepGuV"), QStringLiteral("GUV"), StatementKind::GuV, year);
}

reports::ReportRequest BookPrints::konto(int year) {
    auto r = base(QStringLiteral("RepKonto"), QStringLiteral("Aktuelle Kontenstände  %1").arg(year), year);
    bind(r, QStringLiteral("RvTC_Buch_Konto"), QStringLiteral("KONTO"), QStringLiteral("Jahr, KNr"),
         QStringLiteral("Jahr = ?"), {year});
    return r;
}

reports::ReportRequest BookPrints::kontenblatt(int year) {
    // With an empty title, bookReport sets the report name as the title and sets no parameters.
    auto r = base(QStringLiteral("RepKontenblatt"), QString(), year);
    // The sheets print with the association's name; the title stays the report's own.
    r.setParameter(QStringLiteral("P_Verein"), storage::vereinName(db_));
    // Every sheet with RNr above 0 is bound, whatever its year. The year only chooses the
    // currency.
    bind(r, QStringLiteral("RvTC_Buch_Kontenblatt"), QStringLiteral("KONTENBLATT"), QStringLiteral("KBINr"),
         QStringLiteral("RNr > 0"));
    // Sheet lines were written in date order.
    bind(r, QStringLiteral("RvTC_Buch_Kontenblattdetail"), QStringLiteral("KONTENBLATTDETAIL"),
         QStringLiteral("KBINr, ENr"));
    return r;
}

reports::ReportRequest BookPrints::journal(int year) {
    auto r = base(QStringLiteral("RepJournal"), QStringLiteral("Journal"), year);
    // BUCHUNGDRUCK is bound whole, in BNr order, with no year condition.
    bind(r, QStringLiteral("RvTC_Buch_BuchungDruck"), QStringLiteral("BUCHUNGDRUCK"), QStringLiteral("BNr"));
    return r;
}

reports::ReportRequest BookPrints::jrOffen(int year) {
    auto r = base(QStringLiteral("RepJROffen"), QStringLiteral("Offene Jahresrechnungen  %1").arg(year), year);
    // Open invoices are those with a remainder other than zero. They are sorted by name under the
    // DE collation, then by invoice number.
    bind(r, QStringLiteral("RvTC_Buch_Jahresrechnung"), QStringLiteral("JAHRESRECHNUNG"),
         QStringLiteral("Bezeichnung COLLATE DE, Rechnungsnr"), QStringLiteral("Restbetrag <> 0 AND Rechnungsjahr = ?"),
         {year});
    return r;
}

reports::ReportRequest BookPrints::jrBezahlt(int year) {
    auto r = base(QStringLiteral("RepJRBezahlt"), QStringLiteral("Bezahlte Jahresrechnungen  %1").arg(year), year);
    bind(r, QStringLiteral("RvTC_Buch_Jahresrechnung"), QStringLiteral("JAHRESRECHNUNG"),
         QStringLiteral("Bezeichnung COLLATE DE, Rechnungsnr"), QStringLiteral("Restbetrag = 0 AND Rechnungsjahr = ?"),
         {year});
    return r;
}

std::optional<reports::ReportRequest> BookPrints::byName(const QString& name, int year) {
    QString report;
    // The match ignores case and accepts either the command word or the report name. The loop does
    // not stop at a match, so a later matching entry overrides an earlier one. For example, "GUV"
    // matches the word "guv" and gives RepGuV.
    for (const BookPrintName& n : bookPrintNames())
        if (name.compare(QLatin1String(n.word), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(n.report), Qt::CaseInsensitive) == 0)
            report = QString::fromLatin1(n.report);
    // The report name chosen above picks the builder; the builders that take no year ignore
    // `year`.
    if (report == QLatin1String("RepKontenrahmen")) return kontenrahmen();
    if (report == QLatin1String("RepKontenplan")) return kontenplan(year);
    if (report == QLatin1String("RepGuVAufbau")) return guvAufbau();
    if (report == QLatin1String("RepGuVZeilen")) return guvZeilen(year);
    if (report == QLatin1String("RepBilanzAufbau")) return bilanzAufbau();
    if (report == QLatin1String("RepBilanzKonten")) return bilanzKonten(year);
    if (report == QLatin1String("RepBilanz")) return bilanz(year);
    if (report == QLatin1String("RepGuV")) return guv(year);
    if (report == QLatin1String("RepKonto")) return konto(year);
    if (report == QLatin1String("RepKontenblatt")) return kontenblatt(year);
    if (report == QLatin1String("RepJournal")) return journal(year);
    if (report == QLatin1String("RepJROffen")) return jrOffen(year);
    if (report == QLatin1String("RepJRBezahlt")) return jrBezahlt(year);
    // A name that matched no entry leaves report empty and ends up here.
    return std::nullopt;
}

}  // namespace plvx::bookkeeping
