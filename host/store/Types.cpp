/*
 * Gives bounds-checked access to the grid of figures by 1-based measure and period; both overloads
 * share checkIndex, which throws std::out_of_range when either number is outside its range.
 */
#include "store/Types.h"

#include <stdexcept>
#include <string>

namespace store {

namespace {

void checkIndex(const Figures& f, int measure, int period)
{
    if (measure < 1 || measure > kMeasureCount || period < 1 || period > f.periodCount)
        throw std::out_of_range("no figure for measure " + std::to_string(measure) + ", period " +
                                std::to_string(period));
}

}  // namespace

const Figure& Figures::at(int measure, int period) const
{
    checkIndex(*this, measure, period);
    // The numbers are 1-based, so measure 1, period 1 is measures[0][0].
    return measures[static_cast<std::size_t>(measure - 1)][static_cast<std::size_t>(period - 1)];
}

Figure& Figures::at(int measure, int period)
{
    checkIndex(*this, measure, period);
    return measures[static_cast<std::size_t>(measure - 1)][static_cast<std::size_t>(period - 1)];
}

}  // namespace store
