#pragma once
// What every fuzz target shares: the input as text the way a user or a file brings it, and a
// check that stops the run with a message when a property does not hold.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace plvx::fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString text(const std::uint8_t* data, std::size_t size) { return QString::fromUtf8(bytes(data, size)); }

inline void require(bool holds, const char* what, const QString& input) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\ninput: %s\n", what, input.toUtf8().constData());
    std::abort();
}

}  // namespace plvx::fuzz
