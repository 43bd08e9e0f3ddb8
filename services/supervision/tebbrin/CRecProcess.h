#pragma once
// One recording process of the recording service as its process list gives
// it: plain values, no behaviour. Times are day numbers (days since
// 30 December 1899, the fraction the time of day).
#include <QtGlobal>

namespace mrv::tebbrin {

struct CRecProcess {
    qint32 Id = 0;    // the process's identifier in the recording service
    qint16 Prog = 0;  // program number
    qint32 Cam = 0;   // camera number
    quint8 St = 0;    // state
    double Tm = 0;    // start of the process
    double eTm = 0;   // next scheduled time of its program
};

} // namespace mrv::tebbrin
