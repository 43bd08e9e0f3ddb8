#pragma once
// A preset record as the tests compare it: "name|key|number", the name
// marked "*" when the camera's name ended in ZZZ.
#include "mrvclient/modCamPresets.h"

#include <QString>

inline QString shown(const mrv::client::modCamPresets::PresetInfo& r)
{
    return r.Nm + (r.vr ? "*" : "") + u'|' + r.nKey + u'|' + QString::number(r.nPos);
}
