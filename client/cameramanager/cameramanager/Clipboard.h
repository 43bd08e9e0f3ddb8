#pragma once
// The camera manager's own clipboard of copied or cut cameras, devices and
// views.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mrv::client::cammng {

// The manager's own clipboard: cameras and devices, or views.
struct Clipboard {
    QList<std::int16_t> cams;
    QStringList camNames;
    QList<std::int16_t> devs;
    QStringList devNames;
    bool cut = false;
    std::int16_t srcGrp = -1; // the view they came from, -1 "General"
    QString srcName;
    QList<std::int16_t> vrs;
    QStringList vrNames;
    std::int16_t srcSalvo = -1;

    // Empties it of cameras, devices and views (a copy replaces them all).
    void clear()
    {
        cams.clear();
        camNames.clear();
        devs.clear();
        devNames.clear();
        vrs.clear();
        vrNames.clear();
        cut = false;
    }
    int count() const { return static_cast<int>(cams.size() + devs.size()); }
    int viewCount() const { return static_cast<int>(vrs.size()); }
    // The paste items of the pop-up menus.
    bool canPasteItems(std::int16_t curGrp) const { return count() > 0 && curGrp >= 0 && srcGrp != curGrp; }
    bool canPasteViews(std::int16_t curSalvo) const { return viewCount() > 0 && srcSalvo != curSalvo; }
};

} // namespace mrv::client::cammng
