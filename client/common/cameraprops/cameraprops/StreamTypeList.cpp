#include "cameraprops/StreamTypeList.h"

#include "mrvclient/CameraTables.h"
#include "mrvlang/mdl_ml.h"

#include "CHawkridge.h"
#include "Quillon/C_Cam.h"

#include <QComboBox>

#include <algorithm>

namespace mrv::client {

namespace {

using mrv::hawkridge::CHawkridge;

struct Codec {
    bool (CHawkridge::*has)() const;
    int unicast;
    int multicast;                              // -1: no multicast stream
    std::int32_t (CHawkridge::*caps)() const;   // null: one stream for all encoders
};

const Codec kCodecs[] = {
    {&CHawkridge::HasMJPEG, 0, -1, &CHawkridge::MJPEGCapabilities},
    {&CHawkridge::HasMPEG2, 1, 2, nullptr},
    {&CHawkridge::HasMPEG4, 3, 4, &CHawkridge::MPEG4Capabilities},
    {&CHawkridge::HasH264, 5, 6, &CHawkridge::H264Capabilities},
    {&CHawkridge::HasMxPEG, 7, 8, nullptr},
};

} // namespace

QList<StreamTypeEntry> StreamTypeList(const CHawkridge& model)
{
    QList<StreamTypeEntry> entries;
    const bool multicast = model.HasMulticast();
    const int encoders = model.Encoders();
    for (const Codec& c : kCodecs) {
        if (!(model.*c.has)())
            continue;
        const bool perEncoder = c.caps && ((model.*c.caps)() & mrv::hawkridge::SC_MULTIENCODER) && encoders > 1;
        QList<int> kinds {c.unicast};
        if (multicast && c.multicast >= 0)
            kinds << c.multicast;
        for (int kind : kinds) {
            const QString name = modStreamTypes::StreamTypeName(kind);
            if (!perEncoder) {
                entries.append({name, static_cast<std::uint8_t>(kind)});
                continue;
            }
            // The code has four bits for the encoder.
            for (int e = 1; e <= std::min(encoders, 16); ++e)
                entries.append({QStringLiteral("#%1 %2").arg(e).arg(name), static_cast<std::uint8_t>((e - 1) * 16 + kind)});
        }
    }
    return entries;
}

std::int32_t StreamTypeCapabilities(const CHawkridge& model, int code)
{
    switch (code) {
    case 0:
        return model.MJPEGCapabilities();
    case 3:
    case 4:
        return model.MPEG4Capabilities();
    case 5:
    case 6:
        return model.H264Capabilities();
    case 7:
    case 8:
        return model.MxPEGCapabilities();
    default:
        return 0;
    }
}

void FillStreamTypes(QComboBox& box, const QList<StreamTypeEntry>& entries)
{
    box.clear();
    for (const StreamTypeEntry& e : entries)
        box.addItem(e.text, int(e.code));
}

int FindStreamType(const QComboBox& box, int code)
{
    for (int i = 0; i < box.count(); ++i)
        if (box.itemData(i).toInt() == code)
            return i;
    return -1;
}

QStringList ResolutionEntries(mrv::quillon::C_Cam& cam, std::uint8_t standard)
{
    QStringList entries;
    const int count = cam.ResNum();
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        QString name = cam.GetResName(index, standard);
        // Text number from data: a resolution the camera model database names "#N" is text N.
        if (name.startsWith(QLatin1Char('#')))
            name = mrv::lang::mdl_ml::GetText(name.mid(1).toInt());
        entries << name + QStringLiteral(" (") + cam.GetRes(index, standard) + QLatin1Char(')');
    }
    return entries;
}

} // namespace mrv::client
