// Fuzz entry of the XML documents of the cameras' REST interfaces: each
// answer read into its document object and built back into XML.
#include "Falloway/rest/CAbsoluteHigh.h"
#include "Falloway/rest/CAccessPoint.h"
#include "Falloway/rest/CAccessPointList.h"
#include "Falloway/rest/CAudio.h"
#include "Falloway/rest/CControlProtocol.h"
#include "Falloway/rest/CControlProtocolList.h"
#include "Falloway/rest/CDeviceInfo.h"
#include "Falloway/rest/CEncryptionKeyList.h"
#include "Falloway/rest/CIOPortData.h"
#include "Falloway/rest/CIOPortStatus.h"
#include "Falloway/rest/CMulticast.h"
#include "Falloway/rest/CPTZData.h"
#include "Falloway/rest/CPTZPreset.h"
#include "Falloway/rest/CPTZPresetList.h"
#include "Falloway/rest/CPTZStatus.h"
#include "Falloway/rest/CRelative.h"
#include "Falloway/rest/CResponseStatus.h"
#include "Falloway/rest/CStreamingChannel.h"
#include "Falloway/rest/CTransport.h"
#include "Falloway/rest/CUnicast.h"
#include "Falloway/rest/CUser.h"
#include "Falloway/rest/CVideo.h"
#include "Falloway/rest/CWEP.h"
#include "Falloway/rest/CWPA.h"
#include "Falloway/rest/CWireless.h"
#include "Falloway/rest/CWirelessSecurity.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <memory>
#include <string>

namespace {

using namespace mrv::falloway::resthikvision;

template <typename T> std::unique_ptr<CRESTObject> make() { return std::make_unique<T>(); }

// Byte 0 picks the document, the rest is the camera's answer.
int fuzzCameraXml(const std::uint8_t* data, std::size_t size)
{
    using Maker = std::unique_ptr<CRESTObject> (*)();
    static const Maker kDocuments[] = {
        make<CAbsoluteHigh>, make<CAccessPoint>, make<CAccessPointList>, make<CAudio>, make<CControlProtocol>,
        make<CControlProtocolList>, make<CDeviceInfo>, make<CEncryptionKeyList>, make<CIOPortData>,
        make<CIOPortStatus>, make<CMulticast>, make<CPTZData>, make<CPTZPreset>, make<CPTZPresetList>,
        make<CPTZStatus>, make<CRelative>, make<CResponseStatus>, make<CStreamingChannel>, make<CTransport>,
        make<CUnicast>, make<CUser>, make<CVideo>, make<CWEP>, make<CWPA>, make<CWireless>, make<CWirelessSecurity>};
    if (size < 1)
        return 0;
    const auto document = kDocuments[data[0] % (sizeof kDocuments / sizeof kDocuments[0])]();
    if (document->ParseXML(std::string(reinterpret_cast<const char*>(data + 1), size - 1)) == 0)
        document->BuildXML();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(CameraXml, fuzzCameraXml);
