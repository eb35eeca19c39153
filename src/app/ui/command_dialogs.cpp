#include "app/ui/command_dialogs.h"
#include "widgets/guarded.h"

#include "app/ui/main_window.h"
#include "app/ui/year_dialog.h"
#include "app/ui/year_list_dialog.h"
#include "bank/ui/payment_window.h"
#include "bank/ui/sepa_commands.h"
#include "bankimport/ui/statement_window.h"
#include "billing/ui/invoice_mail_action.h"
#include "billing/ui/invoice_preview_window.h"
#include "billing/ui/invoice_window.h"
#include "billing/ui/participant_list_dialogs.h"
#include "bookkeeping/book_prints.h"
#include "bookkeeping/ui/account_sheets_window.h"
#include "bookkeeping/ui/balance_query_window.h"
#include "bookkeeping/ui/chart_window.h"
#include "bookkeeping/ui/closing_control_dialog.h"
#include "bookkeeping/ui/journal_window.h"
#include "bookkeeping/ui/open_invoices_window.h"
#include "bookkeeping/ui/opening_balances_dialog.h"
#include "bookkeeping/ui/statement_creation.h"
#include "bookkeeping/ui/statement_layout_editor.h"
#include "bookkeeping/ui/tax_rates_dialog.h"
#include "bookkeeping/ui/trial_balance_window.h"
#include "bookkeeping/ui/voucher_entry_dialog.h"
#include "yearly/year_end_closing.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "consumption/ui/consumption_window.h"
#include "lists/ui/functions_window.h"
#include "lists/ui/list_standard_dialog.h"
#include "lists/ui/special_list_dialog.h"
#include "masterdata/ui/colony_dialog.h"
#include "masterdata/ui/garden_dialog.h"
#include "masterdata/ui/member_dialog.h"
#include "masterdata/ui/verein_dialog.h"
#include "yearly/ui/billing_closing_dialog.h"
#include "storage/database.h"

#include <functional>
#include <memory>

namespace plvx::app {
namespace {

// Opens `Dialog` modally over the session's data; `prepare` connects it to the window first.
// The dialog goes when this returns, also after an error: a failure that escaped the dialog is
// reported here, since nothing may leave a button's click.
// Runs a command's work over the session's data; a failure that escaped it is reported here.
void guarded(TFMain& window, const QString& command, const std::function<void(AppContext&)>& work) {
    AppContext app = window.session().app();
    (void)ui::runGuarded(app.ui, &app.log, command, [&] { work(app); });
}

template <typename Dialog>
void openModal(TFMain& window, const QString& command, const std::function<void(Dialog&)>& prepare = {}) {
    guarded(window, command, [&window, &prepare](AppContext& app) {
        Dialog dialog(app, &window);
        if (prepare) prepare(dialog);
        dialog.exec();
    });
}

// A command without a dialog of its own.
void setGuarded(TFMain& window, const QString& command, std::function<void(AppContext&)> work) {
    window.setOpener(command, [&window, command, work] { guarded(window, command, work); });
}

template <typename Dialog>
void setModal(TFMain& window, const QString& command, const std::function<void(Dialog&)>& prepare = {}) {
    window.setOpener(command, [&window, command, prepare] { openModal<Dialog>(window, command, prepare); });
}

// The closing dialogs announce the captions of the four closing commands while they are open.
template <typename Dialog>
std::function<void(Dialog&)> followClosingCaptions(TFMain& window) {
    return [&window](Dialog& dialog) {
        QObject::connect(&dialog, &Dialog::closingCaptionsChanged, &window, &TFMain::setClosingCaptions);
    };
}

// The consumption windows ask for their overview years with the year list dialog.
template <typename Window>
std::function<void(Window&)> yearListFor(TFMain& window) {
    return [&window](Window& w) {
        const Clock& clock = window.session().app().clock;
        w.chooseYear = [&w, &clock](const QString& question, const QList<int>& years) -> std::optional<int> {
            const auto choice = TFAbfrageJahrListe::ask(question, years, clock, &w);
            return choice ? std::optional<int>(choice->year) : std::nullopt;
        };
    };
}

}  // namespace

void registerCommandDialogs(TFMain& window) {
    // Tab "Verwaltung", group " Abrechnungen".
    // "JahresRg" opens the invoice window of the billing year; "Vorschau" one person's invoice.
    setModal<billing::TFAbJahresErstellung>(window, QStringLiteral("JahresRg"), [&window](billing::TFAbJahresErstellung& w) {
        w.setMemberDialog([](AppContext& app, QWidget* parent) -> std::unique_ptr<QDialog> {
            return std::make_unique<masterdata::TFStammMitgliedPflegen>(app, parent);
        });
        auto bank = std::make_shared<bank::ui::SepaCommands>(window.session().app(), &w);
        w.setBankCommands([bank](const QString& group, const QString& caption) { (void)bank->run(group, caption); },
                          &bank::ui::SepaCommands::serves);
        w.setClosingCommand(&yearly::ui::runBillingClose);
    });
    setModal<billing::TFAbJahresVorschau>(window, QStringLiteral("Vorschau"));
    setModal<consumption::ui::TFAbWasser>(window, QStringLiteral("Wasser"), yearListFor<consumption::ui::TFAbWasser>(window));
    setModal<consumption::ui::TFAbStrom>(window, QStringLiteral("Strom"), yearListFor<consumption::ui::TFAbStrom>(window));

    // Group "Stammdaten".
    setModal<masterdata::TFStammMitgliedPflegen>(window, QStringLiteral("Mitglieder"));
    // The window shows the association's name: it is read again once the record may have changed.
    window.setOpener(QStringLiteral("Verein"), [&window] {
        openModal<masterdata::TFStammVereinPflegen>(window, QStringLiteral("Verein"));
        window.showAssociationName();
    });
    setModal<masterdata::TFStammGartenPflegen>(window, QStringLiteral("Gärten"));
    setModal<masterdata::TFStammKolonie>(window, QStringLiteral("Kolonien"));
    setModal<lists::ui::TwFunktionen>(window, QStringLiteral("Funktionen"));
    setModal<lists::ui::TwinListenStamm>(window, QStringLiteral("Listen"), [](lists::ui::TwinListenStamm& menu) {
        menu.makeInsuredList = [](AppContext& app, QWidget* parent) -> std::unique_ptr<QDialog> {
            return std::make_unique<billing::TFListSonderVersicherung>(app, parent);
        };
    });

    // Tab "Buchhaltung", group "Einrichten".
    setModal<bookkeeping::TFKontenplan>(window, QStringLiteral("Kontenplan"),
                                        followClosingCaptions<bookkeeping::TFKontenplan>(window));
    setModal<bookkeeping::TFSteuersaetze>(window, QStringLiteral("Steuersätze"));

    // The statement layouts; their captions follow the closing method.
    setModal<bookkeeping::TFBuchGuVAufbau>(window, QStringLiteral("Kassenbericht / EÜR"));
    setModal<bookkeeping::TFBuchBilanzAufbau>(window, QStringLiteral("Vermögensübersicht"));

    // Group "Auswerten".
    setModal<bookkeeping::TFBuchKontenstand>(window, QStringLiteral("Kto-Stand"));
    setModal<bookkeeping::TFBuchKontenblatt>(window, QStringLiteral("Kto-Blätter"));
    setModal<bookkeeping::TFBuchJournal>(window, QStringLiteral("Journal"));
    setModal<bookkeeping::TFBuchSummenSalden>(window, QStringLiteral("SuSa -Liste"));
    setModal<bookkeeping::TFBuchOffeneJR>(window, QStringLiteral("Offene JRg"), [](bookkeeping::TFBuchOffeneJR& w) {
        w.setReminderSender([&w](int year) {
            AppContext& app = w.context();
            (void)billing::runMailAction(app, billing::InvoiceMailKind::Reminder, year, billing::accountMailAction(&w, app));
        });
    });
    setGuarded(window, QStringLiteral("Bezahlte JRg"), [&window](AppContext& app) {
        const auto year = TFAbfrageJahr::ask(QStringLiteral("Übersicht für das Jahr:"), app.clock, app.ui, &window);
        if (year) bookkeeping::defaultEvaluationOutput(&window, app).showPreview(bookkeeping::BookPrints(app.db).jrBezahlt(*year));
    });
    setGuarded(window, QStringLiteral("Bilanz erstellen"), [&window](AppContext& app) {
        (void)bookkeeping::createStatement(app, bookkeeping::StatementKind::Bilanz, bookkeeping::defaultEvaluationOutput(&window, app));
    });
    setGuarded(window, QStringLiteral("GUV erstellen"), [&window](AppContext& app) {
        (void)bookkeeping::createStatement(app, bookkeeping::StatementKind::GuV, bookkeeping::defaultEvaluationOutput(&window, app));
    });

    // Group "Abschluss": the main window shows the moved year afterwards.
    setGuarded(window, QStringLiteral("Jahr abschließen"), [](AppContext& app) { (void)yearly::closeBookkeepingYear(app); });
    setGuarded(window, QStringLiteral("Vorjahr öffnen"), [](AppContext& app) { (void)yearly::reopenPreviousYear(app); });

    // Group "Buchen"; their check opens the closing control when the form is not confirmed.
    setModal<bookkeeping::TFBuchBuchVorlauf>(window, QStringLiteral("Belege"));
    setModal<bookkeeping::TFEBWerte>(window, QStringLiteral("EB-Werte"));
    setModal<bank::ui::TFBuchBuchZahlung>(window, QStringLiteral("Zahlung Jahresrechnung"));
    setModal<bankimport::StatementWindow>(window, QStringLiteral("Kontoauszug einlesen"));
    window.setClosingControlOpener([&window] {
        openModal<bookkeeping::TFAbschlussSteuerung>(window, QStringLiteral("Abschlußsteuerung"),
                                                     followClosingCaptions<bookkeeping::TFAbschlussSteuerung>(window));
    });
}

}  // namespace plvx::app
