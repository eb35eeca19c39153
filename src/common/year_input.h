#pragma once
// The year dialog's check of its field, apart from the dialog.

#include <QString>

namespace plvx {

class Interaction;

// Blanks removed, the year must lie in 1900..2200. Otherwise the error
// "Bitte geben Sie eine vierstellige Jahreszahl grösser 1900 ein." and 0.
int checkYearInput(const QString& text, Interaction& ui);

}  // namespace plvx
