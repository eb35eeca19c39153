#pragma once
// "Datenträgeraustausch Bank" (`TFBankDatenaustausch`): shown after a SEPA file was made (or
// failed) with the run protocol of the writer, above it what was written (kind, file, count, total,
// folder); "Protokoll" previews it for printing, "OK" closes. It opens as wide as its lines.

#include "storage/app_context.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace plvx::bank::ui {

class TFBankDatenaustausch : public QDialog {
    Q_OBJECT
public:
    explicit TFBankDatenaustausch(AppContext& app, QWidget* parent = nullptr);

    // What was written, shown above the protocol (none after a failure).
    void setSummary(const QString& text);

    QLabel* summary() const { return summary_; }
    QPlainTextEdit* protocolView() const { return view_; }
    QPushButton* protocolButton() const { return protocol_; }
    QPushButton* okButton() const { return ok_; }
    // How "Protokoll" shows the run protocol (the print preview by default).
    void setProtocolViewer(std::function<void()> show) { showProtocol_ = std::move(show); }

private:
    void fitToText();

    AppContext& app_;
    QLabel* summary_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* protocol_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::function<void()> showProtocol_;
};

}  // namespace plvx::bank::ui
