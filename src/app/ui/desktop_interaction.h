#pragma once
// The desktop's Interaction: message boxes with German buttons, a text question, and the
// progress window TFMeldung with the busy cursor while a run lasts.

#include "common/interaction.h"

#include <QPointer>
#include <QWidget>

namespace plvx::app {

class TFMeldung;

class DesktopInteraction final : public Interaction {
public:
    // Boxes are centred on `parent` (may be null, and may be set later).
    explicit DesktopInteraction(QWidget* parent = nullptr);
    ~DesktopInteraction() override;
    void setParent(QWidget* parent) { parent_ = parent; }

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool confirmYesNo(const QString& text) override;
    bool confirmOkCancel(const QString& text) override;
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& preset) override;

    void progressStart(const QString& caption, const QString& text, int maximum) override;
    void progressUpdate(int value, const QString& text = QString()) override;
    bool progressCancelled() override;
    void progressEnd() override;
    void setBusy(bool on) override;

    // The program's texts break lines with "\r\n", "\n\r" or a lone "\r"; a label wants "\n".
    static QString displayText(QString text);

private:
    QPointer<QWidget> parent_;
    QPointer<TFMeldung> progress_;  // a child of the window, which may go first
    bool busy_ = false;   // the progress window's busy cursor
    int runDepth_ = 0;    // runs that asked for the busy cursor
};

}  // namespace plvx::app
