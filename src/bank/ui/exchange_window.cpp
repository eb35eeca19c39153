#include "bank/ui/exchange_window.h"

#include "reports/ui/protocol_preview.h"
#include "storage/run_protocol.h"
#include "widgets/kit.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::bank::ui {

TFBankDatenaustausch::TFBankDatenaustausch(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFBankDatenaustausch"));
    setWindowTitle(QStringLiteral("Datenträgeraustausch Bank"));
    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("MemoProtokoll"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setPlainText(storage::RunProtocol(app.db).lines().join(u'\n'));
    view_->setMinimumSize(560, 300);
    protocol_ = plvx::ui::makeButton(this, QStringLiteral("Protokoll"), QStringLiteral("BitBtnProtokoll"));
    ok_ = plvx::ui::makeButton(this, QStringLiteral("OK"), QStringLiteral("BitBtnOK"));
    ok_->setDefault(true);
    showProtocol_ = [this] { reports::ui::previewProtocol(this, app_); };
    connect(protocol_, &QPushButton::clicked, this, [this] {
        if (showProtocol_) showProtocol_();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(protocol_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
}

}  // namespace plvx::bank::ui
