/*
 * Answers what a user may do with a camera from the privilege entries of its record and from fixed
 * tables over the toolbar keys. A caller turns a key into right bits with OfKey and passes them to
 * Holds; root is answered before the entries are looked at.
 */
#include "liveviewer/ViewerRights.h"

#include "liveviewer/frmCamViewerb.h"

#include "camera/C_DBCam.h"
#include "records/UserPrivileges.h"

#include <QHash>

namespace mrv::client::ViewerRights {

namespace {
bool isRoot(const QString& user) { return user == QLatin1String(mrv::brennix::modPrivileges::kRootUser); }
} // namespace

// Entries are filed under "k" plus the user name, so op1 is looked up as "kop1".
bool Listed(mrv::brennix::C_DBCam& record, const QString& user)
{
    return isRoot(user) || record.UserPrivCll().contains(QStringLiteral("k") + user);
}

bool Holds(mrv::brennix::C_DBCam& record, const QString& user, std::int32_t bits)
{
    if (isRoot(user))
        return true;
    const auto item = record.UserPrivCll().find(QStringLiteral("k") + user);
    // The bits must all be there: with priv 4, asking for 5 gives 4 & 5 = 4 and fails.
    return item && (item->priv & bits) == bits;
}

std::int32_t OfKey(const QString& key)
{
    static const QHash<QString, std::int32_t> rights = {
        {"rec", frmCamViewerb::kRightRecord},          {"pause", frmCamViewerb::kRightRecord},
        {"stop", frmCamViewerb::kRightRecord},         {"joystick", frmCamViewerb::kRightPtz},
        {"control", frmCamViewerb::kRightPtz},         {"controlb", frmCamViewerb::kRightPtz},
        {"prepos", frmCamViewerb::kRightPresets},      {"activations", frmCamViewerb::kRightActivations},
        {"resolution", frmCamViewerb::kRightResolution}, {"snapshot", frmCamViewerb::kRightSnapshot},
    };
    // A key missing from the table gives 0, which callers take as no further right needed.
    return rights.value(key, 0);
}

const QStringList& PictureKeys()
{
    static const QStringList keys = {"resolution", "stretch",    "fullscreen",    "controlb",       "zoom",
                                     "irlighton",  "irlightoff", "ircutfilteron", "ircutfilteroff", "backlighton",
                                     "backlightoff", "imageproc", "rollback",     "eventtext",      "dewarp",
                                     "audio"};
    return keys;
}

bool NeedsPicture(const QString& key) { return PictureKeys().contains(key); }

} // namespace mrv::client::ViewerRights
