#pragma once

#include "kestova/model/RawValue.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace kestova {

// One table per enumeration holds every case with its text, in declaration
// order; the three functions above read it, so a case and its stored text
// are written once:
//   constexpr auto statusTexts = rawValueTable<Status>({{Status::Open, u"Open"}, {Status::Paid, u"Paid"}});
//   QString rawValue(Status s) { return statusTexts.text(s); }
template <class E, std::size_t N> struct RawValueTable {
    std::array<std::pair<E, QStringView>, N> entries;

    QString text(E value) const
    {
        for (const auto &[e, text] : entries)
            if (e == value)
                return text.toString();
        return {};
    }
    std::optional<E> find(QStringView text) const
    {
        for (const auto &[e, t] : entries)
            if (t == text)
                return e;
        return std::nullopt;
    }
    QList<E> cases() const
    {
        QList<E> all;
        all.reserve(qsizetype(N));
        for (const auto &entry : entries)
            all.append(entry.first);
        return all;
    }
};

template <class E, std::size_t N>
constexpr RawValueTable<E, N> rawValueTable(const std::pair<E, QStringView> (&entries)[N])
{
    RawValueTable<E, N> table{};
    for (std::size_t i = 0; i < N; ++i)
        table.entries[i] = entries[i];
    return table;
}

} // namespace kestova
