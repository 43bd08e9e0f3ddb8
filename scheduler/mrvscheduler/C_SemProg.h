#pragma once
// The weekly periods of one weekday of a recording program (C_Prog::Sem).
#include "mrvscheduler/C_DayInterval.h"

#include <QList>

namespace mrv::scheduler {

// The weekly periods of one weekday, in load or insertion order.
struct C_SemProg {
    QList<C_DayInterval> periods;
    void ClearPeriods() { periods.clear(); }
};

} // namespace mrv::scheduler
