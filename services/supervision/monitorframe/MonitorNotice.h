#pragma once
// The notice a health monitor sends to the supervision service after each
// item it appended: one 7-byte message on the mailslot "supproc", packed,
// little-endian: the item's entry position in today's index file (32-bit,
// the 1-based byte position C_Supfile::SvcItm names), the item's severity,
// a failure flag (1 while the run has failures, or for a severity 2 item)
// and the monitor number.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace mrv::monitor {

inline constexpr const char* kNoticeMailslot = "supproc";

struct MonitorNotice {
    static constexpr int kSize = 7;
    qint32 position = 0;
    quint8 severity = 0;
    quint8 failed = 0;
    quint8 monitor = 0;

    QByteArray encode() const;
    // nullopt unless exactly kSize bytes.
    static std::optional<MonitorNotice> decode(const QByteArray& bytes);
};

} // namespace mrv::monitor
