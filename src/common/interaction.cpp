/*
 * Supplies the shared long-operation confirmation and the step width of the progress bar.
 */
#include "common/interaction.h"

namespace plvx {

bool Interaction::longOperationQuestion() {
    return confirmOkCancel(QStringLiteral("Diese Operation kann einige Minuten dauern.\n\rWollen Sie trotzdem fortfahren?"));
}

// 500 items advance every 50; 5000 items also every 50.
int progressStepWidth(int n) {
    if (n <= 100) return 1;
    if (n <= 1000) return n / 10;
    return n / 100;
}

}  // namespace plvx
