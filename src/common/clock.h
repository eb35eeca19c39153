#pragma once
// The one source of "now". Nothing else asks the system for the date or time:
// tests and the command line's --today set a fixed clock.

#include <QDateTime>
#include <memory>

namespace plvx {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    int year() const { return today().year(); }
};

// The computer's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

// A fixed date; the time of day runs on from the moment the clock was made, so that
// durations (session line) still measure something.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    explicit FixedClock(QDate day) : at_(day, QTime(12, 0)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }
    void advanceSeconds(qint64 s) { at_ = at_.addSecs(s); }

private:
    QDateTime at_;
};

}  // namespace plvx
