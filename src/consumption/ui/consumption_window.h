#pragma once
// The water window (`TFAbWasser`, "Wasserabrechnung") and the electricity window (`TFAbStrom`,
// "Stromabrechnung"): one window over the kind's description. It shows one meter at a time with
// its garden, tenant, main meter, latest readings and settlements, finds meters by designation or
// tenant, and carries the buttons of the registry, readings, settlements, prints and checks.

#include "consumption/consumption_window_data.h"
#include "consumption/ui/consumption_prints_dialogs.h"
#include "widgets/button_row.h"

#include <QDialog>
#include <QMap>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace plvx::consumption::ui {

class ConsumptionWindow : public QDialog {
    Q_OBJECT
public:
    ConsumptionWindow(AppContext& app, const KindInfo& kind, QWidget* parent = nullptr);

    const KindInfo& kind() const { return kind_; }
    // A button by its group and caption ("Prüfen", "Garten"); "Exit" has the group "".
    QPushButton* button(const QString& group, const QString& caption) const;
    QGroupBox* group(const QString& title) const;
    // The value shown beside a label (by the label's text, e.g. "Paechter").
    QString shown(const QString& label) const;
    QLabel* label(const QString& text) const;
    QListWidget* meterList() const { return meters_; }
    QLineEdit* meterSearch() const { return meterSearch_; }
    QLineEdit* nameSearch() const { return nameSearch_; }
    QTableWidget* personList() const { return persons_; }
    // The current meter (IZNr), nothing while the kind has no meter.
    std::optional<int> currentMeter() const;
    // Makes the meter current (as a click in the list does).
    void showMeter(int iznr);
    // Makes the meter of the person's garden current (the person list's double click).
    void findTenant(int pnr);

    // What the buttons hand on; tests replace them.
    std::function<std::optional<int>(const QString& question, const QList<int>& years)> chooseYear;
    ReportOutput output;
    std::function<void()> showProtocol;
    plvx::ui::DialogRunner runner;  // shows the dialogs the buttons open

    // The invoice date of the settlements made from this window: today when it opens.
    const QString& invoiceDate() const { return invoiceDate_; }

private:
    QPushButton* addButton(QGroupBox* box, const QString& group, const QString& caption);
    void buildButtons(QWidget* column);
    void refreshMeters(std::optional<int> keep = std::nullopt);
    void meterChanged();
    void applyHead();
    void typedName(const QString& text);
    void overview(bool settlements);
    void check(const std::function<int(AppContext&, const KindInfo&)>& run, bool askFirst);
    // After a change: the head data and the meter list again, the current meter kept.
    void reload();
    template <typename Dialog>
    void openPrintDialog(Dialog& dialog);
    // A button's action; storage errors are reported. Without meters only the buttons marked
    // `withoutMeters` act.
    void wire(const QString& key, std::function<void()> act, bool withoutMeters = false);
    void wireDialogs();
    // Runs `runOne` on the current meter and, while it asks for the next record, on the meters
    // after it (readings, electricity credits).
    void meterByMeter(const std::function<bool(int izn)>& runOne);
    template <typename Dialog>
    void runMeterDialog();
    template <typename Dialog>
    void runSettlementDialog();

    AppContext& app_;
    const KindInfo& kind_;
    WindowHead head_;
    QString invoiceDate_;
    std::vector<MeterEntry> meterRows_;
    std::vector<PersonEntry> personRows_;
    QMap<QString, QPushButton*> buttons_;
    QMap<QString, QGroupBox*> groups_;
    QMap<QString, QLabel*> values_;
    QMap<QString, QLabel*> labels_;
    QListWidget* meters_ = nullptr;
    QLineEdit* meterSearch_ = nullptr;
    QLineEdit* nameSearch_ = nullptr;
    QTableWidget* persons_ = nullptr;
};

class TFAbWasser : public ConsumptionWindow {
    Q_OBJECT
public:
    explicit TFAbWasser(AppContext& app, QWidget* parent = nullptr) : ConsumptionWindow(app, kindInfo(MeterKind::Water), parent) {}
};

class TFAbStrom : public ConsumptionWindow {
    Q_OBJECT
public:
    explicit TFAbStrom(AppContext& app, QWidget* parent = nullptr) : ConsumptionWindow(app, kindInfo(MeterKind::Electricity), parent) {}
};

// The electricity window's search (`TFAbStromSuchen`, "Stromabrechnung: Zählernummer suchen"):
// a name field over the person list; "OK" gives the person chosen.
class TFAbStromSuchen : public QDialog {
    Q_OBJECT
public:
    explicit TFAbStromSuchen(storage::Database& db, QWidget* parent = nullptr);
    QLineEdit* name() const { return name_; }
    QTableWidget* list() const { return list_; }
    std::optional<int> chosen() const;

private:
    std::vector<PersonEntry> rows_;
    QLineEdit* name_;
    QTableWidget* list_;
};

}  // namespace plvx::consumption::ui
