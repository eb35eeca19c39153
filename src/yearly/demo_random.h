#pragma once
// The demo's source of chance: mt19937_64 gives the same numbers everywhere and the mapping to
// ranges is our own, so the same seed gives the same association on every machine.

#include <QDate>
#include <QString>
#include <cstdint>
#include <random>
#include <vector>

namespace plvx::yearly {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : engine_(seed) {}
    int below(int n) { return n <= 1 ? 0 : int(engine_() % std::uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N>
    const T& pick(const T (&list)[N]) { return list[below(int(N))]; }
    QString digits(int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar(u'0' + below(10));
        return s;
    }
    QDate date(const QDate& from, const QDate& to) {
        return from >= to ? from : from.addDays(below(int(from.daysTo(to)) + 1));
    }
    template <typename T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(below(int(i)))]);
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace plvx::yearly
