#pragma once
// The year list dialog (`TFAbfrageJahrListe`, caption "Jahr"): the caller's years (the current
// year when it gives none), the first one preset; hands back the chosen year and whether it is the
// first of the list.

#include <QDialog>
#include <QList>
#include <optional>

class QListWidget;

namespace plvx {
class Clock;
}

namespace plvx::app {

class TFAbfrageJahrListe : public QDialog {
    Q_OBJECT
public:
    TFAbfrageJahrListe(const QString& question, QList<int> years, const Clock& clock, QWidget* parent = nullptr);

    struct Choice {
        int year = 0;
        bool first = false;
        bool operator==(const Choice&) const = default;
    };
    Choice choice() const;
    QListWidget* list() const { return list_; }

    static std::optional<Choice> ask(const QString& question, const QList<int>& years, const Clock& clock,
                                     QWidget* parent = nullptr);

private:
    QListWidget* list_;
};

}  // namespace plvx::app
