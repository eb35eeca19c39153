#pragma once
// "Datenträgeraustausch Bank" (`TFBankDatenaustausch`): shown after a SEPA file was made (or
// failed) with the run protocol of the writer; "Protokoll" previews it for printing, "OK" closes.

#include "storage/app_context.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace plvx::bank::ui {

class TFBankDatenaustausch : public QDialog {
    Q_OBJECT
public:
    explicit TFBankDatenaustausch(AppContext& app, QWidget* parent = nullptr);

    QPlainTextEdit* protocolView() const { return view_; }
    QPushButton* protocolButton() const { return protocol_; }
    QPushButton* okButton() const { return ok_; }
    // How "Protokoll" shows the run protocol (the print preview by default).
    void setProtocolViewer(std::function<void()> show) { showProtocol_ = std::move(show); }

private:
    AppContext& app_;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* protocol_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::function<void()> showProtocol_;
};

}  // namespace plvx::bank::ui
