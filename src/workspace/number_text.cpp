// The number text.
#include "workspace/number_text.h"

#include <cmath>

namespace ordelux {

QString numberText(std::int64_t value) {
    const QString sign = value < 0 ? QStringLiteral("-") : QStringLiteral(" ");
    // The magnitude as unsigned, so the most negative value has its digits too.
    const std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    return sign + QString::number(magnitude);
}

QString numberText(double value) {
    if (std::nearbyint(value) == value && std::fabs(value) < 9.0e18)
        return numberText(std::int64_t(value));
    const QString sign = value < 0 ? QStringLiteral("-") : QStringLiteral(" ");
    // Seven significant digits, as a single-precision value is shown.
    QString digits = QString::number(std::fabs(value), 'g', 7);
    if (digits.contains(QLatin1Char('e'))) return sign + digits;
    if (digits.startsWith(QLatin1String("0."))) digits.remove(0, 1);
    return sign + digits;
}

}  // namespace ordelux
