#pragma once
// The supervision service's state of every monitor, shared by the report
// intake (positions and error states), the supervision channel (detail texts
// and item strings, read for its state frames) and the alert check (the error
// state before a notice). Seven entries, monitors 0 to 6 (6: the server
// connection, a state without a program).
#include <QString>
#include <QtGlobal>

#include <array>

namespace mrv::tebbrin {

inline constexpr int kStateCount = 7;
// The service-state monitor, the only one that keeps running between reports.
inline constexpr quint8 kServiceStateMonitor = 5;

struct MonitorState {
    qint32 monitor = 0;
    // Entry position of the monitor's latest state item in today's record
    // files; 0: none today.
    qint32 position = 0;
    // 1 while the monitor is in error.
    quint8 errorState = 0;
    // The code text of the latest state sent and its whole item string.
    QString detail;
    QString item;
};

class MonitorStateTable {
public:
    MonitorStateTable() { Reset(); }
    // Every entry: its number, position 0, error state 0, both texts empty.
    void Reset();
    // Positions only (they name items of one day's files).
    void ClearPositions();
    // Entry of monitor `m` (0 to 6).
    MonitorState& operator[](int m) { return entries_.at(static_cast<std::size_t>(m)); }
    const MonitorState& operator[](int m) const { return entries_.at(static_cast<std::size_t>(m)); }

private:
    std::array<MonitorState, kStateCount> entries_;
};

} // namespace mrv::tebbrin
