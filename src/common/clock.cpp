/*
 * Gives SystemClock its time from the computer's local clock.
 */
#include "common/clock.h"

namespace plvx {

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

}  // namespace plvx
