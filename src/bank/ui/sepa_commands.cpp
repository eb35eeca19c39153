/*
 * Dispatches the payment-traffic buttons, named by group and caption, to bank functions, and shows
 * the run protocol after those that write one. "Zahlungsverkehr" runs the bank-data check or the
 * mandate list. "Zhl-Daten" writes a payment-data list. "Lastschrift" and "Gutschrift" act on the
 * billing year's SEPA file of that kind. invoicedMarked_ carries state between calls: after a
 * successful check or mandate list, later payment-data lists take the marked persons only. The
 * dialog runner, protocol viewer and copy-target chooser can be replaced; when unset, the default
 * runner, the print preview and a save-file dialog are used.
 */
#include "bank/ui/sepa_commands.h"

#include "bank/bank_check.h"
#include "bank/sepa_file.h"
#include "bank/ui/due_date_dialog.h"
#include "bank/ui/exchange_window.h"
#include "bank/ui/transaction_list_window.h"
#include "billing/billing_year.h"
#include "common/interaction.h"
#include "reports/ui/protocol_preview.h"
#include "storage/run_protocol.h"

#include <QDir>
#include <QFileDialog>

namespace plvx::bank::ui {

namespace {

// The payment-data lists: caption → payment kind.
std::optional<QString> paymentDataKind(const QString& caption) {
    // Maps a caption to the one-letter kind passed to Zahlungsdaten. Any other caption gives
    // nullopt, which makes serves return false.
    if (caption == QLatin1String("Lastschift")) return QStringLiteral("l");
    if (caption == QLatin1String("Gutschrift")) return QStringLiteral("g");
    if (caption == QStringLiteral("Üw-Träger")) return QStringLiteral("u");
    if (caption == QLatin1String("Barzahlung")) return QStringLiteral("b");
    return std::nullopt;
}

// The file commands, shared by the "Lastschrift" and "Gutschrift" groups.
const QStringList kFileButtons{QStringLiteral("Erstellen"), QStringLiteral("Kopieren"), QStringLiteral("Zurück"),
                               QStringLiteral("Sätze Anz"), QStringLiteral("Info")};

}  // namespace

// run calls this first, so its "Zhl-Daten" branch always finds a kind to dereference.
bool SepaCommands::serves(const QString& group, const QString& caption) {
    if (group == QLatin1String("Zahlungsverkehr"))
        return caption == QLatin1String("Bankverbindung") || caption == QLatin1String("LS- Mandate");
    if (group == QLatin1String("Zhl-Daten")) return paymentDataKind(caption).has_value();
    if (group == QLatin1String("Lastschrift") || group == QLatin1String("Gutschrift")) return kFileButtons.contains(caption);
    return false;
}

// Read from the database on every call, so each file command uses the billing year current at that
// moment.
int SepaCommands::year() const { return billing::billingYear(app_.db); }

void SepaCommands::showProtocol() {
    if (showProtocol_) showProtocol_();
    else reports::ui::previewProtocol(parent_, app_);
}

bool SepaCommands::run(const QString& group, const QString& caption) {
    if (!serves(group, caption)) return false;
    if (group == QLatin1String("Zahlungsverkehr")) {
        const auto counted = caption == QLatin1String("Bankverbindung") ? Bankverbindungen_pruefen(app_)
                                                                         : Lastschriftmandate_ausgeben(app_);
        // The flag is set only after a successful run; a failed run leaves later lists
        // unrestricted.
        if (!counted) return true;  // the storage error was shown
        invoicedMarked_ = true;
        showProtocol();
        return true;
    }
    if (group == QLatin1String("Zhl-Daten")) {
        const QString kind = *paymentDataKind(caption);
        if (Zahlungsdaten(app_, kind, invoicedMarked_)) {
            showProtocol();
        } else {
            // When no list was written, emptyPaymentDataText supplies the message and decides
            // whether it is shown as an error or as information.
            bool isError = false;
            const QString text = emptyPaymentDataText(kind, &isError);
            if (isError) app_.ui.error(text);
            else app_.ui.information(text);
        }
        return true;
    }
    // A served button outside the first two groups belongs to "Lastschrift" (direct debit) or
    // "Gutschrift" (credit transfer).
    const SepaKind kind = group == QLatin1String("Lastschrift") ? SepaKind::DirectDebit : SepaKind::CreditTransfer;
    if (caption == QLatin1String("Erstellen")) {
        createFile(kind);
    } else if (caption == QLatin1String("Kopieren")) {
        // The default chooser proposes the given name in the given folder, and returns nullopt
        // when the save dialog is cancelled.
        CopyTargetChooser choose = chooseTarget_;
        if (!choose)
            choose = [this](const QString& folder, const QString& name) -> std::optional<QString> {
                const QString path = QFileDialog::getSaveFileName(parent_, QStringLiteral("DTAUS Datei sichern"),
                                                                  QDir(folder).filePath(name), QStringLiteral("Datei (*)"));
                if (path.isEmpty()) return std::nullopt;
                return path;
            };
        (void)copySepaFile(app_, year(), kind, choose);
    } else if (caption == QStringLiteral("Zurück")) {
        (void)takeBackSepaFile(app_, year(), kind);
    } else if (caption == QStringLiteral("Sätze Anz")) {
        // No window opens when sepaTransactions returns nothing. A replaced protocol viewer is
        // passed on to the window.
        if (auto list = sepaTransactions(app_, year(), kind)) {
            TFAbJahresPayment window(app_, std::move(*list), parent_);
            if (showProtocol_) window.setProtocolViewer(showProtocol_);
            plvx::ui::runDialog(runDialog_, window);
        }
    } else if (caption == QLatin1String("Info")) {
        if (sepaFileInfo(app_, year(), kind)) showProtocol();
    }
    return true;
}

// A refusal ends silently here. Bank-data errors show the protocol instead of asking for a due
// date.
void SepaCommands::createFile(SepaKind kind) {
    switch (sepaPrecheck(app_, kind)) {
    case SepaPrecheck::Refused: return;
    case SepaPrecheck::BankDataErrors: showProtocol(); return;
    case SepaPrecheck::Ok: break;
    }
    std::optional<QDate> due;
    {
        TFAbJahresErstellungFaelligDatum dialog(app_, parent_);
        plvx::ui::runDialog(runDialog_, dialog);
        due = dialog.result();
    }
    if (!due) return;  // cancelled: no message
    const SepaOutcome made = createSepaFile(app_, kind, *due);
    // The writer's protocol, also when the file could not be made; a refusal before the writer
    // ran has said all in its message.
    if (!made.ok && storage::RunProtocol(app_.db).lines().isEmpty()) return;
    TFBankDatenaustausch window(app_, parent_);
    if (made.ok) window.setSummary(sepaOutcomeSummary(made, kind));
    if (showProtocol_) window.setProtocolViewer(showProtocol_);
    plvx::ui::runDialog(runDialog_, window);
}

}  // namespace plvx::bank::ui
