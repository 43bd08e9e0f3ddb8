// Fuzz entries of the cameras' answers: the XML documents of the REST
// interfaces, each read into its document object and built back into XML;
// and the answers the vendor handlers read (RCP+ answer documents and model
// texts, Honeywell settings documents).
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

#include "Falloway/CBosch.h"
#include "Falloway/CHoneywell.h"
#include "mrv/fuzz/FuzzEntry.h"
#include "mrvrcpp/MRV_RCPCLient.h"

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

// Byte 0 picks the reader, the rest is the camera's answer.
int fuzzVendorAnswers(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        rcpplus::RCPPHEADER header;
        std::vector<std::uint8_t> payload;
        if (rcpplus::MRV_RCPCLient::readAnswer(text, header, payload) && header.payloadlength != payload.size())
            __builtin_trap();
        break;
    }
    case 1:
        mrv::falloway::CBosch::modelName(text);
        break;
    default:
        for (const char* name : {"Productname", "Model", "MACAddress"})
            mrv::falloway::CHoneywell::elementText(text, name);
        break;
    }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(CameraXml, fuzzCameraXml);
MRV_FUZZ_REGISTER(VendorAnswers, fuzzVendorAnswers);
