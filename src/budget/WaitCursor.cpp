/*
 * Counts open wait scopes in one shared counter; the pointer changes only when the count leaves
 * zero or returns to it.
 */
#include "budget/WaitCursor.h"

#include "automation/Error.h"
#include "forms/Toolkit.h"

namespace budget {

namespace {
std::int32_t g_waitCount = 0;
}

void BeginWait()
{
    if (g_waitCount == 0)
        forms::setMousePointer(forms::MousePointer::Hourglass);
    ++g_waitCount;
}

void EndWait()
{
    --g_waitCount;
    // Reset before raising, so an unmatched end leaves the count usable.
    if (g_waitCount < 0) {
        g_waitCount = 0;
        throw automation::Error(1, "EndWait without BeginWait");
    }
    if (g_waitCount == 0)
        forms::setMousePointer(forms::MousePointer::Default);
}

std::int32_t WaitCount()
{
    return g_waitCount;
}

}  // namespace budget
