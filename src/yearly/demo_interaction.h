#pragma once
// How the demo year answers the runs it drives.

#include "common/interaction.h"

#include <QStringList>
#include <utility>

namespace plvx::yearly {

// The treasurer of the demo year: agrees to every question the runs ask and keeps what they
// say, so that a refusal can name its reasons.
class DemoTreasurer final : public Interaction {
public:
    void information(const QString& text) override { said_ << text.simplified(); }
    void warning(const QString& text) override { said_ << text.simplified(); }
    void error(const QString& text) override { said_ << text.simplified(); }
    bool confirmYesNo(const QString&) override { return true; }
    bool confirmOkCancel(const QString&) override { return true; }
    std::optional<QString> askText(const QString&, const QString&, const QString& preset) override { return preset; }
    void progressStart(const QString&, const QString&, int) override {}
    void progressUpdate(int, const QString&) override {}
    bool progressCancelled() override { return false; }
    void progressEnd() override {}
    QStringList take() { return std::exchange(said_, {}); }

private:
    QStringList said_;
};

}  // namespace plvx::yearly
