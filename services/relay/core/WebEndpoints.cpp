// The web client endpoints of the client connection.
#include "CConnection.h"
#include "CConnectionManager.h"

namespace mrv::relay {

int CConnection::HandleLiveVideo(std::string_view) { return -1; }
int CConnection::HandleLiveControl(std::string_view) { return -1; }
int CConnection::HandleLiveIo(std::string_view) { return -1; }
int CConnection::HandleLiveIoControl(std::string_view) { return -1; }
int CConnection::HandleRecVideo(std::string_view) { return -1; }
int CConnection::HandleRecControl(std::string_view) { return -1; }
int CConnection::HandleOnDemandRec(std::string_view) { return -1; }
int CConnection::HandleMdConfig(std::string_view) { return -1; }
int CConnection::HandleGroupInfo(std::string_view) { return -1; }
void CConnection::ReleaseRecords() {}
std::string CConnection::IoStateJson(std::string_view) { return {}; }

void CConnectionManager::HandleMore(int, short) {}
void CConnectionManager::DetachRecClient(CCMConn&) {}
void CConnectionManager::CleanupMore() {}

} // namespace mrv::relay
