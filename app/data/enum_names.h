#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace dorvalink::data {

// Name lookup for the record enumerations, whose values run 0..N-1 in the order of their names.
template <typename Enum, std::size_t N>
std::optional<Enum> enumByName(const std::array<const char*, N>& names, const QString& name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

template <typename Enum, std::size_t N>
QString enumName(const std::array<const char*, N>& names, Enum value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

} // namespace dorvalink::data
