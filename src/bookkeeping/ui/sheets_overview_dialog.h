#pragma once
// "Kontenblatterstellung Übersicht": the accounts that have bookings after their last sheet;
// "Erstellen" accepts (the window then creates the current sheets), "Abbrechen" leaves it.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace plvx::bookkeeping {

class TFBuchKontenblattUebersicht : public QDialog {
    Q_OBJECT
public:
    TFBuchKontenblattUebersicht(const QStringList& lines, QWidget* parent = nullptr);
    QPlainTextEdit* list() const { return list_; }

private:
    QPlainTextEdit* list_;
};

}  // namespace plvx::bookkeeping
