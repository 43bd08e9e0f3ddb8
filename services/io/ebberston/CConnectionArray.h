#pragma once
// The table of the HTTP interface's running connections: at most 100 run at
// once, the admission of the connections choosing which a newcomer may
// displace and how many one address may hold.
#include "CConnection.h"

#include "mrv/platform/ConnectionAdmission.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace mrv::ebberston {

class CConnectionArray {
public:
    static constexpr int kSlots = 100;
    // Places for connections that were made to end and whose threads have
    // not ended yet.
    static constexpr int kEnding = 28;
    ~CConnectionArray() { CloseAll(); }
    // The slot, or -1 when 100 connections are still running or the
    // connection's address already holds `perSource` running ones (the
    // caller then closes the socket without a reply).
    int Add(std::unique_ptr<CConnection>& connection, int perSource = kSlots);
    void CloseAll();
    int running() const;

private:
    mutable std::mutex m_; // the listener adds while others count
    std::unique_ptr<CConnection> slots_[kSlots + kEnding];
    mrv::platform::ConnectionAdmission admission_{{}};
    std::uint64_t nextAdmission_ = 1;
};

} // namespace mrv::ebberston
